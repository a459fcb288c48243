// SPDX-License-Identifier: GPL-3.0-or-later
#include "note/Animation.h"

#include <QRect>
#include <algorithm>
#include <utility>

#include "platform/ZoomOverlay.h"

int animationDelay = -1;

namespace {
constexpr double kFrameMs = 8.0;
}

std::vector<RECT> AnimationRects(const RECT& from, const RECT& to, int steps) {
    std::vector<RECT> rects;
    if (steps <= 0) return rects;
    for (int i = 0; i <= steps; ++i) {
        // In 64 bits: the two rectangles may lie as far apart as 32 bits reach.
        const auto toward = [i, steps](std::int64_t a, std::int64_t b) {
            return static_cast<std::int32_t>(a + i * (b - a) / steps);
        };
        rects.push_back(RECT{toward(from.left, to.left), toward(from.top, to.top),
                             toward(from.right, to.right), toward(from.bottom, to.bottom)});
    }
    return rects;
}

std::vector<std::vector<int>> AnimationFrames(int steps, int trail) {
    std::vector<std::vector<int>> frames;
    std::vector<int> shown;
    for (int k = 0; k < steps + trail; ++k) {
        if (k < steps) shown.push_back(k);
        if (k >= trail) {
            // Drawing the same outline again removes it.
            auto it = std::find(shown.begin(), shown.end(), k - trail);
            if (it != shown.end())
                shown.erase(it);
            else
                shown.push_back(k - trail);
        }
        frames.push_back(shown);
    }
    return frames;
}

void AnimateRect(const RECT& from, const RECT& to, int steps, int trail) {
    if (animationDelay < 0) return;
    const std::vector<RECT> rects = AnimationRects(from, to, steps);
    std::vector<std::vector<QRect>> frames;
    std::vector<QRect> drawn;
    for (const std::vector<int>& frame : AnimationFrames(steps, trail)) {
        std::vector<QRect> outlines;
        // The outline path runs through (left, top) and (right, bottom) themselves.
        for (int i : frame)
            outlines.push_back(QRect(QPoint(rects[i].left, rects[i].top),
                                     QPoint(rects[i].right, rects[i].bottom)));
        drawn.insert(drawn.end(), outlines.begin(), outlines.end());
        frames.push_back(std::move(outlines));
    }
    // The overlay covers only what the frames pass through, not the screen.
    ZoomOverlay::Begin(ZoomOverlay::OutlineBounds(drawn));
    for (const std::vector<QRect>& outlines : frames) {
        ZoomOverlay::ShowOutlines(outlines);
        ZoomOverlay::PreciseSleepMs(kFrameMs);
    }
    ZoomOverlay::Hide();
}

int CalibrateAnimation() {
    animationDelay = static_cast<int>(kFrameMs);
    return animationDelay;
}
