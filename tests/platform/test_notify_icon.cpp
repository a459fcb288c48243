#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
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
    EXPECT_FALSE(window->windowFlags() & Qt::WindowDoesNotAcceptFocus ? false : true);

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

TEST(NotifyIcon, StandInClicksArriveAsTheProgramsMouseMessages) {
    const struct {
        const char* name;
        Qt::MouseButton button;
        bool doubleClick;
        std::vector<LPARAM> expected;
    } cases[] = {
        {"right click", Qt::RightButton, false, {WM_RBUTTONDOWN, WM_RBUTTONUP}},
        {"left click", Qt::LeftButton, false, {WM_LBUTTONDOWN, WM_LBUTTONUP}},
        {"left double click",
         Qt::LeftButton,
         true,
         {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}},
        {"middle click", Qt::MiddleButton, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder target;
        NotifyIcon icon;
        ASSERT_TRUE(icon.Add(&target, kCallback, QStringLiteral("tip"), TestIcon(), kId));
        QWidget* window = icon.StandInWindow();
        ASSERT_NE(window, nullptr);
        const QPoint centre = window->rect().center();
        if (c.doubleClick)
            QTest::mouseDClick(window, c.button, {}, centre);
        else
            QTest::mouseClick(window, c.button, {}, centre);
        // Posted, not sent: nothing arrives before the event loop runs.
        EXPECT_TRUE(target.received.empty());
        Deliver();
        EXPECT_EQ(target.Clicks(), c.expected);
    }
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

TEST(NotifyIcon, ClicksAfterRemoveReachNobody) {
    Recorder target;
    NotifyIcon icon;
    ASSERT_TRUE(icon.Add(&target, kCallback, QStringLiteral("tip"), TestIcon(), kId));
    QWidget* window = icon.StandInWindow();
    ASSERT_NE(window, nullptr);
    QTest::mousePress(window, Qt::LeftButton, {}, window->rect().center());
    EXPECT_TRUE(icon.Remove());
    Deliver();
    // The press made before the removal still arrives, nothing after it.
    EXPECT_EQ(target.Clicks(), std::vector<LPARAM>{WM_LBUTTONDOWN});
}

}  // namespace
