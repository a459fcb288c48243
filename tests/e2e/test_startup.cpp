// SPDX-License-Identifier: GPL-3.0-or-later
// The real program on a desktop of its own: start-up, a second start, commands from
// outside, the look of a note on the screen.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <cstring>

#include "ProgramWindows.h"
#include "note/StateFile.h"
#include "res/CommandIds.h"
#include "settings/NoteSettings.h"

namespace {

using e2e::DesktopSession;
using e2e::Program;
using e2e::WindowInfo;
using namespace e2e;

class Startup : public ::testing::Test {
protected:
    void StartFirstCopy() {
        ASSERT_TRUE(session.Start());
        program = &session.StartProgram();
        ASSERT_TRUE(session.WaitForCommandSocket(20000)) << program->Stderr().constData();
        ASSERT_TRUE(session.WaitUntil([&] { return NoteWindows(session, *program).size() == 1; }))
            << DescribeWindows(session.Windows());
    }
    // count stored notes in the user folder, of the default font and colours.
    void StoreNotes(int count) {
        NoteSettings defaults;
        defaults.SetDefaults(96, "user");
        std::vector<NoteRecord> notes(count);
        for (int i = 0; i < count; ++i) {
            notes[i].rect = RECT{100 + 30 * i, 100, 340 + 30 * i, 310};
            notes[i].textColor = defaults.textColor;
            notes[i].font = defaults.defaultFont;
        }
        ASSERT_TRUE(QDir().mkpath(session.UserFolder()));
        QFile file(session.UserFolder() + "/duduzoz.dsk");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        const std::string bytes = SerializeStateFile(0, 0, notes);
        ASSERT_EQ(file.write(bytes.data(), static_cast<qint64>(bytes.size())),
                  static_cast<qint64>(bytes.size()));
    }
    DesktopSession session;
    Program* program = nullptr;
};

TEST_F(Startup, FirstStartShowsOneNoteTopRightWithoutTaskBarEntry) {
    ASSERT_NO_FATAL_FAILURE(StartFirstCopy());
    const WindowInfo note = NoteWindows(session, *program).front();
    EXPECT_EQ(note.geometry, QRect(784, 0, 240, 210));
    EXPECT_TRUE(note.HasState("_NET_WM_STATE_SKIP_TASKBAR"))
        << note.netWmState.join(' ').toStdString();
    EXPECT_TRUE(note.HasState("_NET_WM_STATE_SKIP_PAGER"));
    EXPECT_EQ(note.wmInstance, "duduzoz");
}

TEST_F(Startup, SecondStartEndsAtOnceAndTheFirstCopyRaisesItsNotes) {
    ASSERT_NO_FATAL_FAILURE(StartFirstCopy());
    // Hide the notes (the tray's left click does the same), then start again.
    ASSERT_TRUE(session.SendCommand(32869));
    ASSERT_TRUE(session.WaitUntil([&] { return NoteWindows(session, *program).empty(); }));
    // It ends by itself, having handed over, without a window of its own.
    Program& second = session.StartProgram();
    EXPECT_EQ(second.WaitForExit(20000), 0) << second.Stderr().constData();
    EXPECT_TRUE(session.WindowsOf(second, true).empty());
    EXPECT_TRUE(second.Stdout().isEmpty());
    ASSERT_TRUE(session.WaitUntil([&] { return NoteWindows(session, *program).size() == 1; }));
    EXPECT_EQ(NoteWindows(session, *program).front().geometry, QRect(784, 0, 240, 210));
}

TEST_F(Startup, CommandsFromOutsideAddANoteAndEndTheProgram) {
    ASSERT_NO_FATAL_FAILURE(StartFirstCopy());
    // Junk first: lines that are no command, a line without its end, a silent client.
    ASSERT_TRUE(session.SendToCommandSocket("hello\n-1\n 32866\n99999999999999999\n32866"));
    ASSERT_TRUE(session.SendToCommandSocket(QByteArray()));
    // A client that connects and stays silent holds nobody up.
    const int silent = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = session.CommandSocketPath().toLocal8Bit();
    std::memcpy(address.sun_path, path.constData(), path.size());
    ASSERT_EQ(::connect(silent, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_TRUE(session.SendCommand(32866));
    ASSERT_TRUE(session.WaitUntil([&] { return NoteWindows(session, *program).size() == 2; }));
    QList<QRect> places;
    for (const WindowInfo& w : NoteWindows(session, *program)) places.append(w.geometry);
    EXPECT_TRUE(places.contains(QRect(784, 210, 240, 210)));
    EXPECT_TRUE(places.contains(QRect(784, 0, 240, 210)));
    // Nothing else came of the junk.
    QTest::qWait(300);
    EXPECT_EQ(NoteWindows(session, *program).size(), 2u);
    ::close(silent);

    ASSERT_TRUE(session.SendCommand(32779));
    EXPECT_EQ(program->WaitForExit(10000), 0) << program->Stderr().constData();
}

TEST_F(Startup, TrayAndColourMenusOpenAtThePointerOnCommandsFromOutside) {
    ASSERT_NO_FATAL_FAILURE(StartFirstCopy());
    ASSERT_TRUE(session.MoveMouse(300, 300));
    ASSERT_TRUE(session.SendCommand(57674));
    ASSERT_TRUE(session.WaitUntil([&] { return PopupMenus(session, *program).size() == 1; }));
    const WindowInfo trayMenu = PopupMenus(session, *program).front();
    EXPECT_EQ(trayMenu.geometry.topLeft(), QPoint(300, 300));
    EXPECT_GT(trayMenu.geometry.height(), 200);
    ASSERT_TRUE(session.KeyPress("Escape"));
    ASSERT_TRUE(session.WaitUntil([&] { return PopupMenus(session, *program).empty(); }));

    ASSERT_TRUE(session.SendCommand(57672));
    ASSERT_TRUE(session.WaitUntil([&] { return PopupMenus(session, *program).size() == 1; }));
    const WindowInfo colourMenu = PopupMenus(session, *program).front();
    EXPECT_EQ(colourMenu.geometry.topLeft(), QPoint(300, 300));
    EXPECT_LT(colourMenu.geometry.height(), trayMenu.geometry.height());
    // The third swatch: a new note in colour 2, in the next free cell.
    ASSERT_TRUE(session.KeyPress("Down Down Down Return"));
    ASSERT_TRUE(session.WaitUntil([&] { return NoteWindows(session, *program).size() == 2; }));
    EXPECT_TRUE(session.WaitUntil(
        [&] { return QColor(session.PixelAt(784 + 100, 210 + 100)) == QColor(164, 167, 178); }));
}

TEST_F(Startup, ExitWhileTheAboutBoxIsOpenEndsTheProgram) {
    ASSERT_NO_FATAL_FAILURE(StartFirstCopy());
    ASSERT_TRUE(session.MoveMouse(300, 300));
    ASSERT_TRUE(session.SendCommand(57674));
    ASSERT_TRUE(session.WaitUntil([&] { return PopupMenus(session, *program).size() == 1; }));
    ASSERT_TRUE(session.KeyPress("Up Up Return"));  // "솔마루 쪽지 정보..."
    ASSERT_TRUE(session.WaitUntil(
        [&] { return TitledWindow(session, *program, "솔마루 쪽지 정보").id != 0; }));
    ASSERT_TRUE(session.SendCommand(32779));
    EXPECT_EQ(program->WaitForExit(10000), 0) << program->Stderr().constData();
}

TEST_F(Startup, LockOfAKilledCopyDoesNotStopTheNextStart) {
    ASSERT_NO_FATAL_FAILURE(StartFirstCopy());
    program->Kill();
    ASSERT_NE(program->WaitForExit(5000), -1);
    Program& next = session.StartProgram();
    ASSERT_TRUE(session.WaitForCommandSocket(20000)) << next.Stderr().constData();
    EXPECT_TRUE(session.WaitUntil([&] { return NoteWindows(session, next).size() == 1; }));
    ASSERT_TRUE(session.SendCommand(32779));
    EXPECT_EQ(next.WaitForExit(10000), 0);
}

TEST_F(Startup, RuntimeFolderOfAnotherUserIsNeverUsed) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to hand a folder to another user";
    ASSERT_TRUE(session.Start());
    const QString folder = session.RuntimeDir() + "/duduzoz";
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_EQ(chown(folder.toLocal8Bit().constData(), 65534, 65534), 0);
    Program& p = session.StartProgram();
    ASSERT_TRUE(session.WaitUntil([&] { return NoteWindows(session, p).size() == 1; }, 20000))
        << p.Stderr().constData();
    EXPECT_TRUE(p.Stderr().contains("command socket")) << p.Stderr().constData();
    EXPECT_FALSE(QFile::exists(folder + "/command"));
    p.Terminate();
    p.WaitForExit(10000);
}

TEST_F(Startup, ADisplayThatNamesNoServerIsSaidInOneLine) {
    ASSERT_TRUE(session.Start());
    // A display number no server answers on.
    QString nowhere;
    for (int n = 900; n < 1000 && nowhere.isEmpty(); ++n) {
        const QByteArray name = ":" + QByteArray::number(n);
        xcb_connection_t* c = xcb_connect(name.constData(), nullptr);
        if (xcb_connection_has_error(c)) nowhere = QString::fromLatin1(name);
        xcb_disconnect(c);
    }
    ASSERT_FALSE(nowhere.isEmpty());
    QProcessEnvironment env;
    env.insert("DISPLAY", nowhere);
    Program& p = session.StartProgram({}, env);
    EXPECT_EQ(p.WaitForExit(10000), 1);
    const QByteArray said = p.Stderr();
    EXPECT_EQ(said.count('\n'), 1) << said.constData();
    EXPECT_TRUE(said.endsWith("X display \"" + nowhere.toLatin1() + "\" could not be opened\n"))
        << said.constData();
    // As without any display: nothing was read or written.
    EXPECT_FALSE(QFileInfo::exists(session.UserFolder()));
}

// The shared objects mapped into a running process, one path a line.
QByteArray MappedFiles(qint64 pid) {
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    return maps.open(QIODevice::ReadOnly) ? maps.readAll() : QByteArray();
}

TEST_F(Startup, TheAudioStackIsLoadedAtTheFirstSoundNotAtTheStart) {
    ASSERT_TRUE(session.Start());
    // A stored note: the start itself plays nothing.
    ASSERT_NO_FATAL_FAILURE(StoreNotes(1));

    // No sound server, so no sound device, whatever this machine has.
    QProcessEnvironment noSound;
    noSound.insert("PULSE_SERVER", "unix:" + session.Root() + "/no-sound-server");
    Program& p = session.StartProgram({}, noSound);
    ASSERT_TRUE(session.WaitForCommandSocket(20000)) << p.Stderr().constData();
    ASSERT_TRUE(session.WaitUntil([&] { return NoteWindows(session, p).size() == 1; }));
    const QByteArray atStart = MappedFiles(p.Pid());
    ASSERT_TRUE(atStart.contains("libQt6Widgets"));
    EXPECT_FALSE(atStart.contains("libQt6Multimedia"));
    EXPECT_FALSE(atStart.contains("duduzoz-sound"));
    EXPECT_EQ(p.Stderr(), QByteArray());

    // A new note plays its sound: the player comes from beside the program. That there
    // is no device to play it on is said once, and the audio stack says nothing.
    const QByteArray noDevice = "duduzoz: no sound device, so sounds are not played\n";
    ASSERT_TRUE(session.SendCommand(32866));
    EXPECT_TRUE(session.WaitUntil([&] {
        const QByteArray now = MappedFiles(p.Pid());
        return now.contains("/modules/duduzoz-sound.so") && now.contains("libQt6Multimedia");
    }));
    EXPECT_TRUE(session.WaitUntil([&] { return p.Stderr() == noDevice; })) << p.Stderr().data();
    ASSERT_TRUE(session.SendCommand(32866));
    ASSERT_TRUE(session.WaitUntil([&] { return NoteWindows(session, p).size() == 3; }));
    ASSERT_TRUE(session.SendCommand(32779));
    EXPECT_EQ(p.WaitForExit(10000), 0) << p.Stderr().constData();
    EXPECT_EQ(p.Stderr(), noDevice);
}

TEST_F(Startup, StoredNotesWearTheirSmallIconAndLaterWindowsTheApplicationIcon) {
    ASSERT_TRUE(session.Start());
    ASSERT_NO_FATAL_FAILURE(StoreNotes(3));
    Program& p = session.StartProgram();
    ASSERT_TRUE(session.WaitForCommandSocket(20000)) << p.Stderr().constData();
    ASSERT_TRUE(session.WaitUntil([&] { return NoteWindows(session, p).size() == 3; }));
    for (const WindowInfo& note : NoteWindows(session, p))
        EXPECT_EQ(WindowIconSizes(session, note.id), std::vector<QSize>{QSize(16, 16)});
    // A window made after them, without an icon of its own, has every size.
    ASSERT_TRUE(session.SendCommand(ID_SETTINGS));
    WindowInfo dialog;
    ASSERT_TRUE(session.WaitUntil([&] {
        dialog = TitledWindow(session, p, "환경 설정");
        return dialog.id != 0;
    }));
    EXPECT_EQ(WindowIconSizes(session, dialog.id),
              (std::vector<QSize>{QSize(16, 16), QSize(32, 32), QSize(48, 48)}));
}

// A pixel of the screen relative to a note's top-left corner.
QColor At(const QImage& screen, const QRect& note, int x, int y) {
    return QColor(screen.pixel(note.x() + x, note.y() + y));
}

TEST_F(Startup, NoteOnScreenShowsItsTitleStripLinesAndBody) {
    ASSERT_NO_FATAL_FAILURE(StartFirstCopy());
    ASSERT_TRUE(session.SendCommand(32866));  // a second note, colour 1
    ASSERT_TRUE(session.WaitUntil([&] { return NoteWindows(session, *program).size() == 2; }));
    // Make the second note as narrow as a note may be, as a resize would.
    WindowInfo narrow;
    for (const WindowInfo& w : NoteWindows(session, *program))
        if (w.geometry.topLeft() == QPoint(784, 210)) narrow = w;
    ASSERT_NE(narrow.id, 0u);
    ASSERT_TRUE(session.Xdotool({"windowsize", QString::number(narrow.id), "128", "210"}));
    ASSERT_TRUE(session.WaitUntil(
        [&] { return session.Window(narrow.id).geometry.size() == QSize(128, 210); }));

    struct Case {
        QRect note;
        QColor body;
        int R;
    } cases[] = {{QRect(784, 0, 240, 210), QColor(222, 222, 222), 240},
                 {QRect(784, 210, 128, 210), QColor(212, 189, 176), 128}};
    QImage screen;
    // The repaint after the resize may lag behind the window.
    ASSERT_TRUE(session.WaitUntil([&] {
        screen = session.Screenshot();
        return At(screen, cases[1].note, 127, 100) == QColor(0, 0, 0) &&
               At(screen, cases[1].note, 3, 19) == cases[1].body;
    }));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.R);
        const int R = c.R, H = 210;
        EXPECT_EQ(At(screen, c.note, 30, 3), QColor(192, 192, 192));  // strip fill
        EXPECT_EQ(At(screen, c.note, 100, 17), QColor(0, 0, 0));      // line under the strip
        EXPECT_EQ(At(screen, c.note, 60, 0), QColor(128, 128, 128));  // top edge
        EXPECT_EQ(At(screen, c.note, R - 1, 100), QColor(0, 0, 0));   // right edge
        EXPECT_EQ(At(screen, c.note, 60, H - 1), QColor(0, 0, 0));    // bottom edge
        EXPECT_EQ(At(screen, c.note, 22, 5), QColor(255, 255, 255));  // first white grip line
        EXPECT_EQ(At(screen, c.note, R - 64, 5), QColor(255, 255, 255));
        EXPECT_EQ(At(screen, c.note, R - 63, 12), QColor(128, 128, 128));  // last gray one
        EXPECT_EQ(At(screen, c.note, 3, 19), c.body);    // body beside the edit control
        EXPECT_EQ(At(screen, c.note, 60, 100), c.body);  // the edit control's background
    }
    if (HasFailure()) screen.save(QDir::tempPath() + "/duduzoz-notes-failure.png");
}

}  // namespace
