// SPDX-License-Identifier: GPL-3.0-or-later
// The manager's rules without a window: layout, the stored window place.

#include <gtest/gtest.h>

#include <climits>

#include "manager/ManagerRules.h"

namespace {

TEST(ManagerLayout, ListTakes35PercentBelowTheBars) {
    const ManagerLayoutRects a = ManagerLayout(600, 400);
    EXPECT_EQ(a.list, QRect(0, 41, 210, 359));
    EXPECT_EQ(a.editor, QRect(212, 41, 388, 359));
    const ManagerLayoutRects b = ManagerLayout(101, 41);  // 35.35 rounds down, nothing below
    EXPECT_EQ(b.list, QRect(0, 41, 35, 0));
    EXPECT_EQ(b.editor, QRect(37, 41, 64, 0));
}

TEST(ManagerMinimumClientSize, TheFrameCountsInto120By120) {
    const struct {
        QMargins frame;
        QSize inner;
    } cases[] = {
        {QMargins(), QSize(120, 120)},
        {QMargins(1, 20, 1, 4), QSize(118, 96)},
        {QMargins(4, 30, 4, 4), QSize(112, 86)},
        {QMargins(70, 100, 70, 30), QSize(0, 0)},
    };
    for (const auto& c : cases) EXPECT_EQ(ManagerMinimumClientSize(c.frame), c.inner);
}

TEST(ProfileInt, ReadsNumbersAsTheProfileDoes) {
    const std::pair<const char*, int> cases[] = {
        {"", 0},
        {"abc", 0},
        {"120", 120},
        {" -35", -35},
        {"+7", 7},
        {"12px", 12},
        {"99999999999", INT_MAX},
        {"-99999999999", INT_MIN},
        {"- 5", 0},
        {"0x10", 0},
    };
    for (const auto& [text, value] : cases) EXPECT_EQ(ProfileInt(text), value) << text;
}

struct PlaceCase {
    const char* name;
    StoredWindowRect stored;
    std::optional<QRect> expected;
};

TEST(RestoredManagerRect, FallsBackToACentredWindowOnTheScreen) {
    const QSize screen(1024, 768);
    const QList<QRect> screens = {QRect(0, 0, 1024, 768)};
    const QRect centred(312, 219, 400, 330);
    const PlaceCase cases[] = {
        {"as stored", {100, 50, 700, 500}, QRect(100, 50, 600, 450)},
        {"Right 0: stays where it was", {100, 50, 0, 500}, std::nullopt},
        {"Bottom 0: stays where it was", {100, 50, 700, 0}, std::nullopt},
        {"nothing stored", {}, std::nullopt},
        {"Left beyond the screen", {5000, 50, 5400, 380}, centred},
        {"Top beyond the screen", {10, 769, 410, 1100}, centred},
        {"partly off the screen is kept", {-300, 10, 100, 300}, QRect(-300, 10, 400, 290)},
        {"off every screen to the left", {-3000, 10, -2600, 300}, centred},
        {"off every screen above", {10, -900, 400, -500}, centred},
        {"a sliver on the screen only", {-395, 10, 5, 300}, centred},
        {"no width", {300, 10, 300, 300}, centred},
        {"upside down", {300, 400, 600, 100}, centred},
        {"absurdly large", {0, 0, INT_MAX, 500}, centred},
        {"overflowing width", {INT_MIN, 0, 5, 500}, centred},
    };
    for (const PlaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RestoredManagerRect(c.stored, screen, screens), c.expected);
    }
}

TEST(RestoredManagerRect, ASecondScreenCounts) {
    const QList<QRect> screens = {QRect(0, 0, 1024, 768), QRect(1024, 0, 1280, 1024)};
    EXPECT_EQ(RestoredManagerRect({1100, 100, 1500, 500}, QSize(1024, 768), screens),
              std::optional<QRect>(QRect(312, 219, 400, 330)));  // Left beyond the primary
    EXPECT_EQ(RestoredManagerRect({900, 100, 1400, 500}, QSize(1024, 768), screens),
              std::optional<QRect>(QRect(900, 100, 500, 400)));
}

}  // namespace
