// SPDX-License-Identifier: GPL-3.0-or-later
#include "note/NotePainter.h"

#include <QPainter>
#include <algorithm>

#include "res/Pictures.h"

namespace {

const QColor kGray(128, 128, 128);
const QColor kLightGray(192, 192, 192);

// A polyline of axis-parallel segments, each covering its start but not its end.
void DrawPolyline(QPainter& p, std::initializer_list<QPoint> points, const QColor& color) {
    const QPoint* prev = nullptr;
    for (const QPoint& pt : points) {
        if (prev) DrawLineExclusive(p, *prev, pt, color);
        prev = &pt;
    }
}

void DrawPicture(QPainter& p, int x, int y, unsigned id) {
    const QImage& img = LoadPicture(id);
    if (!img.isNull()) p.drawImage(QPoint(x, y), img);
}

// Pictures combined with what is beneath by bitwise AND (white leaves it unchanged).
void DrawPictureAnd(QPainter& p, int x, int y, unsigned id, QSize size) {
    const QImage& img = LoadPicture(id);
    if (img.isNull()) return;
    const QPainter::CompositionMode old = p.compositionMode();
    p.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
    p.drawImage(QRect(QPoint(x, y), size), img, QRect(QPoint(0, 0), size));
    p.setCompositionMode(old);
}

}  // namespace

void DrawLineExclusive(QPainter& p, QPoint a, QPoint b, const QColor& color) {
    if (a == b) return;
    QRect covered;
    if (a.y() == b.y()) {
        const int step = b.x() > a.x() ? 1 : -1;
        const int last = b.x() - step;
        covered = QRect(QPoint(std::min(a.x(), last), a.y()), QPoint(std::max(a.x(), last), a.y()));
    } else if (a.x() == b.x()) {
        const int step = b.y() > a.y() ? 1 : -1;
        const int last = b.y() - step;
        covered = QRect(QPoint(a.x(), std::min(a.y(), last)), QPoint(a.x(), std::max(a.y(), last)));
    } else {
        return;  // the note draws only horizontal and vertical lines
    }
    p.fillRect(covered, color);
}

void PaintNoteBackground(QPainter& p, int R, int H, const QColor& body) {
    p.fillRect(QRect(QPoint(0, 18), QPoint(R - 1, H - 1)), body);
}

void PaintNoteFrame(QPainter& p, int R, int H, int alarmState) {
    DrawPolyline(p, {{R, 0}, {0, 0}, {0, H - 2}, {R - 2, H - 2}, {R - 2, -2}}, kGray);
    DrawPolyline(p, {{0, H - 1}, {R - 1, H - 1}, {R - 1, 0}}, Qt::black);
    DrawLineExclusive(p, {R, 17}, {0, 17}, Qt::black);
    DrawPolyline(p, {{R - 2, 1}, {1, 1}, {1, H - 2}}, Qt::white);
    p.fillRect(QRect(QPoint(2, 2), QPoint(R - 3, 16)), kLightGray);

    DrawLineExclusive(p, {18, 1}, {18, 17}, Qt::white);
    for (int y : {5, 7, 9, 11}) DrawLineExclusive(p, {22, y}, {R - 63, y}, Qt::white);
    for (int y : {6, 8, 10, 12}) DrawLineExclusive(p, {23, y}, {R - 62, y}, kGray);
    DrawLineExclusive(p, {19, 16}, {R - 1, 16}, kGray);

    DrawPicture(p, 0, 0, 172);
    DrawPicture(p, R - 17, 3, 171);
    DrawPicture(p, R - 33, 4, 181);
    DrawPictureAnd(p, R - 8, H - 8, 112, PictureSize(112));
    DrawPictureAnd(p, 2, H - 8, 338, QSize(6, 6));
    if (alarmState == AlarmSet)
        DrawPicture(p, R - 53, 3, 180);
    else if (alarmState == AlarmNone)
        DrawPicture(p, R - 53, 3, 184);
}

void PaintFoldedNote(QPainter& p, const QColor& body) {
    DrawPicture(p, 0, 0, 336);
    p.fillRect(QRect(4, 5, 4, 4), body);
}

void PaintRingPicture(QPainter& p, int R, int ringBlink) {
    const unsigned id = ringBlink == 1 ? 182 : 183;
    const QImage& img = LoadPicture(id);
    if (img.isNull()) return;
    p.drawImage(QRect(QPoint(R - 53, 3), PictureSize(182)), img);
}

void PaintButtonFrame(QPainter& p, const QRect& rect, ButtonLook look) {
    if (look == ButtonLook::None) return;
    const int left = rect.left(), top = rect.top();
    const int right = rect.left() + rect.width(), bottom = rect.top() + rect.height();
    const QColor lit = look == ButtonLook::Raised ? QColor(Qt::white) : QColor(Qt::black);
    const QColor shade = look == ButtonLook::Raised ? QColor(Qt::black) : QColor(Qt::white);
    DrawPolyline(p, {{right, top}, {left, top}, {left, bottom}}, lit);
    DrawPolyline(p, {{left, bottom}, {right, bottom}, {right, top}}, shade);
}

void InvertMenuIcon(QPainter& p) {
    const QPainter::CompositionMode old = p.compositionMode();
    p.setCompositionMode(QPainter::RasterOp_NotDestination);
    p.fillRect(QRect(0, 0, 18, 18), Qt::black);
    p.setCompositionMode(old);
}

QImage RenderNote(int R, int H, const QColor& body, int alarmState, bool folded) {
    QImage image(folded ? QSize(40, 14) : QSize(R, H), QImage::Format_RGB32);
    image.fill(Qt::magenta);  // anything left unpainted shows up in tests
    QPainter p(&image);
    if (folded) {
        PaintFoldedNote(p, body);
    } else {
        PaintNoteBackground(p, R, H, body);
        PaintNoteFrame(p, R, H, alarmState);
    }
    return image;
}
