// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "app/Placement.h"

namespace {

const QRect kScreen(0, 0, 1024, 768);

TEST(Placement, FillsTwelveCellsFromTheTopRightColumnByColumn) {
    std::vector<RECT> taken;
    const int expected[12][2] = {{784, 0}, {784, 210}, {784, 420}, {544, 0}, {544, 210}, {544, 420},
                                 {304, 0}, {304, 210}, {304, 420}, {64, 0},  {64, 210},  {64, 420}};
    for (const auto& cell : expected) {
        const RECT r = FindFreeSlot(kScreen, 240, 210, taken, 0);
        EXPECT_EQ(r, (RECT{cell[0], cell[1], cell[0] + 240, cell[1] + 210}));
        taken.push_back(r);
    }
    // The 13th note: no cell at y = 630 nor at x <= 0, so the clock's second decides.
    struct {
        int second, x, y;
    } fallbacks[] = {{0, 0, 174}, {30, 398, 174}, {31, 411, 384}, {59, 784, 174}};
    for (const auto& f : fallbacks) {
        EXPECT_EQ(FindFreeSlot(kScreen, 240, 210, taken, f.second),
                  (RECT{f.x, f.y, f.x + 240, f.y + 210}))
            << "second " << f.second;
    }
}

TEST(Placement, OnlyAnExactMatchTakesACell) {
    // Moved off its cell by one pixel: the cell is free again.
    std::vector<RECT> taken{{785, 0, 1025, 210}};
    EXPECT_EQ(FindFreeSlot(kScreen, 240, 210, taken, 0), (RECT{784, 0, 1024, 210}));
    // A folded note's 40 x 14 tab in the cell matches nothing.
    taken = {{784, 0, 824, 14}};
    EXPECT_EQ(FindFreeSlot(kScreen, 240, 210, taken, 0), (RECT{784, 0, 1024, 210}));
    // Moved exactly onto the second cell: it is taken.
    taken = {{784, 0, 1024, 210}, {784, 210, 1024, 420}};
    EXPECT_EQ(FindFreeSlot(kScreen, 240, 210, taken, 0), (RECT{784, 420, 1024, 630}));
}

TEST(Placement, NotesOfAnOldSizeMatchNoCellOfTheNewSize) {
    std::vector<RECT> taken{{784, 0, 1024, 210}};
    EXPECT_EQ(FindFreeSlot(kScreen, 300, 200, taken, 0), (RECT{724, 0, 1024, 200}));
}

TEST(Placement, FallbackNeverLeavesTheTopEdge) {
    // A note taller than half the screen: y would be negative.
    const QRect small(0, 0, 400, 300);
    const RECT r = FallbackSlot(small, 240, 280, 0);
    EXPECT_EQ(r.top, 0);
}

TEST(Placement, GridFollowsTheAvailableAreaOfTheScreen) {
    // A panel of 30 pixels at the top.
    const QRect area(0, 30, 1024, 738);
    std::vector<RECT> taken;
    EXPECT_EQ(FindFreeSlot(area, 240, 210, taken, 0), (RECT{784, 30, 1024, 240}));
}

}  // namespace
