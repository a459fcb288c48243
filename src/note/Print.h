// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QRect>
#include <QString>

class CNote;
class QPagedPaintDevice;
class QPainter;

// Command 32819 of a note and of the note manager: prints the note's text on the
// application's printer (the one chosen in the set-up, else the system's default) as one
// document named "솔마루 쪽지", without asking. With no printer, or an empty note,
// nothing is printed and nothing is said.
void PrintNote(CNote* note);

// Lays text out on the pages of device, whose drawing rectangle (in device pixels) is
// drawingRect, in the device's default font, word-wrapped with tabs expanded, and draws
// them, showing the wait cursor meanwhile. The painter is active on device and on its
// first page. Returns the number of pages drawn.
int PrintPages(QPainter& painter, QPagedPaintDevice& device, const QString& text,
               const QRect& drawingRect);
