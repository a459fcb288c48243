// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSize>

class QWidget;

// Moving or sizing a top-level window from the keyboard, as a window's system menu offers
// it to those who do not use a pointer: the arrow keys move the window (or, sizing, its
// lower-right corner) by 8 pixels, by 1 with Ctrl; Enter keeps where it is, Escape puts it
// back where it was. A press of a mouse button, or the window losing the keyboard, keeps it
// too. Sizing never makes the window smaller than minimum.
enum class KeyboardTrack { Move, Size };
void StartKeyboardTrack(QWidget* window, KeyboardTrack track, QSize minimum = QSize());
// Whether the window is being moved or sized so now.
bool IsKeyboardTracking(const QWidget* window);
