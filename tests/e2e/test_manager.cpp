// SPDX-License-Identifier: GPL-3.0-or-later
// The note manager of the real program on a real desktop: opened from the tray menu, a
// note received over the network showing up in its list, going to a folded note, the
// tray while it is open, its place and size, the dialogs it opens and the notes while it
// is open, the program told to end while it is open, and finding a word among the notes.

#include <unistd.h>
#include <xcb/xcb.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <algorithm>
#include <thread>

#include "Namespaces.h"
#include "ProgramWindows.h"
#include "net/NetTestSupport.h"
#include "net/WireStream.h"
#include "note/StateFile.h"
#include "platform/Cp949.h"
#include "platform/Profile.h"
#include "settings/NoteSettings.h"

namespace {

using e2e::DesktopSession;
using e2e::Program;
using e2e::WindowInfo;
using namespace e2e;

const QString kManagerTitle = QStringLiteral("쪽지 관리하기");

QString Tool(const DesktopSession& s, const QStringList& args) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", s.Display());
    process.setProcessEnvironment(env);
    process.start("xdotool", args);
    process.waitForFinished(5000);
    return QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
}

uint32_t ActiveWindow(const DesktopSession& s) {
    return Tool(s, {"getactivewindow"}).toUInt();
}

// Tops of the lines of the list that show a picture, from the first one down: the
// picture's column (x 4 to 16 of a line) holds colours other than the line's background,
// which shows between the picture and the title.
std::vector<int> ListLineTops(const QImage& screen, const QRect& manager) {
    auto iconIn = [&](int y) {
        const QRgb background = screen.pixel(manager.left() + 18, y);
        for (int x = manager.left() + 5; x < manager.left() + 16; ++x)
            if (screen.pixel(x, y) != background) return true;
        return false;
    };
    // Below the menu bar and the tool bar: the list begins 41 pixels below the menu bar.
    int first = manager.top() + 52;
    while (first < manager.bottom() && !iconIn(first)) ++first;
    std::vector<int> tops;
    for (int top = first - 4; top + 16 <= manager.bottom(); top += 16) {
        bool shown = false;
        for (int y = top; y < top + 16 && !shown; ++y) shown = iconIn(y);
        if (!shown) break;
        tops.push_back(top);
    }
    return tops;
}
int ListLines(const QImage& screen, const QRect& manager) {
    return static_cast<int>(ListLineTops(screen, manager).size());
}

// Centres of the tool bar's buttons, from the left: the columns of its band that hold
// pictures, apart from the thin lines between the groups.
std::vector<QPoint> ToolButtons(const QImage& screen, const QRect& manager) {
    const int top = manager.top() + 27, bottom = manager.top() + 43;
    const QRgb background = screen.pixel(manager.left() + 2, manager.top() + 35);
    auto inked = [&](int x) {
        for (int y = top; y < bottom; ++y)
            if (screen.pixel(x, y) != background) return true;
        return false;
    };
    std::vector<QPoint> buttons;
    int start = -1, gap = 0;
    for (int x = manager.left(); x <= manager.right() + 1; ++x) {
        const bool ink = x <= manager.right() && inked(x);
        if (ink) {
            if (start < 0) start = x;
            gap = 0;
        } else if (start >= 0 && ++gap > 2) {
            const int end = x - gap;  // a picture may have a blank column or two inside
            if (end - start >= 8) buttons.emplace_back((start + end) / 2, manager.top() + 35);
            start = -1;
        }
    }
    return buttons;
}

// Pixels in a band of the window that differ from the band's first pixel: text of the
// menu bar, pictures of the tool bar.
int InkIn(const QImage& screen, const QRect& band) {
    const QImage area = screen.copy(band);
    int ink = 0;
    for (int y = 0; y < area.height(); ++y)
        for (int x = 0; x < area.width(); ++x) ink += area.pixel(x, y) != area.pixel(0, 0);
    return ink;
}

