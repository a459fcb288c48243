// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QRect>
#include <QSize>
#include <algorithm>
#include <cstdint>
#include <limits>

// Top-left corner of a window's outer frame that centres it on an area of size area (a
// screen, from its corner) by its inner area of size client.
inline QPoint CenteredOrigin(QSize area, QSize client) {
    return QPoint((area.width() - client.width()) / 2, (area.height() - client.height()) / 2);
}

// A value worked out in 64 bits, pinned to the 32-bit range.
inline std::int32_t PinToInt32(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// A rectangle as the program's files and logic keep it: right and bottom lie one
// past the last pixel. Any four values are legal in a file, so the arithmetic on them is
// done in 64 bits: a width that 32 bits cannot hold is pinned to their range.
struct RECT {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;

    std::int32_t Width() const { return PinToInt32(std::int64_t{right} - left); }
    std::int32_t Height() const { return PinToInt32(std::int64_t{bottom} - top); }
    bool operator==(const RECT&) const = default;
};

// The middle between two coordinates, rounded toward zero.
inline std::int32_t Midpoint(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>((std::int64_t{a} + b) / 2);
}

// The rectangle of the given size with its top-left corner at (x, y).
inline RECT RectAt(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
    return RECT{x, y, PinToInt32(std::int64_t{x} + width), PinToInt32(std::int64_t{y} + height)};
}

// r with its width and height each held to 0 up to the limit's; its top-left corner stays.
inline RECT LimitSize(const RECT& r, QSize limit) {
    return RectAt(r.left, r.top, std::clamp(r.Width(), 0, std::max(0, limit.width())),
                  std::clamp(r.Height(), 0, std::max(0, limit.height())));
}

// As a QRect, which holds no negative size and no far side past the int range.
inline QRect ToQRect(const RECT& r) {
    constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
    const std::int64_t w = std::clamp<std::int64_t>(r.Width(), 0, kMax - r.left + 1);
    const std::int64_t h = std::clamp<std::int64_t>(r.Height(), 0, kMax - r.top + 1);
    return QRect(QPoint(r.left, r.top),
                 QPoint(PinToInt32(r.left + w - 1), PinToInt32(r.top + h - 1)));
}
inline RECT ToRECT(const QRect& r) {
    return RECT{r.left(), r.top(), PinToInt32(std::int64_t{r.right()} + 1),
                PinToInt32(std::int64_t{r.bottom()} + 1)};
}
