// SPDX-License-Identifier: GPL-3.0-or-later
// The settings dialog of the real program: opened from the tray menu, a new size chosen
// and taken by the next new note and by the settings file, a tray click while it is up.

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTest>

#include "ProgramWindows.h"

namespace {

using namespace e2e;

QByteArray Read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray Le32(quint32 v) {
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>(v >> (8 * i));
    return bytes;
}

// The id of the active window, as xdotool reads _NET_ACTIVE_WINDOW.
uint32_t ActiveWindow(const DesktopSession& s) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", s.Display());
    process.setProcessEnvironment(env);
    process.start("xdotool", {"getactivewindow"});
    process.waitForFinished(5000);
    return QString::fromLatin1(process.readAllStandardOutput()).trimmed().toUInt();
}

TEST(SettingsDialog, ANewSizeFromTheTrayMenusSettingsMakesTheNextNoteAndIsStored) {
    DesktopSession session;
    ASSERT_TRUE(session.Start());
    const QString settingsFile = session.UserFolder() + "/duduzoz.env";

    // A first run leaves the settings file as the program writes it.
    {
        Program& first = session.StartProgram();
        ASSERT_TRUE(session.WaitForCommandSocket(20000)) << first.Stderr().constData();
        ASSERT_TRUE(session.WaitUntil([&] { return NoteWindows(session, first).size() == 1; }));
        ASSERT_TRUE(session.SendCommand(32779));
        ASSERT_EQ(first.WaitForExit(10000), 0) << first.Stderr().constData();
    }
    const QByteArray before = Read(settingsFile);
    ASSERT_GT(before.size(), 104);
    // The same file with the new size: width and height are the fourth- and third-last
    // numbers.
    QByteArray expected = before;
    expected.replace(before.size() - 16, 8, Le32(330) + Le32(360));

    Program& program = session.StartProgram();
    ASSERT_TRUE(session.WaitForCommandSocket(20000)) << program.Stderr().constData();
    ASSERT_TRUE(session.WaitUntil([&] { return NoteWindows(session, program).size() == 1; }));
    // No notification area: the icon's stand-in window in the bottom-right corner.
    QRect icon;
    ASSERT_TRUE(session.WaitUntil([&] {
        for (const WindowInfo& w : session.WindowsOf(program))
            if (w.geometry.size() == QSize(26, 26)) return icon = w.geometry, true;
        return false;
    }));
    auto clickIcon = [&](int button) {
        QTest::qWait(700);  // apart enough that no two clicks make a double click
        return session.Click(icon.center().x(), icon.center().y(), button);
    };

    // "환경 설정" is the third entry from the end of the tray menu.
    ASSERT_TRUE(clickIcon(3));
    ASSERT_TRUE(session.WaitUntil([&] { return PopupMenus(session, program).size() == 1; }));
    ASSERT_TRUE(session.KeyPress("Up Up Up Return"));
    ASSERT_TRUE(
        session.WaitUntil([&] { return TitledWindow(session, program, "환경 설정").id != 0; }));
    const WindowInfo dialog = TitledWindow(session, program, "환경 설정");
    ASSERT_TRUE(session.WaitUntil([&] { return ActiveWindow(session) == dialog.id; }));
    session.Screenshot().save(session.Root() + "/settings.png");

    // Another window takes the focus; a click on the icon then opens no menu, leaves the
    // notes alone and brings the dialog forward.
    const WindowInfo note = NoteWindows(session, program).front();
    ASSERT_TRUE(session.Click(note.geometry.x() + 100, note.geometry.y() + 100));
    for (int button : {3, 1}) {
        SCOPED_TRACE(button);
        ASSERT_TRUE(clickIcon(button));
        EXPECT_TRUE(session.WaitUntil([&] { return ActiveWindow(session) == dialog.id; }));
        QTest::qWait(300);
        EXPECT_TRUE(PopupMenus(session, program).empty());
        EXPECT_EQ(NoteWindows(session, program).size(), 1u);
    }

    // The size list has the focus: from "240 X 210" two down is "330 X 360"; Enter is OK.
    ASSERT_TRUE(session.KeyPress("Down Down"));
    QTest::qWait(200);
    session.Screenshot().save(session.Root() + "/settings-330.png");
    ASSERT_TRUE(session.KeyPress("Return"));
    ASSERT_TRUE(
        session.WaitUntil([&] { return TitledWindow(session, program, "환경 설정").id == 0; }));
    // Written at once.
    EXPECT_TRUE(session.WaitUntil([&] { return Read(settingsFile) == expected; }));

    ASSERT_TRUE(session.SendCommand(32866));
    ASSERT_TRUE(session.WaitUntil([&] { return NoteWindows(session, program).size() == 2; }));
    QSize newest;
    for (const WindowInfo& w : NoteWindows(session, program))
        if (w.id != note.id) newest = w.geometry.size();
    EXPECT_EQ(newest, QSize(330, 360));

    ASSERT_TRUE(session.SendCommand(32779));
    ASSERT_EQ(program.WaitForExit(10000), 0) << program.Stderr().constData();
    EXPECT_EQ(Read(settingsFile), expected);
}

}  // namespace
