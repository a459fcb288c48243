// SPDX-License-Identifier: GPL-3.0-or-later
// The tray icon of the real program: docked in a real notification area (trayer) or,
// without one, in its stand-in window; its menu; a click while the about box is open; a
// notification area that comes and goes while the program runs.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QTest>

#include "ProgramWindows.h"
#include "XRequestCounter.h"

namespace {

using e2e::DesktopSession;
using e2e::Program;
using e2e::WindowInfo;
using namespace e2e;

QString RunTool(const DesktopSession& s, const QString& program, const QStringList& args) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", s.Display());
    process.setProcessEnvironment(env);
    process.start(program, args);
    process.waitForFinished(5000);
    return QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
}

class Tray : public ::testing::TestWithParam<bool> {
protected:
    void StartProgram() {
        ASSERT_TRUE(session.Start({.trayHost = GetParam()}));
        program = &session.StartProgram();
        ASSERT_TRUE(session.WaitForCommandSocket(20000)) << program->Stderr().constData();
        ASSERT_TRUE(session.WaitUntil([&] { return NoteWindows(session, *program).size() == 1; }));
        if (GetParam()) {
            ASSERT_TRUE(session.WaitUntil([&] {
                return !session.EmbeddedWindowOf(*program).isEmpty();
            })) << "the icon never docked";
            icon = session.EmbeddedWindowOf(*program);
            // Room for the icon in the tray, as large as the tray is high.
            EXPECT_GE(icon.width(), 22);
            EXPECT_GE(icon.height(), 22);
            // Docking leaves Qt nothing to complain of.
            QTest::qWait(300);
            EXPECT_FALSE(program->Stderr().contains("qt.qpa")) << program->Stderr().constData();
        } else {
            ASSERT_TRUE(session.WaitUntil([&] {
                for (const WindowInfo& w : session.WindowsOf(*program))
                    if (w.geometry.size() == QSize(26, 26)) return icon = w.geometry, true;
                return false;
            })) << "no stand-in window";
        }
    }
    // Clicks on the icon, apart enough that none of them counts as a double click.
    testing::AssertionResult ClickIcon(int button) {
        QTest::qWait(700);
        return session.Click(icon.center().x(), icon.center().y(), button);
    }
    void RightClickIcon() { ASSERT_TRUE(ClickIcon(3)); }
    DesktopSession session;
    Program* program = nullptr;
    QRect icon;
};

TEST_P(Tray, IconTakesClicksAndItsMenuCarriesTheCommands) {
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    if (GetParam()) {
        // Docked: no stand-in window shows.
        for (const WindowInfo& w : session.WindowsOf(*program))
            EXPECT_NE(w.geometry.size(), QSize(26, 26));
    } else {
        EXPECT_EQ(icon, QRect(998, 742, 26, 26));  // the bottom-right corner
    }

    // Right click: the tray menu. Escape closes it without a command.
    ASSERT_NO_FATAL_FAILURE(RightClickIcon());
    ASSERT_TRUE(session.WaitUntil([&] { return PopupMenus(session, *program).size() == 1; }));
    session.Screenshot().save(session.Root() + "/tray-menu.png");
    ASSERT_TRUE(session.KeyPress("Escape"));
    ASSERT_TRUE(session.WaitUntil([&] { return PopupMenus(session, *program).empty(); }));
    EXPECT_EQ(NoteWindows(session, *program).size(), 1u);

    // The first entry makes a new note.
    ASSERT_NO_FATAL_FAILURE(RightClickIcon());
    ASSERT_TRUE(session.WaitUntil([&] { return PopupMenus(session, *program).size() == 1; }));
    ASSERT_TRUE(session.KeyPress("Down Return"));
    ASSERT_TRUE(session.WaitUntil([&] { return NoteWindows(session, *program).size() == 2; }));

    // Left click hides all notes, the next shows them again.
    ASSERT_TRUE(ClickIcon(1));
    ASSERT_TRUE(session.WaitUntil([&] { return NoteWindows(session, *program).empty(); }));
    ASSERT_TRUE(ClickIcon(1));
    ASSERT_TRUE(session.WaitUntil([&] { return NoteWindows(session, *program).size() == 2; }));

    // The last entry, "끝", ends the program.
    ASSERT_NO_FATAL_FAILURE(RightClickIcon());
    ASSERT_TRUE(session.WaitUntil([&] { return PopupMenus(session, *program).size() == 1; }));
    ASSERT_TRUE(session.KeyPress("Up Return"));
    EXPECT_EQ(program->WaitForExit(10000), 0) << program->Stderr().constData();
}