// Sends one note to port 2999 of the loopback of the namespace from a thread inside it.
bool SendNote(const QString& ns, const std::string& text, const std::string& sender) {
    bool sent = false;
    std::thread([&] {
        if (!Namespaces::Enter(ns)) return;
        const int fd = nettest::ConnectLoopback(2999);
        if (fd < 0) return;
        sent = nettest::SendAll(fd, text + wire::MakeTrailer(sender));
        ::shutdown(fd, SHUT_WR);
        char byte;
        while (::recv(fd, &byte, 1, 0) > 0) {
        }
        ::close(fd);
    }).join();
    return sent;
}

class ManagerE2E : public ::testing::Test {
protected:
    // Two stored notes; the second folded.
    void WriteDesktop() {
        std::vector<NoteRecord> notes =
            StoredNotes({QStringLiteral("첫 쪽지"), QStringLiteral("접어 둔 쪽지")}, 300);
        notes[1].folded = 1;
        ASSERT_NO_FATAL_FAILURE(WriteState(notes));
    }
    // Notes with these texts at the right edge of the screen, each step pixels below the
    // one before.
    static std::vector<NoteRecord> StoredNotes(const QStringList& texts, int step) {
        NoteSettings defaults;
        defaults.SetDefaults(96, "user");
        std::vector<NoteRecord> notes;
        for (const QString& text : texts) {
            NoteRecord note;
            const int top = static_cast<int>(notes.size()) * step;
            note.rect = RECT{784, top, 1024, top + 210};
            note.textColor = defaults.textColor;
            note.font = defaults.defaultFont;
            note.text = ToCp949(text, true);
            notes.push_back(note);
        }
        return notes;
    }
    void WriteState(const std::vector<NoteRecord>& notes) {
        ASSERT_TRUE(QDir().mkpath(session.UserFolder()));
        QFile file(session.UserFolder() + "/duduzoz.dsk");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        const std::string bytes = SerializeStateFile(0, 0, notes);
        file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    }
    void StartProgram(const QStringList& prefix = {}) {
        program = &session.StartProgram({}, {}, prefix);
        ASSERT_TRUE(session.WaitForCommandSocket(20000)) << program->Stderr().constData();
    }
    // The manager once it is the active window and has come to rest where it is shown:
    // it takes its stored place when the window manager has framed it, which on a busy
    // desktop may be a while after it first shows.
    WindowInfo OpenManager() {
        EXPECT_TRUE(session.SendCommand(32867));
        return Settled();
    }
    WindowInfo Settled() {
        const WindowInfo shown = SettledWindow(session, *program, kManagerTitle);
        if (!shown.id || !WaitForFocus(shown.id)) return shown;
        return SettledWindow(session, *program, kManagerTitle);
    }
    bool WaitForFocus(uint32_t window) {
        return session.WaitUntil([&] { return ActiveWindow(session) == window; }, 5000);
    }
    WindowInfo Window(uint32_t id) const { return session.Window(id); }
    // Ends the program with 32779 and reads what it saved.
    void EndAndRead(StateFileContents* desktop) {
        ASSERT_TRUE(session.SendCommand(32779));
        ASSERT_EQ(program->WaitForExit(10000), 0) << program->Stderr().constData();
        QFile state(session.UserFolder() + "/duduzoz.dsk");
        ASSERT_TRUE(state.open(QIODevice::ReadOnly));
        *desktop = ParseStateFile(state.readAll().toStdString());
    }
    // The program over the two stored notes, with the manager open and active.
    void OpenOverTwoNotes(WindowInfo* manager) {
        ASSERT_TRUE(session.Start());
        ASSERT_NO_FATAL_FAILURE(WriteDesktop());
        ASSERT_NO_FATAL_FAILURE(StartProgram());
        ASSERT_TRUE(session.WaitUntil([&] { return NoteWindows(session, *program).size() == 2; }));
        *manager = OpenManager();
        ASSERT_TRUE(manager->id) << DescribeWindows(session.WindowsOf(*program));
        ASSERT_TRUE(WaitForFocus(manager->id));
    }

