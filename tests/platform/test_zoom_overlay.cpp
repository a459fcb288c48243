// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <set>
#include <utility>
#include <vector>

#include "platform/ZoomOverlay.h"

namespace {

using Pixels = std::set<std::pair<int, int>>;

Pixels PixelsOf(const QRegion& region) {
    Pixels pixels;
    for (const QRect& r : region)
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) pixels.insert({x, y});
    return pixels;
}

// Border pixels of one outline, counted the slow way.
Pixels Border(int left, int top, int right, int bottom) {
    Pixels pixels;
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
            if (x == left || x == right || y == top || y == bottom) pixels.insert({x, y});
    return pixels;
}

Pixels Xor(const Pixels& a, const Pixels& b) {
    Pixels out;
    for (const auto& p : a)
        if (!b.count(p)) out.insert(p);
    for (const auto& p : b)
        if (!a.count(p)) out.insert(p);
    return out;
}

TEST(ZoomOverlay, OutlineRegionKeepsPixelsCoveredAnOddNumberOfTimes) {
    const QRect a(QPoint(10, 10), QPoint(20, 20));
    const QRect b(QPoint(15, 15), QPoint(30, 25));  // crosses a at (20, 15) and (15, 20)
    const struct {
        const char* name;
        std::vector<QRect> outlines;
        Pixels expected;
    } cases[] = {
        {"none", {}, {}},
        {"one outline is its border only", {a}, Border(10, 10, 20, 20)},
        {"overlapping outlines lose the shared pixels",
         {a, b},
         Xor(Border(10, 10, 20, 20), Border(15, 15, 30, 25))},
        {"the same outline twice cancels out", {a, a}, {}},
        {"three times is once", {a, a, a}, Border(10, 10, 20, 20)},
        {"a point is one pixel", {QRect(QPoint(5, 7), QPoint(5, 7))}, {{5, 7}}},
        {"a two-pixel-wide outline is solid",
         {QRect(QPoint(0, 0), QPoint(1, 3))},
         Border(0, 0, 1, 3)},
        {"reversed corners", {QRect(QPoint(20, 20), QPoint(10, 10))}, Border(10, 10, 20, 20)},
        {"nested outlines keep both",
         {a, a.adjusted(2, 2, -2, -2)},
         Xor(Border(10, 10, 20, 20), Border(12, 12, 18, 18))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PixelsOf(ZoomOverlay::OutlineRegion(c.outlines)), c.expected);
    }
    // The crossing pixels of a and b are gone, the rest of both borders stays.
    const Pixels crossed = PixelsOf(ZoomOverlay::OutlineRegion({a, b}));
    EXPECT_FALSE(crossed.count({20, 15}));
    EXPECT_FALSE(crossed.count({15, 20}));
    EXPECT_TRUE(crossed.count({10, 10}));
    EXPECT_TRUE(crossed.count({30, 25}));
}

QWindow* FindOverlay() {
    for (QWindow* w : QGuiApplication::topLevelWindows())
        if (w->objectName() == QLatin1String("ZoomOverlay")) return w;
    return nullptr;
}

TEST(ZoomOverlay, OutlineBoundsHoldEveryOutline) {
    EXPECT_TRUE(ZoomOverlay::OutlineBounds({}).isNull());
    EXPECT_EQ(ZoomOverlay::OutlineBounds({QRect(QPoint(5, 7), QPoint(5, 7))}), QRect(5, 7, 1, 1));
    // Corners in either order, the union of all.
    EXPECT_EQ(ZoomOverlay::OutlineBounds(
                  {QRect(QPoint(30, 40), QPoint(10, 20)), QRect(QPoint(-5, 25), QPoint(15, 60))}),
              QRect(QPoint(-5, 20), QPoint(30, 60)));
}

