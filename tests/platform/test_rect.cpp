// SPDX-License-Identifier: GPL-3.0-or-later
// Rectangle arithmetic over any four stored values, without overflow.

#include <gtest/gtest.h>

#include <limits>

#include "platform/Rect.h"

namespace {

constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

TEST(Rect, ArithmeticHoldsAtTheEndsOfTheRange) {
    const struct {
        RECT rect;
        std::int32_t width;
        QRect shown;   // ToQRect
        RECT limited;  // LimitSize to 800 x 600
    } table[] = {
        {{0, 0, 240, 210}, 240, QRect(0, 0, 240, 210), {0, 0, 240, 210}},
        {{0, 0, 32767, 32767}, 32767, QRect(0, 0, 32767, 32767), {0, 0, 800, 600}},
        {{kMin, 0, kMax, 10},
         kMax,
         QRect(QPoint(kMin, 0), QPoint(-2, 9)),
         {kMin, 0, kMin + 800, 10}},
        {{kMax - 5, kMax - 5, kMax, kMax},
         5,
         QRect(kMax - 5, kMax - 5, 5, 5),
         {kMax - 5, kMax - 5, kMax, kMax}},
        {{kMax, 0, kMin, 10}, kMin, QRect(kMax, 0, 0, 10), {kMax, 0, kMax, 10}},
        {{500, 0, 400, 300}, -100, QRect(500, 0, 0, 300), {500, 0, 500, 300}},
    };
    for (const auto& row : table) {
        EXPECT_EQ(row.rect.Width(), row.width) << row.rect.left;
        EXPECT_EQ(ToQRect(row.rect), row.shown) << row.rect.left;
        EXPECT_EQ(LimitSize(row.rect, QSize(800, 600)), row.limited) << row.rect.left;
        EXPECT_EQ(ToRECT(ToQRect(row.limited)), row.limited) << row.rect.left;
    }
    EXPECT_EQ(Midpoint(kMax, kMax - 2), kMax - 1);
    EXPECT_EQ(Midpoint(kMin, kMax), 0);
    EXPECT_EQ(RectAt(kMax - 10, 0, 100, 5), (RECT{kMax - 10, 0, kMax, 5}));
}

}  // namespace
