// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QStyleHints>
#include <QTest>
#include <QWidget>
#include <utility>
#include <vector>

#include "platform/Dispatch.h"
#include "platform/NotifyIcon.h"

namespace {

constexpr UINT kCallback = WM_USER + 10;
constexpr UINT kId = 106;

struct Recorder : CCmdTarget {
    struct Message {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    std::vector<Message> received;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        received.push_back({message, wParam, lParam});
        return 0;
    }
    // The mouse messages received, in order, moves left out.
    std::vector<LPARAM> Clicks() const {
        std::vector<LPARAM> clicks;
        for (const Message& m : received) {
            EXPECT_EQ(m.message, kCallback);
            EXPECT_EQ(m.wParam, kId);
            if (m.lParam != WM_MOUSEMOVE) clicks.push_back(m.lParam);
        }
        return clicks;
    }
};

QIcon TestIcon() {
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::yellow);
    return QIcon(pixmap);
}

void Deliver() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

TEST(NotifyIcon, WithoutTrayAStandInSitsInTheBottomRightCorner) {
    Recorder target;
    NotifyIcon icon;
    ASSERT_TRUE(icon.Add(&target, kCallback, QStringLiteral("솔마루 쪽지"), TestIcon(), kId));
    EXPECT_TRUE(icon.IsAdded());
    ASSERT_TRUE(icon.UsesStandIn());
    QWidget* window = icon.StandInWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isWindow());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->toolTip(), QStringLiteral("솔마루 쪽지"));
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(window->frameGeometry().bottomRight(), area.bottomRight());
    EXPECT_GE(window->width(), 16);
    // Showing it must not take the focus from a note.
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));

    // The icon itself is drawn inside the frame.
    const QImage shot = window->grab().toImage();
    EXPECT_EQ(shot.pixelColor(shot.width() / 2, shot.height() / 2), QColor(Qt::yellow));

    // Checking for a tray that is still missing changes nothing.
    icon.CheckHost();
    EXPECT_EQ(icon.StandInWindow(), window);

    EXPECT_TRUE(icon.Remove());
    EXPECT_FALSE(icon.IsAdded());
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(icon.StandInWindow(), nullptr);
    EXPECT_FALSE(icon.Remove());
}

// A mouse event at the window's centre.
struct Step {
    QEvent::Type type;
    Qt::MouseButton button;
};

void Send(QWidget* window, const Step& step) {
    const QPoint at = window->rect().center();
    const Qt::MouseButtons held = step.type == QEvent::MouseButtonRelease ? Qt::NoButton
                                  : step.type == QEvent::MouseMove        ? Qt::NoButton
                                                                          : step.button;
    QMouseEvent event(step.type, at, window->mapToGlobal(at), step.button, held, Qt::NoModifier);
    QApplication::sendEvent(window, &event);
}

TEST(NotifyIcon, StandInMouseEventsArriveAsTheProgramsMouseMessages) {
    constexpr auto Press = QEvent::MouseButtonPress;
    constexpr auto Release = QEvent::MouseButtonRelease;
    // Qt hands a widget the second press of a double click as the double click alone.
    constexpr auto Double = QEvent::MouseButtonDblClick;
    constexpr auto L = Qt::LeftButton;
    constexpr auto R = Qt::RightButton;
    const struct {
        const char* name;
        std::vector<Step> steps;
        std::vector<LPARAM> expected;
    } cases[] = {
        {"right click", {{Press, R}, {Release, R}}, {WM_RBUTTONDOWN, WM_RBUTTONUP}},
        {"left click", {{Press, L}, {Release, L}}, {WM_LBUTTONDOWN, WM_LBUTTONUP}},
        {"left double click",
         {{Press, L}, {Release, L}, {Double, L}, {Release, L}},
         {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}},
        {"right double click",
         {{Press, R}, {Release, R}, {Double, R}, {Release, R}},
         {WM_RBUTTONDOWN, WM_RBUTTONUP, WM_RBUTTONDBLCLK, WM_RBUTTONUP}},
        {"middle button says nothing",
         {{Press, Qt::MiddleButton}, {Release, Qt::MiddleButton}},
         {}},
        {"a move", {{QEvent::MouseMove, Qt::NoButton}}, {WM_MOUSEMOVE}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder target;
        NotifyIcon icon;
        ASSERT_TRUE(icon.Add(&target, kCallback, QStringLiteral("tip"), TestIcon(), kId));
        QWidget* window = icon.StandInWindow();
        ASSERT_NE(window, nullptr);
        for (const Step& step : c.steps) Send(window, step);
        // Posted, not sent: nothing arrives before the event loop runs.
        EXPECT_TRUE(target.received.empty());
        Deliver();
        std::vector<LPARAM> got;
        for (const auto& m : target.received) {
            EXPECT_EQ(m.message, kCallback);
            EXPECT_EQ(m.wParam, kId);
            got.push_back(m.lParam);
        }
        EXPECT_EQ(got, c.expected);
    }
}

TEST(NotifyIcon, RealClicksOnTheStandIn) {
    Recorder target;
    NotifyIcon icon;
    ASSERT_TRUE(icon.Add(&target, kCallback, QStringLiteral("tip"), TestIcon(), kId));
    QWidget* window = icon.StandInWindow();
    ASSERT_NE(window, nullptr);
    QTest::mouseClick(window, Qt::RightButton, {}, window->rect().center());
    Deliver();
    EXPECT_EQ(target.Clicks(), (std::vector<LPARAM>{WM_RBUTTONDOWN, WM_RBUTTONUP}));
    target.received.clear();
    QTest::mousePress(window, Qt::LeftButton, {}, window->rect().center());
    Deliver();
    EXPECT_EQ(target.Clicks(), std::vector<LPARAM>{WM_LBUTTONDOWN});
    QTest::mouseRelease(window, Qt::LeftButton, {}, window->rect().center());
}

TEST(NotifyIcon, RejectsAMissingTargetAndASecondAdd) {
    NotifyIcon icon;
    EXPECT_FALSE(icon.Add(nullptr, kCallback, QStringLiteral("tip"), TestIcon(), kId));
    EXPECT_FALSE(icon.IsAdded());
    EXPECT_EQ(icon.StandInWindow(), nullptr);

    Recorder target;
    ASSERT_TRUE(icon.Add(&target, kCallback, QStringLiteral("tip"), TestIcon(), kId));
    EXPECT_FALSE(icon.Add(&target, kCallback, QStringLiteral("other"), TestIcon(), kId));
    EXPECT_EQ(icon.ToolTip(), QStringLiteral("tip"));
}

TEST(NotifyIcon, CanBeAddedAgainAfterRemove) {
    Recorder target;
    NotifyIcon icon;
    ASSERT_TRUE(icon.Add(&target, kCallback, QStringLiteral("tip"), TestIcon(), kId));
    ASSERT_TRUE(icon.Remove());
    ASSERT_TRUE(icon.Add(&target, kCallback, QStringLiteral("again"), TestIcon(), kId + 1));
    QWidget* window = icon.StandInWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->toolTip(), QStringLiteral("again"));
    QTest::mouseClick(window, Qt::RightButton, {}, window->rect().center());
    Deliver();
    ASSERT_FALSE(target.received.empty());
    EXPECT_EQ(target.received.back().wParam, kId + 1u);
    EXPECT_EQ(target.received.back().lParam, static_cast<LPARAM>(WM_RBUTTONUP));
}

}  // namespace
