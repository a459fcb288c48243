// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QRect>
#include <QRegion>
#include <vector>

// The zoom animation's drawing surface: outlines drawn as the inverse of the screen
// beneath them, above all windows, without taking input or focus (the note under it
// must not lose activation). A pixel covered by an odd number of the given outlines is
// inverted, as repeated inverting draws leave it.
namespace ZoomOverlay {

// The pixels covered by an odd number of the outlines (screen coordinates). An outline
// covers the border pixels of its rectangle from left() to right() and top() to
// bottom() inclusive, as QRect reports them; left and right (top and bottom) may come
// in either order.
QRegion OutlineRegion(const std::vector<QRect>& outlines);
// The smallest rectangle holding every pixel of the outlines (null when there are none).
QRect OutlineBounds(const std::vector<QRect>& outlines);

// Starts an animation whose outlines all lie within area (screen coordinates): the
// overlay covers only that area, cut to the screen, and reads only that part of it.
void Begin(const QRect& area);
// Shows exactly these outlines (screen coordinates; an outline is the one-pixel
// closed path (left, top) -> (left, bottom) -> (right, bottom) -> (right, top)),
// on screen before it returns. Outlines are cut at the edge of the area; without
// Begin, the area is the bounds of the first outlines shown.
void ShowOutlines(const std::vector<QRect>& outlines);
// Ends the animation: removes the overlay and frees its window and pictures.
void Hide();
// Waits precisely for ms milliseconds (one animation frame).
void PreciseSleepMs(double ms);

}  // namespace ZoomOverlay
