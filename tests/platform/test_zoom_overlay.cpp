// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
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

TEST(ZoomOverlay, AnimationFramesShowAndHideTheOverlay) {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QRect outer(QPoint(100, 100), QPoint(300, 200));
    const QRect inner(QPoint(150, 120), QPoint(250, 180));

    ZoomOverlay::ShowOutlines({});  // nothing to draw: nothing shown
    QWindow* overlay = FindOverlay();
    EXPECT_TRUE(!overlay || !overlay->isVisible());

    // What the overlay inverts: the screen as it was, white where it cannot be read.
    const QImage before = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    const auto original = [&](QPoint p) {
        return (before.isNull() ? QColor(Qt::white) : before.pixelColor(p)).name();
    };
    const auto inverse = [&](QPoint p) {
        const QColor c(original(p));
        return QColor(255 - c.red(), 255 - c.green(), 255 - c.blue()).name();
    };
    const auto shown = [&](QPoint p) {
        const QImage image =
            QGuiApplication::primaryScreen()->grabWindow(FindOverlay()->winId()).toImage();
        return image.pixelColor(p - screen.topLeft()).name();
    };

    ZoomOverlay::ShowOutlines({outer});
    overlay = FindOverlay();
    ASSERT_NE(overlay, nullptr);
    EXPECT_TRUE(overlay->isVisible());
    EXPECT_EQ(overlay->geometry(), screen);
    EXPECT_TRUE(overlay->flags().testFlag(Qt::WindowTransparentForInput));
    EXPECT_TRUE(overlay->flags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(overlay->mask().contains(outer.topLeft()));
    EXPECT_FALSE(overlay->mask().contains(outer.center()));
    EXPECT_EQ(shown(outer.topLeft()), inverse(outer.topLeft()));

    // Later frames keep every pixel drawn so far in the shape, so removed outlines are
    // painted back by the overlay itself.
    ZoomOverlay::ShowOutlines({inner});
    EXPECT_TRUE(overlay->mask().contains(outer.topLeft()));
    EXPECT_TRUE(overlay->mask().contains(inner.topLeft()));
    EXPECT_EQ(shown(outer.topLeft()), original(outer.topLeft()));
    EXPECT_EQ(shown(inner.bottomRight()), inverse(inner.bottomRight()));
    ZoomOverlay::ShowOutlines({});
    EXPECT_TRUE(overlay->isVisible());

    // Outlines beyond the screen are cut at its edge.
    ZoomOverlay::ShowOutlines({QRect(QPoint(-50, -50), screen.bottomRight() + QPoint(50, 50))});
    EXPECT_TRUE(overlay->isVisible());

    ZoomOverlay::Hide();
    EXPECT_FALSE(overlay->isVisible());
    ZoomOverlay::Hide();

    // The window is kept for the next animation, which starts with a fresh shape.
    ZoomOverlay::ShowOutlines({inner});
    EXPECT_EQ(FindOverlay(), overlay);
    EXPECT_TRUE(overlay->isVisible());
    EXPECT_FALSE(overlay->mask().contains(outer.topLeft()));
    ZoomOverlay::Hide();
}

}  // namespace