    DesktopSession session;
    Program* program = nullptr;
};

TEST_F(ManagerE2E, TheTrayMenuOpensItAndTheTrayOnlyBringsItForward) {
    ASSERT_TRUE(session.Start());
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    ASSERT_TRUE(session.WaitUntil([&] { return NoteWindows(session, *program).size() == 1; }));
    QRect icon;
    ASSERT_TRUE(session.WaitUntil([&] {
        for (const WindowInfo& w : session.WindowsOf(*program))
            if (w.geometry.size() == QSize(26, 26)) return icon = w.geometry, true;
        return false;
    }));

    // "쪽지 관리하기..." is the second entry of the tray menu.
    ASSERT_TRUE(session.Click(icon.center().x(), icon.center().y(), 3));
    ASSERT_TRUE(session.WaitUntil([&] { return PopupMenus(session, *program).size() == 1; }));
    ASSERT_TRUE(session.KeyPress("Down Down Return"));
    const WindowInfo manager = Settled();
    ASSERT_TRUE(manager.id) << DescribeWindows(session.WindowsOf(*program));
    EXPECT_FALSE(manager.HasState("_NET_WM_STATE_SKIP_TASKBAR"));
    const QImage screen = session.Screenshot();
    screen.save(session.Root() + "/manager.png");
    const QRect g = manager.geometry;
    EXPECT_GT(InkIn(screen, QRect(g.left(), g.top() + 2, 120, 16)), 30);  // 파일 편집 도구
    EXPECT_GT(InkIn(screen, QRect(g.left(), g.top() + 24, g.width(), 20)), 200);  // pictures
    EXPECT_EQ(ListLines(screen, g), 1);

    // Another window takes the focus (a click on the disabled note cannot: it is given
    // from outside); a tray click opens no menu and brings the manager forward.
    const WindowInfo note = NoteWindows(session, *program).front();
    for (int button : {3, 1}) {
        SCOPED_TRACE(button);
        ASSERT_TRUE(session.Click(note.geometry.x() + 100, note.geometry.y() + 100));
        QTest::qWait(700);
        EXPECT_EQ(ActiveWindow(session), manager.id);
        ASSERT_TRUE(session.Xdotool({"windowfocus", QString::number(note.id)}));
        ASSERT_TRUE(session.WaitUntil([&] { return ActiveWindow(session) == note.id; }));
        ASSERT_TRUE(session.Click(icon.center().x(), icon.center().y(), button));
        EXPECT_TRUE(WaitForFocus(manager.id));
        EXPECT_TRUE(PopupMenus(session, *program).empty());
        EXPECT_EQ(NoteWindows(session, *program).size(), 1u);  // shown, not hidden
    }
    ASSERT_TRUE(session.KeyPress("Escape"));
    ASSERT_TRUE(
        session.WaitUntil([&] { return !TitledWindow(session, *program, kManagerTitle).id; }));
    ASSERT_TRUE(session.SendCommand(32779));
    EXPECT_EQ(program->WaitForExit(10000), 0) << program->Stderr().constData();
}

