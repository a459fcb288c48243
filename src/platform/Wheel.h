// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

#include "platform/Messages.h"

class QWidget;

// Mouse-wheel rolls turned into vertical scrolls of the control that has the keyboard
// focus, by the lines per notch the desktop reports.

inline constexpr int WHEEL_DELTA = 120;  // roll distance of one notch
inline constexpr int SB_LINEUP = 0;
inline constexpr int SB_LINEDOWN = 1;
inline constexpr int SB_PAGEUP = 2;
inline constexpr int SB_PAGEDOWN = 3;

// Where the wheel handling meets the desktop. The default asks Qt; tests install
// their own.
struct WheelPlatform {
    // Lines per notch (-1: scroll by pages); false when no wheel support is running.
    std::function<bool(int* lines)> linesPerNotch;
    // The widget that has the keyboard focus, or nullptr.
    std::function<QWidget*()> focusWidget;
    // One vertical scroll of target with a scroll code (SB_LINEUP ... SB_PAGEDOWN).
    std::function<void(QWidget* target, int code)> scroll;
};
// Installs platform (nullptr: back to Qt's). The caller keeps ownership.
void SetWheelPlatform(const WheelPlatform* platform);

// Lines per notch and page mode (lines -1 becomes 1 line in page mode); FALSE when no
// wheel support is running.
BOOL QueryWheelSettings(int* lines, BOOL* pageMode);
// Scrolls the focused control (else fallback) by delta (positive: up; 120 per notch).
// FALSE when nothing could be scrolled for want of wheel support or of a target.
BOOL HandleWheelRoll(int delta, QWidget* fallback);

// High-resolution wheels and touchpads roll in steps below a notch: the steps add up,
// each whole notch is handed on and the rest carries over. A change of direction
// starts afresh.
class WheelAccumulator {
public:
    // Adds a step; returns the whole notches reached, as a roll distance (a multiple
    // of 120, 0 when no notch is complete).
    int Add(int delta);

private:
    int rest_ = 0;
};
