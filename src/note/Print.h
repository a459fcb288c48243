// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QRect>
#include <QString>

class QPagedPaintDevice;
class QPainter;

// Lays text out on the pages of device, whose drawing rectangle (in device pixels) is
// drawingRect, in the device's default font, word-wrapped with tabs expanded, and draws
// them, showing the wait cursor meanwhile. The painter is active on device and on its
// first page. Returns the number of pages drawn.
int PrintPages(QPainter& painter, QPagedPaintDevice& device, const QString& text,
               const QRect& drawingRect);