TEST_F(ManagerE2E, TheAlarmDialogOpenedFromItHoldsItAndClickedNotesTakeNoActivation) {
    WindowInfo manager;
    ASSERT_NO_FATAL_FAILURE(OpenOverTwoNotes(&manager));
    const QRect g = manager.geometry;
    ASSERT_TRUE(session.WaitUntil([&] { return ListLines(session.Screenshot(), g) == 2; }));
    const QImage before = session.Screenshot();
    const std::vector<int> lines = ListLineTops(before, g);
    const std::vector<QPoint> buttons = ToolButtons(before, g);
    ASSERT_EQ(buttons.size(), 16u);
    const QPoint alarmButton = buttons[9], discardButton = buttons[13];
    auto listShown = [&](const QImage& screen) { return screen.copy(g.left(), lines[0], 120, 32); };

    // 32859 on the first line's note, which has no alarm: the alarm dialog, the manager's own.
    ASSERT_TRUE(session.Click(alarmButton.x(), alarmButton.y()));
    const WindowInfo dialog = SettledWindow(session, *program, QStringLiteral("알람 설정"));
    ASSERT_TRUE(dialog.id) << DescribeWindows(session.WindowsOf(*program));
    EXPECT_EQ(CardinalProperty(session, dialog.id, "WM_TRANSIENT_FOR", XCB_ATOM_WINDOW, 0),
              manager.id);
    // Centred on the manager's outer rectangle by its inner area's size, placed by its frame.
    const QRect around = FrameGeometry(session, manager), inner = dialog.geometry;
    EXPECT_EQ(FrameGeometry(session, dialog).topLeft(),
              around.topLeft() + QPoint((around.width() - inner.width()) / 2,
                                        (around.height() - inner.height()) / 2));
    ASSERT_TRUE(WaitForFocus(dialog.id));
    QTest::qWait(300);
    const QImage underDialog = session.Screenshot();

    // A click on the manager's second line selects nothing and leaves the dialog above and
    // active; the manager's discard button and the note's own do nothing.
    ASSERT_TRUE(session.Click(g.left() + 60, lines[1] + 8));
    ASSERT_TRUE(session.Click(discardButton.x(), discardButton.y()));
    ASSERT_TRUE(session.Click(784 + 240 - 12, 8));  // the note's discard button
    QTest::qWait(700);
    EXPECT_EQ(ActiveWindow(session), dialog.id);
    const std::vector<WindowInfo> stack = session.WindowsOf(*program);
    auto level = [&](uint32_t id) {
        return std::find_if(stack.begin(), stack.end(),
                            [&](const WindowInfo& w) { return w.id == id; }) -
               stack.begin();
    };
    EXPECT_GT(level(dialog.id), level(manager.id));
    EXPECT_EQ(NoteWindows(session, *program).size(), 2u);
    EXPECT_TRUE(TitledWindows(session, *program, QStringLiteral("솔마루 쪽지")).empty());
    const QImage after = session.Screenshot();
    after.save(session.Root() + "/alarm-dialog-held.png");
    EXPECT_EQ(listShown(after), listShown(underDialog));

    // Escape still reaches the dialog, and the manager takes over again.
    ASSERT_TRUE(session.KeyPress("Escape"));
    ASSERT_TRUE(session.WaitUntil([&] { return !Window(dialog.id).mapped; }));
    ASSERT_TRUE(WaitForFocus(manager.id));

    // A click on a note leaves the manager active: Return goes to its first line's note.
    ASSERT_TRUE(session.Click(900, 100));
    QTest::qWait(700);
    EXPECT_EQ(ActiveWindow(session), manager.id);
    ASSERT_TRUE(session.KeyPress("Return"));
    ASSERT_TRUE(
        session.WaitUntil([&] { return !TitledWindow(session, *program, kManagerTitle).id; }));
    ASSERT_TRUE(session.WaitUntil([&] {
        for (const WindowInfo& w : NoteWindows(session, *program))
            if (w.geometry.top() == 0 && ActiveWindow(session) == w.id) return true;
        return false;
    })) << DescribeWindows(NoteWindows(session, *program));

    StateFileContents desktop;
    ASSERT_NO_FATAL_FAILURE(EndAndRead(&desktop));
    ASSERT_EQ(desktop.notes.size(), 2u);
    EXPECT_EQ(desktop.notes[0].alarmState, 0);
    EXPECT_EQ(desktop.notes[1].folded, 1);  // the second line was never chosen
}

