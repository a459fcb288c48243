// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QWidget>
#include <vector>

#include "platform/Wheel.h"

namespace {

struct Scroll {
    QWidget* target;
    int code;
    bool operator==(const Scroll&) const = default;
};

// A desktop whose wheel settings and focus the test decides, recording every scroll.
class FakeWheel {
public:
    FakeWheel() {
        platform.linesPerNotch = [this](int* lines) {
            *lines = linesPerNotch;
            return running;
        };
        platform.focusWidget = [this] { return focused; };
        platform.scroll = [this](QWidget* target, int code) { scrolls.push_back({target, code}); };
        SetWheelPlatform(&platform);
    }
    ~FakeWheel() { SetWheelPlatform(nullptr); }

    WheelPlatform platform;
    bool running = true;
    int linesPerNotch = 3;
    QWidget* focused = nullptr;
    std::vector<Scroll> scrolls;
};

TEST(Wheel, RollsBecomeScrollsOfTheFocusedControl) {
    QWidget focusedWidget, fallback;
    struct Case {
        int delta;
        int lines;  // -1: the desktop scrolls by pages
        bool focus;
        BOOL result;
        int code;
        int count;
    };
    const Case cases[] = {
        {240, 3, true, TRUE, SB_LINEUP, 6},      // two notches of three lines
        {-120, -1, true, TRUE, SB_PAGEDOWN, 1},  // page mode
        {120, -1, true, TRUE, SB_PAGEUP, 1},
        {-360, 1, false, TRUE, SB_LINEDOWN, 3},  // no focus: the fallback scrolls
        {0, 3, true, TRUE, SB_LINEDOWN, 0},      // zero counts as down, but no notch
        {60, 3, true, TRUE, SB_LINEUP, 0},       // less than a notch
        {-239, 3, true, TRUE, SB_LINEDOWN, 3},   // notches are cut toward zero
        {240, 0, true, TRUE, SB_LINEUP, 0},      // no lines per notch
    };
    for (const Case& c : cases) {
        FakeWheel wheel;
        wheel.linesPerNotch = c.lines;
        wheel.focused = c.focus ? &focusedWidget : nullptr;
        EXPECT_EQ(HandleWheelRoll(c.delta, &fallback), c.result) << c.delta;
        const std::vector<Scroll> expected(c.count,
                                           Scroll{c.focus ? &focusedWidget : &fallback, c.code});
        EXPECT_EQ(wheel.scrolls, expected) << "delta " << c.delta << " lines " << c.lines;
    }
}

TEST(Wheel, NothingScrollsWithoutWheelSupportOrTarget) {
    QWidget widget;
    FakeWheel wheel;
    wheel.running = false;
    EXPECT_EQ(HandleWheelRoll(120, &widget), FALSE);
    wheel.running = true;
    EXPECT_EQ(HandleWheelRoll(120, nullptr), FALSE);  // no focus and no fallback
    EXPECT_TRUE(wheel.scrolls.empty());
}

TEST(Wheel, PageModeReportsOneLine) {
    FakeWheel wheel;
    int lines = 0;
    BOOL pages = TRUE;
    ASSERT_EQ(QueryWheelSettings(&lines, &pages), TRUE);
    EXPECT_EQ(lines, 3);
    EXPECT_EQ(pages, FALSE);
    wheel.linesPerNotch = -1;
    ASSERT_EQ(QueryWheelSettings(&lines, &pages), TRUE);
    EXPECT_EQ(lines, 1);
    EXPECT_EQ(pages, TRUE);
}

TEST(Wheel, HighResolutionStepsAddUpToNotches) {
    WheelAccumulator acc;
    // Touchpad steps of 40: every third one completes a notch; the rest carries over.
    EXPECT_EQ(acc.Add(40), 0);
    EXPECT_EQ(acc.Add(40), 0);
    EXPECT_EQ(acc.Add(40), 120);
    EXPECT_EQ(acc.Add(100), 0);
    EXPECT_EQ(acc.Add(260), 360);
    // A turn the other way starts afresh instead of first paying off the rest.
    EXPECT_EQ(acc.Add(50), 0);
    EXPECT_EQ(acc.Add(-120), -120);
    EXPECT_EQ(acc.Add(-360), -360);
}

}  // namespace
