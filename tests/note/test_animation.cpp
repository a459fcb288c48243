// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "note/Animation.h"

namespace {

TEST(Animation, RectanglesTruncateTowardZero) {
    const RECT from{100, 100, 100, 100};
    const RECT to{0, 0, 240, 210};
    const std::vector<RECT> r = AnimationRects(from, to, 10);
    ASSERT_EQ(r.size(), 11u);
    EXPECT_EQ(r[0], from);
    EXPECT_EQ(r[10], to);
    // left = 100 + 3 * (0 - 100) / 10 = 70; right = 100 - 3 * (100 - 240) / 10 = 142.
    EXPECT_EQ(r[3], (RECT{70, 70, 142, 133}));
    // -7 / 3 truncates to -2, not -3.
    const std::vector<RECT> s = AnimationRects(RECT{0, 0, 0, 0}, RECT{-7, 0, 0, 0}, 3);
    EXPECT_EQ(s[1].left, -2);
}

TEST(Animation, TenStepsWithTrailFiveShowEachOutlineForFiveFrames) {
    const auto frames = AnimationFrames(10, 5);
    ASSERT_EQ(frames.size(), 15u);
    int shownFor[11] = {};
    for (const auto& frame : frames)
        for (int i : frame) ++shownFor[i];
    for (int i = 0; i < 10; ++i) EXPECT_EQ(shownFor[i], 5) << "r" << i;
    EXPECT_EQ(shownFor[10], 0);          // r10 is never drawn
    EXPECT_TRUE(frames.back().empty());  // nothing is left on the screen
    EXPECT_EQ(frames[4], (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(frames[5], (std::vector<int>{1, 2, 3, 4, 5}));
}

TEST(Animation, NothingIsDrawnBeforeCalibration) {
    ASSERT_LT(animationDelay, 0);
    AnimateRect(RECT{0, 0, 10, 10}, RECT{0, 0, 100, 100}, 10, 5);  // returns at once
    EXPECT_GT(CalibrateAnimation(), 0);
    EXPECT_GT(animationDelay, 0);
}

}  // namespace