TEST_F(ManagerE2E, ItIsCentredByItsFrameAndKeeps120By120WithIt) {
    ASSERT_TRUE(session.Start());
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    ASSERT_TRUE(session.WaitUntil([&] { return NoteWindows(session, *program).size() == 1; }));
    const WindowInfo manager = OpenManager();
    ASSERT_TRUE(manager.id) << DescribeWindows(session.WindowsOf(*program));

    // Without a position file: the frame's corner where the inner area's size centres it.
    const QRect inner = manager.geometry;
    const QRect outer = FrameGeometry(session, manager);
    ASSERT_TRUE(outer.contains(inner) && outer != inner) << "not framed";
    EXPECT_EQ(outer.topLeft(), QPoint((1024 - inner.width()) / 2, (768 - inner.height()) / 2));

    // As small as it goes, it is 120 x 120 pixels with its frame.
    ASSERT_TRUE(session.Xdotool({"windowsize", QString::number(manager.id), "10", "10"}));
    ASSERT_TRUE(session.WaitUntil([&] {
        return FrameGeometry(session, manager).size() == QSize(120, 120);
    })) << FrameGeometry(session, manager).width()
        << "x" << FrameGeometry(session, manager).height();
    ASSERT_TRUE(session.KeyPress("Escape"));
    ASSERT_TRUE(session.SendCommand(32779));
    EXPECT_EQ(program->WaitForExit(10000), 0) << program->Stderr().constData();
}

TEST_F(ManagerE2E, DownAndEnterGoToTheFoldedNote) {
    WindowInfo manager;
    ASSERT_NO_FATAL_FAILURE(OpenOverTwoNotes(&manager));
    ASSERT_TRUE(
        session.WaitUntil([&] { return ListLines(session.Screenshot(), manager.geometry) == 2; }));

    ASSERT_TRUE(session.KeyPress("Down Return"));
    ASSERT_TRUE(
        session.WaitUntil([&] { return !TitledWindow(session, *program, kManagerTitle).id; }));
    WindowInfo folded;
    ASSERT_TRUE(session.WaitUntil([&] {
        for (const WindowInfo& w : NoteWindows(session, *program))
            if (w.geometry.top() == 300 && w.geometry.size() == QSize(240, 210)) folded = w;
        return folded.id && ActiveWindow(session) == folded.id;
    })) << DescribeWindows(NoteWindows(session, *program));
    session.Screenshot().save(session.Root() + "/went-to-note.png");

    // The place it was closed at is kept, as the window manager framed it.
    const QString ini = session.UserFolder() + "/ZUVEVEVE.INI";
    const int left = GetPrivateProfileString("MEMO WIN POS", "Left", "", 20, ini).toInt();
    const int right = GetPrivateProfileString("MEMO WIN POS", "Right", "", 20, ini).toInt();
    EXPECT_LE(left, manager.geometry.left());
    EXPECT_GE(right, manager.geometry.left() + manager.geometry.width());
    EXPECT_LT(right - left, manager.geometry.width() + 40);

    // Opened again, it comes back where it was.
    const WindowInfo again = OpenManager();
    ASSERT_TRUE(again.id);
    EXPECT_EQ(again.geometry, manager.geometry);
    ASSERT_TRUE(session.KeyPress("Escape"));
    ASSERT_TRUE(session.SendCommand(32779));
    EXPECT_EQ(program->WaitForExit(10000), 0) << program->Stderr().constData();
}

