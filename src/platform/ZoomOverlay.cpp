// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ZoomOverlay.h"

#include <xcb/xcb.h>

#include <QBackingStore>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/X11.h"

namespace ZoomOverlay {

QRegion OutlineRegion(const std::vector<QRect>& outlines) {
    QRegion region;
    for (const QRect& r : outlines) {
        const int left = std::min(r.left(), r.right()), right = std::max(r.left(), r.right());
        const int top = std::min(r.top(), r.bottom()), bottom = std::max(r.top(), r.bottom());
        const QRect box(QPoint(left, top), QPoint(right, bottom));
        QRegion outline(box);
        if (box.width() > 2 && box.height() > 2) outline -= QRegion(box.adjusted(1, 1, -1, -1));
        region ^= outline;
    }
    return region;
}

namespace {

// A window over the animation's area, shaped to the pixels the animation has touched.
// Pixels of the current outlines show the inverse of the screen as it was when the
// animation began; touched pixels no longer in an outline show the screen as it was.
// Without a compositor a window cannot be translucent, and shrinking the shape would
// leave the inverted pixels on windows that cannot repaint while the animation runs.
class OverlayWindow : public QWindow {
public:
    // area: screen coordinates, within the given screen.
    OverlayWindow(QScreen* screen, const QRect& area) : store_(this) {
        setObjectName(QStringLiteral("ZoomOverlay"));
        setSurfaceType(QSurface::RasterSurface);
        Qt::WindowFlags flags = Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                                Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus;
        // Mapped at once by the X server, above everything, without waiting for the
        // window manager: the first frame is on the screen when it is asked for.
        if (OnX11()) flags |= Qt::X11BypassWindowManagerHint;
        setFlags(flags);
        setScreen(screen);
        setGeometry(area);
        Grab(screen, area);
    }

    void ShowFrame(const QRegion& outlines) {
        const QRegion region = outlines.translated(-geometry().topLeft()) & QRegion(Area());
        if (!isVisible() && region.isEmpty()) return;
        const QRegion changed = region.xored(inverted_);
        inverted_ = region;
        if (changed.isEmpty() && isVisible()) return;
        touched_ |= region;
        setMask(touched_);
        if (!isVisible()) show();
        Render(changed);
    }

    void End() {
        if (!isVisible()) return;
        // Windows beneath repaint only once the event loop runs again; until then
        // the pixels left behind are those of the screen as it was.
        const QRegion shown = inverted_;
        inverted_ = QRegion();
        Render(shown);
        hide();
        X11Sync();  // the frame is on the screen before its wait begins
    }

protected:
    void exposeEvent(QExposeEvent*) override {
        if (isExposed()) Render(touched_);
    }

private:
    QRect Area() const { return QRect(QPoint(0, 0), geometry().size()); }

    // Takes the picture of the area while nothing of the animation is on the screen.
    void Grab(QScreen* screen, const QRect& area) {
        const qreal ratio = screen->devicePixelRatio();
        screen_ = QImage(area.size() * ratio, QImage::Format_RGB32);
        screen_.setDevicePixelRatio(ratio);
        // Where the screen cannot be read, the outlines are drawn as on a white screen.
        screen_.fill(Qt::white);
        const QPoint origin = area.topLeft() - screen->geometry().topLeft();
        const QPixmap grab =
            screen->grabWindow(0, origin.x(), origin.y(), area.width(), area.height());
        if (!grab.isNull()) {
            QPainter p(&screen_);
            p.setCompositionMode(QPainter::CompositionMode_Source);
            p.drawPixmap(QRect(QPoint(0, 0), area.size()), grab);
        }
        inverse_ = screen_.copy();
        inverse_.invertPixels();
    }

    void Render(const QRegion& dirty) {
        if (dirty.isEmpty()) return;
        if (store_.size() != geometry().size()) store_.resize(geometry().size());
        store_.beginPaint(dirty);
        {
            QPainter p(store_.paintDevice());
            p.setCompositionMode(QPainter::CompositionMode_Source);
            p.setClipRegion(dirty - inverted_);
            p.drawImage(QPoint(0, 0), screen_);
            p.setClipRegion(dirty & inverted_);
            p.drawImage(QPoint(0, 0), inverse_);
        }
        store_.endPaint();
        store_.flush(dirty);
        X11Sync();  // the frame is on the screen before its wait begins
    }

    QBackingStore store_;
    QImage screen_;     // the area of the screen when the animation began
    QImage inverse_;    // its inverse
    QRegion touched_;   // every pixel this animation has drawn: the window's shape
    QRegion inverted_;  // the pixels shown inverted now
};

// The running animation: its area until the first frame is drawn, then its window.
struct Animation {
    QRect area;
    QPointer<OverlayWindow> overlay;
};

Animation& Current() {
    static Animation animation;
    return animation;
}

bool CanDraw() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) &&
           QGuiApplication::primaryScreen();
}

}  // namespace

QRect OutlineBounds(const std::vector<QRect>& outlines) {
    QRect bounds;
    for (const QRect& r : outlines)
        bounds |= QRect(QPoint(std::min(r.left(), r.right()), std::min(r.top(), r.bottom())),
                        QPoint(std::max(r.left(), r.right()), std::max(r.top(), r.bottom())));
    return bounds;
}

void Begin(const QRect& area) {
    Hide();
    Current().area = area;
}

void ShowOutlines(const std::vector<QRect>& outlines) {
    if (!CanDraw()) return;
    Animation& animation = Current();
    const QRegion region = OutlineRegion(outlines);
    if (!animation.overlay) {
        const QRect wanted = animation.area.isNull() ? OutlineBounds(outlines) : animation.area;
        // The area lies on the screen of its centre; a note is not drawn across screens.
        QScreen* screen = QGuiApplication::screenAt(wanted.center());
        if (!screen) screen = QGuiApplication::primaryScreen();
        const QRect area = wanted & screen->geometry();
        // Nothing to draw yet: the screen is read when the first outline is.
        if (area.isEmpty() || (region & area).isEmpty()) return;
        animation.overlay = new OverlayWindow(screen, area);
    }
    animation.overlay->ShowFrame(region);
}

void Hide() {
    Animation& animation = Current();
    if (animation.overlay) {
        animation.overlay->End();
        // The window, its backing store and both pictures go with the animation.
        delete animation.overlay;
    }
    animation.area = QRect();
}

void PreciseSleepMs(double ms) {
    using Clock = std::chrono::steady_clock;
    if (!(ms > 0)) return;
    const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                             std::chrono::duration<double, std::milli>(ms));
    // Sleep most of the time, then spin the last stretch: a sleep may overshoot.
    constexpr auto kSpin = std::chrono::microseconds(1500);
    const auto now = Clock::now();
    if (deadline - now > kSpin) std::this_thread::sleep_for(deadline - now - kSpin);
    while (Clock::now() < deadline) std::this_thread::yield();
}

}  // namespace ZoomOverlay
