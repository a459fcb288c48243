// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>
#include <QImage>
#include <QSize>

// The program's pictures, drawn by our own code at the sizes the program states.
// Bitmap ids: 110, 112, 142, 148, 149, 171, 172, 175, 180, 181, 182, 183, 184,
// 191 (manager tool bar strip), 210, 336, 337, 338.
// Icon ids: 168 (application), 169, 170, 187, 188, 189, 219, 226 (tray), 377.

// The bitmap id, or a null image for an unknown id. Images are cached; the same id
// always gives the same pixels.
const QImage& LoadPicture(unsigned id);
// The stated size of bitmap id (an empty size for an unknown id).
QSize PictureSize(unsigned id);
// The icon group id with its sizes (16, 32 and 48 pixels), or a null icon.
QIcon LoadAppIcon(unsigned id);
// Bitmap id drawn afresh, bypassing the cache (the same pixels as LoadPicture).
QImage RenderPicture(unsigned id);
// One image of icon id at size x size pixels (transparent background), or a null image.
QImage RenderIconImage(unsigned id, int size);
// Image imageIndex (0..15, the non-separator buttons of tool bar 191 in order) of the
// manager tool bar with a transparent background instead of the strip's button face.
QIcon ManagerToolBarIcon(int imageIndex);
// Cursor groups 108 and 109 map to Qt's standard shapes.
Qt::CursorShape CursorShapeFor(unsigned id);
