// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Placement.h"

#include <algorithm>

bool IsSlotTaken(const RECT& cell, const std::vector<RECT>& windowRects) {
    return std::any_of(windowRects.begin(), windowRects.end(),
                       [&](const RECT& r) { return r == cell; });
}

RECT FallbackSlot(const QRect& area, int w, int h, int second) {
    const int W = area.width();
    const int H = area.height();
    // The double nearest 1/59: second 0 touches the left edge, 59 the right one.
    const int x = static_cast<int>(static_cast<double>((W - w) * second) * 0.01694915254237288);
    int y = (H - h) / 2;
    y = (x % 2 == 0) ? y - h / 2 : y + h / 2;
    if (y < 0) y = 0;
    const int left = area.left() + x;
    const int top = area.top() + y;
    return RECT{left, top, left + w, top + h};
}

RECT FindFreeSlot(const QRect& area, int w, int h, const std::vector<RECT>& windowRects,
                  int second) {
    const int W = area.width();
    const int H = area.height();
    if (w > 0 && h > 0) {
        for (int x = W - w; x > 0; x -= w) {
            for (int y = 0; y < H - h; y += h) {
                const RECT cell{area.left() + x, area.top() + y, area.left() + x + w,
                                area.top() + y + h};
                if (!IsSlotTaken(cell, windowRects)) return cell;
            }
        }
    }
    return FallbackSlot(area, w, h, second);
}