TEST_P(Tray, WhileTheAboutBoxIsOpenAClickOnlyBringsItForward) {
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    // "솔마루 쪽지 정보..." is the second entry from the end.
    ASSERT_NO_FATAL_FAILURE(RightClickIcon());
    ASSERT_TRUE(session.WaitUntil([&] { return PopupMenus(session, *program).size() == 1; }));
    ASSERT_TRUE(session.KeyPress("Up Up Return"));
    ASSERT_TRUE(session.WaitUntil(
        [&] { return TitledWindow(session, *program, "솔마루 쪽지 정보").id != 0; }));
    const WindowInfo about = TitledWindow(session, *program, "솔마루 쪽지 정보");

    // Another window takes the focus: a click into the note.
    const WindowInfo note = NoteWindows(session, *program).front();
    ASSERT_TRUE(session.Click(note.geometry.x() + 100, note.geometry.y() + 100));
    QTest::qWait(300);

    for (int button : {3, 1}) {
        SCOPED_TRACE(button);
        ASSERT_TRUE(ClickIcon(button));
        QTest::qWait(500);
        EXPECT_TRUE(PopupMenus(session, *program).empty());    // no menu
        EXPECT_EQ(NoteWindows(session, *program).size(), 1u);  // notes untouched
        EXPECT_EQ(RunTool(session, "xdotool", {"getactivewindow"}).toUInt(), about.id);
    }
    session.Screenshot().save(session.Root() + "/about.png");

    // Closed, the menu opens again.
    ASSERT_TRUE(session.KeyPress("Return"));
    ASSERT_TRUE(session.WaitUntil(
        [&] { return TitledWindow(session, *program, "솔마루 쪽지 정보").id == 0; }));
    ASSERT_NO_FATAL_FAILURE(RightClickIcon());
    EXPECT_TRUE(session.WaitUntil([&] { return PopupMenus(session, *program).size() == 1; }));
    ASSERT_TRUE(session.KeyPress("Escape"));
}

// The program's stand-in window for the icon, empty when it shows none.
QRect StandIn(const DesktopSession& s, const Program& program) {
    for (const WindowInfo& w : s.WindowsOf(program))
        if (w.geometry.size() == QSize(26, 26)) return w.geometry;
    return {};
}

// A panel that starts after the program takes the icon from the stand-in, and gives it
// back when it quits. All the while the idle program sends the X server nothing: the
// server tells it of the notification area, the one-second tick does not ask.
TEST(TrayComesAndGoes, TheIconMovesWithoutTheProgramAskingTheServer) {
    DesktopSession session;
    ASSERT_TRUE(session.Start());
    XRequestCounter counter;
    ASSERT_TRUE(counter.Start(session.Display()));
    QProcessEnvironment env;
    env.insert("DISPLAY", counter.Display());
    Program& program = session.StartProgram({}, env);
    ASSERT_TRUE(session.WaitForCommandSocket(20000)) << program.Stderr().constData();
    ASSERT_TRUE(session.WaitUntil([&] { return NoteWindows(session, program).size() == 1; }));
    ASSERT_TRUE(session.WaitUntil([&] { return !StandIn(session, program).isEmpty(); }));

    // A note's blinking caret would draw: the notes are hidden, the pointer is away.
    const QRect standIn = StandIn(session, program);
    ASSERT_TRUE(session.Click(standIn.center().x(), standIn.center().y()));
    ASSERT_TRUE(session.WaitUntil([&] { return NoteWindows(session, program).empty(); }));
    ASSERT_TRUE(session.MoveMouse(300, 300));
    // Requests over several ticks, once what the last change set off has settled: no
    // request for longer than a tick, or 10 s gone.
    const auto idleRequests = [&] {
        QElapsedTimer quiet, waited;
        quiet.start();
        waited.start();
        for (uint64_t seen = counter.Requests();
             quiet.elapsed() < 1500 && waited.elapsed() < 10000;) {
            QTest::qWait(100);
            if (const uint64_t now = counter.Requests(); now != seen) {
                seen = now;
                quiet.restart();
            }
        }
        const uint64_t before = counter.Requests();
        QTest::qWait(3500);
        return counter.Requests() - before;
    };
    EXPECT_EQ(idleRequests(), 0u) << "the idle program talks to the X server";

    ASSERT_TRUE(session.StartTrayHost());
    ASSERT_TRUE(session.WaitUntil([&] { return !session.EmbeddedWindowOf(program).isEmpty(); }))
        << "the icon never docked";
    EXPECT_TRUE(session.WaitUntil([&] { return StandIn(session, program).isEmpty(); }));
    EXPECT_EQ(idleRequests(), 0u) << "the idle program talks to the X server";

    // Docked, the icon takes clicks: the left one shows the notes again, and the counter
    // sees the requests that takes.
    const QRect docked = session.EmbeddedWindowOf(program);
    const uint64_t beforeShowing = counter.Requests();
    ASSERT_TRUE(session.Click(docked.center().x(), docked.center().y()));
    EXPECT_TRUE(session.WaitUntil([&] { return NoteWindows(session, program).size() == 1; }));
    EXPECT_GT(counter.Requests(), beforeShowing);

    session.StopTrayHost();
    ASSERT_TRUE(session.WaitUntil([&] { return !StandIn(session, program).isEmpty(); }))
        << "the icon stayed with the panel that quit";
    EXPECT_EQ(StandIn(session, program), QRect(998, 742, 26, 26));

    ASSERT_TRUE(session.SendCommand(32779));  // 끝
    EXPECT_EQ(program.WaitForExit(10000), 0) << program.Stderr().constData();
}

INSTANTIATE_TEST_SUITE_P(Host, Tray, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Trayer" : "StandIn"; });

}  // namespace
