// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>

class QPainter;

// How a note looks, drawn into any paint device (the window or an image in tests).
// Coordinates are the note's client pixels; a line from A to B covers A but not B.

enum AlarmState { AlarmNone = 0, AlarmSet = 1, AlarmRinging = 2 };

// Draws an axis-parallel line from a to b, covering a but not b.
void DrawLineExclusive(QPainter& p, QPoint a, QPoint b, const QColor& color);

// The body: (0, 18)-(R, H) in the note colour.
void PaintNoteBackground(QPainter& p, int R, int H, const QColor& body);
// The title strip, frame, grip lines, pictures and resize grips of an unfolded note of
// client size R x H. The alarm indicator shows alarmState (nothing while ringing).
void PaintNoteFrame(QPainter& p, int R, int H, int alarmState);
// The 40 x 14 folded tab with its 4 x 4 swatch of the note colour.
void PaintFoldedNote(QPainter& p, const QColor& body);
// The ringing picture (182 when ringBlink is 1, else 183) at (R - 53, 3).
void PaintRingPicture(QPainter& p, int R, int ringBlink);

// Frames on a title-strip button: none, raised (pointer over it) or pressed (held
// down). rect is the button's hit rectangle (right and bottom excluded); the frame runs
// along its edges (right, top) -> (left, top) -> (left, bottom) and
// (left, bottom) -> (right, bottom) -> (right, top).
enum class ButtonLook { None, Raised, Pressed };
void PaintButtonFrame(QPainter& p, const QRect& rect, ButtonLook look);
// The menu icon's area (0, 0)-(18, 18) with every pixel replaced by its inverse.
void InvertMenuIcon(QPainter& p);

// A whole note as an image (for tests and benchmarks): background, then frame.
QImage RenderNote(int R, int H, const QColor& body, int alarmState, bool folded);