TEST_F(ManagerE2E, ANoteReceivedWhileItIsOpenShowsInTheList) {
    if (geteuid() != 0) GTEST_SKIP() << "network namespaces need root";
    Namespaces net;
    QString ns;
    if (const QString why = net.Add("M", &ns); !why.isEmpty()) {
        ASSERT_FALSE(net.SetUpFailed()) << why.toStdString();
        GTEST_SKIP() << why.toStdString();
    }
    ASSERT_TRUE(session.Start());
    ASSERT_NO_FATAL_FAILURE(StartProgram(net.Exec(ns)));
    ASSERT_TRUE(session.WaitUntil([&] { return NoteWindows(session, *program).size() == 1; }));
    const WindowInfo manager = OpenManager();
    ASSERT_TRUE(manager.id);
    ASSERT_TRUE(
        session.WaitUntil([&] { return ListLines(session.Screenshot(), manager.geometry) == 1; }));

    ASSERT_TRUE(session.WaitUntil([&] {
        return SendNote(ns, ToCp949(QStringLiteral("받은 쪽지"), true), "kim");
    })) << program->Stderr().constData();
    ASSERT_TRUE(session.WaitUntil([&] {
        return ListLines(session.Screenshot(), manager.geometry) == 2;
    })) << program->Stderr().constData();
    session.Screenshot().copy(manager.geometry).save(session.Root() + "/received-list.png");
    EXPECT_EQ(NoteWindows(session, *program).size(), 2u);
    ASSERT_TRUE(session.SendCommand(32779));
    EXPECT_EQ(program->WaitForExit(10000), 0) << program->Stderr().constData();
}

TEST_F(ManagerE2E, ANewNoteMadeInItLeavesTheKeysToItsEditor) {
    WindowInfo manager;
    ASSERT_NO_FATAL_FAILURE(OpenOverTwoNotes(&manager));
    // The first button of the tool bar, below the menu bar: "새 쪽지".
    const QRect g = manager.geometry;
    ASSERT_TRUE(session.Click(g.left() + 14, g.top() + 35));
    ASSERT_TRUE(session.WaitUntil([&] { return NoteWindows(session, *program).size() == 3; }));
    QTest::qWait(500);
    EXPECT_EQ(ActiveWindow(session), manager.id);
    ASSERT_TRUE(session.TypeText("typed"));
    QTest::qWait(300);

    StateFileContents desktop;
    ASSERT_NO_FATAL_FAILURE(EndAndRead(&desktop));
    ASSERT_EQ(desktop.notes.size(), 3u);
    EXPECT_EQ(desktop.notes[2].text, "typed");
}

TEST_F(ManagerE2E, EndingWhileItIsOpenSavesEverything) {
    WindowInfo manager;
    ASSERT_NO_FATAL_FAILURE(OpenOverTwoNotes(&manager));
    // Into the editor (right of the list), typed but not yet committed.
    const QRect g = manager.geometry;
    ASSERT_TRUE(session.Click(g.left() + g.width() * 3 / 4, g.top() + g.height() / 2));
    ASSERT_TRUE(session.KeyPress("ctrl+End"));
    ASSERT_TRUE(session.TypeText(" 더함"));
    QTest::qWait(300);

    StateFileContents desktop;
    ASSERT_NO_FATAL_FAILURE(EndAndRead(&desktop));
    ASSERT_EQ(desktop.notes.size(), 2u);
    EXPECT_EQ(FromCp949(desktop.notes[0].text, true), QStringLiteral("첫 쪽지 더함"));
    EXPECT_EQ(desktop.notes[1].folded, 1);
    EXPECT_NE(GetPrivateProfileString("MEMO WIN POS", "Right", "", 20,
                                      session.UserFolder() + "/ZUVEVEVE.INI"),
              "");
}

