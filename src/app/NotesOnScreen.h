// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QRect>
#include <QTimer>
#include <functional>
#include <vector>

#include "platform/Rect.h"

// Notes that could not be reached: one stored on a monitor that is no longer there or far
// outside every screen (a window manager leaves a sliver of it in a corner), one whose
// title strip, its only handle, lies under a panel, and one stored smaller than a note
// can be made.

// A screen and the part of it that windows may use, the screen less the desktop's
// panels.
struct ScreenSpace {
    ScreenSpace(const QRect& screen, const QRect& available)
        : screen(screen), available(available) {}
    // A screen without panels.
    ScreenSpace(const QRect& whole) : screen(whole), available(whole) {}

    QRect screen;
    QRect available;
};

// Where a window goes: less than half of it on every screen (the screens' available
// areas), it moves wholly onto the nearest area, keeping its size where that fits and
// moving as little as it can; otherwise it stays where it is.
RECT BringOntoScreens(const RECT& window, const std::vector<QRect>& areas);

// Where a window goes whose handle (its top stripHeight rows) lies partly or wholly under
// a panel at the top or the bottom of a screen: down or up just far enough that the handle
// lies in the screen's available area. Otherwise it stays where it is.
RECT FreeTitleStrip(const RECT& window, int stripHeight, const std::vector<ScreenSpace>& screens);

// Both rules for a note's window: its handle is its title strip, or the whole tab of a
// folded note.
RECT ReachableNoteWindow(const RECT& window, bool folded, const std::vector<ScreenSpace>& screens);

// Where a note read from a file goes: no smaller than the least size of a resize, its
// window (the tab at the corner of its rectangle when folded) made reachable, the
// rectangle moved with it.
RECT PlaceStoredNote(const RECT& rect, bool folded, const std::vector<ScreenSpace>& screens);

// The screens there are now, the primary one first.
std::vector<ScreenSpace> ScreenSpaces();

// Calls onChange once the screens have settled after screens come or go or change
// their size, their place or their available area (a panel comes, goes or grows).
class ScreenWatch : public QObject {
public:
    explicit ScreenWatch(std::function<void()> onChange);

private:
    void Watch(class QScreen* screen);

    std::function<void()> onChange_;
    QTimer settle_;
};
