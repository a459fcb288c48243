// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include "note/Animation.h"

namespace {

// The geometry of every zoom overlay window at the moment it is shown.
class OverlayShows : public QObject {
public:
    OverlayShows() { qApp->installEventFilter(this); }
    ~OverlayShows() override { qApp->removeEventFilter(this); }
    std::vector<QRect> geometries;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->objectName() == QLatin1String("ZoomOverlay"))
            if (auto* window = qobject_cast<QWindow*>(watched))
                geometries.push_back(window->geometry());
        return false;
    }
};

bool OverlayRemains() {
    for (QWindow* w : QGuiApplication::topLevelWindows())
        if (w->objectName() == QLatin1String("ZoomOverlay")) return true;
    return false;
}

TEST(Animation, RectanglesTruncateTowardZero) {
    const RECT from{100, 100, 100, 100};
    const RECT to{0, 0, 240, 210};
    const std::vector<RECT> r = AnimationRects(from, to, 10);
    ASSERT_EQ(r.size(), 11u);
    EXPECT_EQ(r[0], from);
    EXPECT_EQ(r[10], to);
    // left = 100 + 3 * (0 - 100) / 10 = 70; right = 100 - 3 * (100 - 240) / 10 = 142.
    EXPECT_EQ(r[3], (RECT{70, 70, 142, 133}));
    // -7 / 3 truncates to -2, not -3.
    const std::vector<RECT> s = AnimationRects(RECT{0, 0, 0, 0}, RECT{-7, 0, 0, 0}, 3);
    EXPECT_EQ(s[1].left, -2);
}

TEST(Animation, TenStepsWithTrailFiveShowEachOutlineForFiveFrames) {
    const auto frames = AnimationFrames(10, 5);
    ASSERT_EQ(frames.size(), 15u);
    int shownFor[11] = {};
    for (const auto& frame : frames)
        for (int i : frame) ++shownFor[i];
    for (int i = 0; i < 10; ++i) EXPECT_EQ(shownFor[i], 5) << "r" << i;
    EXPECT_EQ(shownFor[10], 0);          // r10 is never drawn
    EXPECT_TRUE(frames.back().empty());  // nothing is left on the screen
    EXPECT_EQ(frames[4], (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(frames[5], (std::vector<int>{1, 2, 3, 4, 5}));
}

TEST(Animation, NothingIsDrawnBeforeCalibration) {
    ASSERT_LT(animationDelay, 0);
    AnimateRect(RECT{0, 0, 10, 10}, RECT{0, 0, 100, 100}, 10, 5);  // returns at once
    EXPECT_GT(CalibrateAnimation(), 0);
    EXPECT_GT(animationDelay, 0);
}

TEST(Animation, OverlayCoversOnlyWhatTheOutlinesPassThroughAndGoesAfterwards) {
    CalibrateAnimation();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const struct {
        const char* name;
        RECT from, to;
        QRect expected;
    } cases[] = {
        // r10, the note itself, is never drawn: r9 is the largest outline.
        {"opening",
         {200, 150, 200, 150},
         {100, 100, 300, 200},
         QRect(QPoint(110, 105), QPoint(290, 195))},
        {"closing, cut at the screen's edge",
         {-100, -60, 100, 60},
         {0, 0, 0, 0},
         QRect(QPoint(0, 0), QPoint(100, 60))},
        {"larger than the screen",
         {-10, -10, screen.right() + 10, screen.bottom() + 10},
         {5, 5, 6, 6},
         screen},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OverlayShows shows;
        AnimateRect(c.from, c.to, 10, 5);
        // One window for the whole animation, shown once over the outlines' bounds.
        EXPECT_EQ(shows.geometries, std::vector<QRect>{c.expected});
        EXPECT_FALSE(OverlayRemains());
    }
}

}  // namespace
