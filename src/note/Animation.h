// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <vector>

#include "platform/Rect.h"

// The zoom of opening and discarding notes: outlines drawn and removed by inversion.

// Length of one frame; below 0 until CalibrateAnimation has run, and then no
// animation is drawn.
extern int animationDelay;

// The steps + 1 rectangles r0 .. r(steps) between from and to.
std::vector<RECT> AnimationRects(const RECT& from, const RECT& to, int steps);
// For each frame, the indexes of the rectangles whose outlines are on screen after it:
// frame k draws r(k) while k < steps and removes r(k - trail) once k >= trail.
std::vector<std::vector<int>> AnimationFrames(int steps, int trail);

// Runs the animation to its end before returning (about 8 ms a frame).
void AnimateRect(const RECT& from, const RECT& to, int steps, int trail);
// Arms the animation: frames are timed by a precise sleep, so nothing needs measuring.
int CalibrateAnimation();
