// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Wheel.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QScrollBar>
#include <cstdlib>

namespace {

// Turns wheel distances into scroll calls through a table of functions that can be replaced.
// HandleWheelRoll() reads the settings, picks a code and a target, and calls scroll once per line
// or page; by default that reaches ScrollWidget(), which ignores widgets without a scroll bar.
// WheelAccumulator stands apart and gathers small steps into the whole notches that
// HandleWheelRoll() counts.
void ScrollWidget(QWidget* target, int code) {
    QScrollBar* bar = qobject_cast<QScrollBar*>(target);
    if (!bar) {
        if (auto* area = qobject_cast<QAbstractScrollArea*>(target))
            bar = area->verticalScrollBar();
    }
    if (!bar) return;
    switch (code) {
        case SB_LINEUP:
            bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
            break;
        case SB_LINEDOWN:
            bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
            break;
        case SB_PAGEUP:
            bar->triggerAction(QAbstractSlider::SliderPageStepSub);
            break;
        case SB_PAGEDOWN:
            bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
            break;
        default:
            break;
    }
}

const WheelPlatform& QtWheel() {
    static const WheelPlatform platform{
        [](int* lines) {
            if (!qApp) return false;
            *lines = QApplication::wheelScrollLines();
            return true;
        },
        [] { return QApplication::focusWidget(); },
        &ScrollWidget,
    };
    return platform;
}

const WheelPlatform* g_platform = nullptr;

const WheelPlatform& Platform() {
    // Looked up at each call through the bare pointer, so an installed table must stay alive until
    // it is replaced.
    return g_platform ? *g_platform : QtWheel();
}

}  // namespace

void SetWheelPlatform(const WheelPlatform* platform) {
    g_platform = platform;
}

BOOL QueryWheelSettings(int* lines, BOOL* pageMode) {
    int value = 3;
    if (!Platform().linesPerNotch || !Platform().linesPerNotch(&value)) return FALSE;
    // Page mode reports 1 line, which makes the loop in HandleWheelRoll() scroll one page per
    // notch.
    const bool pages = value == -1;
    if (lines) *lines = pages ? 1 : value;
    if (pageMode) *pageMode = pages ? TRUE : FALSE;
    return TRUE;
}

BOOL HandleWheelRoll(int delta, QWidget* fallback) {
    int lines = 0;
    BOOL pageMode = FALSE;
    if (!QueryWheelSettings(&lines, &pageMode)) return FALSE;
    int code = delta > 0 ? SB_LINEUP : SB_LINEDOWN;
    if (pageMode) code = delta > 0 ? SB_PAGEUP : SB_PAGEDOWN;
    QWidget* target = Platform().focusWidget ? Platform().focusWidget() : nullptr;
    if (!target) target = fallback;
    if (!target) return FALSE;
    // Part notches are dropped: 300 gives 2 and the remaining 60 is lost.
    const int notches = std::abs(delta) / WHEEL_DELTA;
    if (notches == 0 || !Platform().scroll) return TRUE;
    // A roll of 240 at 3 lines per notch makes six calls.
    for (int n = 0; n < notches; ++n)
        for (int i = 0; i < lines; ++i) Platform().scroll(target, code);
    return TRUE;
}

int WheelAccumulator::Add(int delta) {
    // After +100, a step of -30 leaves -30, not 70.
    if ((delta > 0 && rest_ < 0) || (delta < 0 && rest_ > 0)) rest_ = 0;
    rest_ += delta;
    // Division truncates toward zero, so both directions work alike: 150 returns 120 and keeps 30,
    // -150 returns -120 and keeps -30.
    const int whole = rest_ / WHEEL_DELTA * WHEEL_DELTA;
    rest_ -= whole;
    return whole;
}