TEST(ZoomOverlay, AnimationFramesShowAndHideTheOverlay) {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QRect outer(QPoint(100, 100), QPoint(300, 200));
    const QRect inner(QPoint(150, 120), QPoint(250, 180));

    // A known picture beneath the animation: the overlay shows its inverse.
    const QColor backdropColor(0x33, 0x66, 0x99);
    QWidget backdrop(nullptr, Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
    backdrop.setGeometry(outer.adjusted(-60, -60, 110, 60));
    QPalette palette = backdrop.palette();
    palette.setColor(QPalette::Window, backdropColor);
    backdrop.setPalette(palette);
    backdrop.setAutoFillBackground(true);
    backdrop.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&backdrop));
    backdrop.repaint();
    const QString original = backdropColor.name();
    const QString inverse = QColor(0xcc, 0x99, 0x66).name();

    ZoomOverlay::Begin(outer);
    ZoomOverlay::ShowOutlines({});  // nothing to draw: nothing shown
    EXPECT_EQ(FindOverlay(), nullptr);

    const auto shown = [&](QPoint p) {
        QWindow* overlay = FindOverlay();
        const QImage image =
            QGuiApplication::primaryScreen()->grabWindow(overlay->winId()).toImage();
        return image.pixelColor(p - overlay->geometry().topLeft()).name();
    };

    ZoomOverlay::ShowOutlines({outer});
    QWindow* overlay = FindOverlay();
    ASSERT_NE(overlay, nullptr);
    EXPECT_TRUE(overlay->isVisible());
    // Only the animation's area, not the screen.
    EXPECT_EQ(overlay->geometry(), outer);
    EXPECT_TRUE(overlay->flags().testFlag(Qt::WindowTransparentForInput));
    EXPECT_TRUE(overlay->flags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(overlay->mask().contains(QPoint(0, 0)));
    EXPECT_FALSE(overlay->mask().contains(outer.center() - outer.topLeft()));
    EXPECT_EQ(shown(outer.topLeft()), inverse);
    EXPECT_EQ(shown(outer.bottomRight()), inverse);

    // Later frames keep every pixel drawn so far in the shape, so removed outlines are
    // painted back by the overlay itself.
    ZoomOverlay::ShowOutlines({inner});
    EXPECT_TRUE(overlay->mask().contains(outer.topLeft() - outer.topLeft()));
    EXPECT_TRUE(overlay->mask().contains(inner.topLeft() - outer.topLeft()));
    EXPECT_EQ(shown(outer.topLeft()), original);
    EXPECT_EQ(shown(inner.bottomRight()), inverse);
    ZoomOverlay::ShowOutlines({});
    EXPECT_TRUE(overlay->isVisible());

    // Outlines beyond the area are cut at its edge.
    const QRect crossing(QPoint(200, 50), QPoint(400, 150));
    ZoomOverlay::ShowOutlines({crossing});
    EXPECT_EQ(overlay->geometry(), outer);
    EXPECT_TRUE(QRect(QPoint(0, 0), outer.size()).contains(overlay->mask().boundingRect()));
    EXPECT_EQ(shown(QPoint(250, 150)), inverse);

    // The window and its pictures go with the animation.
    ZoomOverlay::Hide();
    EXPECT_EQ(FindOverlay(), nullptr);
    ZoomOverlay::Hide();

    // Without Begin, the area is the first outlines' bounds, cut to the screen; the
    // next animation starts with a fresh window and shape.
    const QPoint corner = screen.topLeft() + QPoint(100, 80);
    ZoomOverlay::ShowOutlines({QRect(screen.topLeft() - QPoint(50, 50), corner)});
    ASSERT_NE(FindOverlay(), nullptr);
    EXPECT_EQ(FindOverlay()->geometry(), QRect(screen.topLeft(), corner));
    ZoomOverlay::Hide();
    ZoomOverlay::ShowOutlines({inner});
    ASSERT_NE(FindOverlay(), nullptr);
    EXPECT_EQ(FindOverlay()->geometry(), inner);
    EXPECT_EQ(shown(inner.topLeft()), inverse);
    EXPECT_FALSE(FindOverlay()->mask().contains(outer.topLeft() - inner.topLeft()));
    ZoomOverlay::Hide();
    EXPECT_EQ(FindOverlay(), nullptr);
}

}  // namespace
