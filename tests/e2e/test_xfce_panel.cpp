// SPDX-License-Identifier: GPL-3.0-or-later
// The tray icon under a real Xfce panel (xfce4-panel with xfwm4 and Debian's default
// layout, on a private session bus): a panel that starts after the program, as at a login
// with an autostart entry, and one that crashes and is started again.

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QImage>
#include <QStandardPaths>
#include <algorithm>
#include <map>

#include "ProgramWindows.h"
#include "StatusNotifierClient.h"
#include "res/Pictures.h"

namespace {

using namespace e2e;

const QStringList kTrayMenu =
    QString::fromUtf8(
        "새 쪽지|—|쪽지 관리하기...|—|쪽지 모두 펼치기|쪽지 모두 접기|쪽지 모두 버리기|—|"
        "쪽지 꾸러미 불러오기|쪽지 꾸러미 저장하기|—|환경 설정|솔마루 쪽지 정보...|—|끝")
        .split('|');

bool HasStandIn(const DesktopSession& s, const Program& p) {
    for (const WindowInfo& w : s.WindowsOf(p))
        if (IsTrayStandIn(w)) return true;
    return false;
}

// The icon's most common colour, as the panel draws it from the pictures the item hands over.
QRgb IconColour() {
    const QImage icon = LoadAppIcon(226).pixmap(16, 16).toImage();
    std::map<QRgb, int> count;
    for (int y = 0; y < icon.height(); ++y)
        for (int x = 0; x < icon.width(); ++x)
            if (qAlpha(icon.pixel(x, y)) == 255) ++count[icon.pixel(x, y) | 0xff000000u];
    return std::max_element(count.begin(), count.end(),
                            [](auto& a, auto& b) { return a.second < b.second; })
        ->first;
}

// Pixels of that colour, give or take, in the panel along the screen's top edge.
int PixelsInTopPanel(const DesktopSession& s, QRgb colour) {
    const QImage shot = s.Screenshot();
    int n = 0;
    for (int y = 0; y < 26 && y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            const QRgb p = shot.pixel(x, y);
            if (std::abs(qRed(p) - qRed(colour)) + std::abs(qGreen(p) - qGreen(colour)) +
                    std::abs(qBlue(p) - qBlue(colour)) <
                48)
                ++n;
        }
    }
    return n;
}

TEST(XfcePanel, StartedAfterTheProgramAndAgainAfterACrashItShowsTheIconAndItsMenu) {
    for (const char* tool : {"xfce4-panel", "xfwm4", "dbus-daemon"})
        if (QStandardPaths::findExecutable(tool).isEmpty())
            GTEST_SKIP() << tool << " is not installed";
    DesktopSession session;
    if (auto started = session.Start({.desktop = SessionOptions::Desktop::Xfce}); !started)
        GTEST_SKIP() << "Xfce does not start here: " << started.message();
    Program& program = session.StartProgram();
    ASSERT_TRUE(session.WaitForCommandSocket(20000)) << program.Stderr().constData();
    ASSERT_TRUE(session.WaitUntil([&] { return NoteWindows(session, program).size() == 1; }));
    ASSERT_TRUE(session.WaitUntil([&] { return HasStandIn(session, program); }))
        << "no stand-in before the panel came";
    const QRgb colour = IconColour();
    EXPECT_LT(PixelsInTopPanel(session, colour), 4);

    QDBusConnection bus = QDBusConnection::connectToBus(session.SessionBusAddress(), "xfce-test");
    ASSERT_TRUE(bus.isConnected());
    std::size_t notes = 1;
    for (const char* when : {"started after the program", "started again after a crash"}) {
        SCOPED_TRACE(when);
        if (auto up = session.StartXfcePanel(); !up) {
            if (notes == 1) GTEST_SKIP() << "xfce4-panel does not start here: " << up.message();
            FAIL() << up.message();
        }
        // The panel's watcher lists the item, and the panel draws the icon.
        QString item;
        ASSERT_TRUE(session.WaitUntil(
            [&] {
                item = RegisteredItemOf(bus, program.Pid());
                return !item.isEmpty();
            },
            30000))
            << "the item never registered with the panel";
        EXPECT_TRUE(session.WaitUntil([&] { return !HasStandIn(session, program); }));
        EXPECT_TRUE(
            session.WaitUntil([&] { return PixelsInTopPanel(session, colour) >= 4; }, 30000))
            << "the panel shows no icon";
        session.Screenshot().save(session.Root() + "/xfce-panel.png");

        const StatusNotifierClient client(bus, item);
        EXPECT_EQ(Labels(client.OpenMenu()), kTrayMenu);
        ASSERT_TRUE(client.ClickEntry(QString::fromUtf8("새 쪽지")));
        ++notes;
        EXPECT_TRUE(
            session.WaitUntil([&] { return NoteWindows(session, program).size() == notes; }));

        // Without the panel the stand-in takes the icon back.
        session.KillXfcePanel();
        EXPECT_TRUE(session.WaitUntil([&] { return HasStandIn(session, program); }))
            << "the icon stayed with the panel that crashed";
    }
    ASSERT_TRUE(session.SendCommand(32779));  // 끝
    EXPECT_EQ(program.WaitForExit(10000), 0) << program.Stderr().constData();
}

}  // namespace
