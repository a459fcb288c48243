// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QRect>
#include <QTimer>
#include <functional>
#include <vector>

#include "platform/Rect.h"

// Notes that a screen took with it: a note stored on a monitor that is no longer there,
// or far outside every screen, would be unreachable (a window manager leaves a sliver of
// it in a corner).

// Where a window goes: less than half of it on every screen (the screens' available
// areas), it moves wholly onto the nearest area, keeping its size where that fits and
// moving as little as it can; otherwise it stays where it is.
RECT BringOntoScreens(const RECT& window, const std::vector<QRect>& areas);

// Where a note read from a file goes: its window (the tab at the corner of its
// rectangle when folded) brought onto the screens, the rectangle moved with it.
RECT PlaceStoredNote(const RECT& rect, bool folded, const std::vector<QRect>& areas);

// The available areas of the screens there are now, the primary one first.
std::vector<QRect> ScreenAreas();

// Calls onChange once the screens have settled after screens come or go or change
// their size or place.
class ScreenWatch : public QObject {
public:
    explicit ScreenWatch(std::function<void()> onChange);

private:
    void Watch(class QScreen* screen);

    std::function<void()> onChange_;
    QTimer settle_;
};