TEST_F(ManagerE2E, CtrlFFindsAKoreanWordAndF3TheNextNoteHoldingIt) {
    ASSERT_TRUE(session.Start());
    ASSERT_NO_FATAL_FAILURE(
        WriteState(StoredNotes({QStringLiteral("장보기 목록"), QStringLiteral("내일 회의 준비"),
                                QStringLiteral("회의록 정리")},
                               220)));
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    ASSERT_TRUE(session.WaitUntil([&] { return NoteWindows(session, *program).size() == 3; }));
    const WindowInfo manager = OpenManager();
    ASSERT_TRUE(manager.id) << DescribeWindows(session.WindowsOf(*program));
    const QRect g = manager.geometry;
    ASSERT_TRUE(session.WaitUntil([&] { return ListLines(session.Screenshot(), g) == 3; }));
    const std::vector<int> lines = ListLineTops(session.Screenshot(), g);
    // The line shown selected: its background differs from the other two lines'.
    auto selectedLine = [&] {
        const QImage screen = session.Screenshot();
        QList<QRgb> backgrounds;
        for (int top : lines) backgrounds << screen.pixel(g.left() + 18, top + 1);
        for (int i = 0; i < 3; ++i)
            if (backgrounds.count(backgrounds[i]) == 1) return i;
        return -1;
    };

    // Ctrl+F: the find dialog, the manager's own; a Korean word and Enter.
    ASSERT_TRUE(session.KeyPress("ctrl+f"));
    const WindowInfo find = SettledWindow(session, *program, QStringLiteral("찾기"));
    ASSERT_TRUE(find.id) << DescribeWindows(session.WindowsOf(*program));
    EXPECT_EQ(CardinalProperty(session, find.id, "WM_TRANSIENT_FOR", XCB_ATOM_WINDOW, 0),
              manager.id);
    ASSERT_TRUE(WaitForFocus(find.id));
    ASSERT_TRUE(session.TypeText(QStringLiteral("회의")));
    session.Screenshot().save(session.Root() + "/find-dialog.png");
    ASSERT_TRUE(session.KeyPress("Return"));
    ASSERT_TRUE(session.WaitUntil([&] { return !Window(find.id).mapped; }));
    ASSERT_TRUE(WaitForFocus(manager.id));
    EXPECT_TRUE(session.WaitUntil([&] { return selectedLine() == 1; })) << selectedLine();
    session.Screenshot().save(session.Root() + "/found.png");
    // The match is selected in the editor, which has the keys: typing replaces it.
    ASSERT_TRUE(session.TypeText(QStringLiteral("X")));

    // F3: the next note holding it.
    ASSERT_TRUE(session.KeyPress("F3"));
    EXPECT_TRUE(session.WaitUntil([&] { return selectedLine() == 2; })) << selectedLine();
    ASSERT_TRUE(session.TypeText(QStringLiteral("Y")));

    // A word no note holds: the box says so, and the manager takes the keys again.
    ASSERT_TRUE(session.KeyPress("ctrl+f"));
    const WindowInfo again = SettledWindow(session, *program, QStringLiteral("찾기"));
    ASSERT_TRUE(again.id);
    ASSERT_TRUE(WaitForFocus(again.id));
    ASSERT_TRUE(session.TypeText(QStringLiteral("없는 말")));
    ASSERT_TRUE(session.KeyPress("Return"));
    const WindowInfo box = SettledWindow(session, *program, QStringLiteral("솔마루 쪽지"));
    ASSERT_TRUE(box.id) << DescribeWindows(session.WindowsOf(*program));
    ASSERT_TRUE(WaitForFocus(box.id));
    session.Screenshot().save(session.Root() + "/nothing-found.png");
    ASSERT_TRUE(session.KeyPress("Return"));
    ASSERT_TRUE(session.WaitUntil([&] { return !Window(box.id).mapped; }));
    ASSERT_TRUE(WaitForFocus(manager.id));
    EXPECT_EQ(selectedLine(), 2);

    StateFileContents desktop;
    ASSERT_NO_FATAL_FAILURE(EndAndRead(&desktop));
    ASSERT_EQ(desktop.notes.size(), 3u);
    EXPECT_EQ(FromCp949(desktop.notes[0].text, true), QStringLiteral("장보기 목록"));
    EXPECT_EQ(FromCp949(desktop.notes[1].text, true), QStringLiteral("내일 X 준비"));
    EXPECT_EQ(FromCp949(desktop.notes[2].text, true), QStringLiteral("Y록 정리"));
}

}  // namespace
