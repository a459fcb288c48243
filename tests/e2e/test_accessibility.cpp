// SPDX-License-Identifier: GPL-3.0-or-later
// The real program as a screen reader reads it over the desktop's accessibility bus: each
// note's tree with its names, roles and actions, its menu from the keyboard, the manager's
// list, and the alarm spot's notice when a note starts ringing.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <ctime>

#include "AtSpiReader.h"
#include "ProgramWindows.h"
#include "note/StateFile.h"
#include "platform/Cp949.h"
#include "settings/NoteSettings.h"

namespace {

using e2e::AtSpiObject;
using e2e::AtSpiReader;
using e2e::AtSpiState;
using e2e::DesktopSession;
using e2e::Program;

const QString kPress = QStringLiteral("Press");

NoteRecord Note(int left, int top, const std::string& cp949Text) {
    NoteSettings defaults;
    defaults.SetDefaults(96, "user");
    NoteRecord note;
    note.rect = RECT{left, top, left + 240, top + 210};
    note.textColor = defaults.textColor;
    note.font = defaults.defaultFont;
    note.text = cp949Text;
    return note;
}

class AccessibilityE2E : public ::testing::Test {
protected:
    // A desktop with the accessibility bus, a reader listening on it, and the program over
    // these notes, read through the bus as a screen reader reads it.
    void SetUp() override {
        if (!QFileInfo::exists("/usr/libexec/at-spi-bus-launcher"))
            GTEST_SKIP() << "no accessibility bus on this machine (at-spi2-core)";
    }
    void StartOver(const std::vector<NoteRecord>& notes) {
        ASSERT_TRUE(session.Start({.accessibilityBus = true}));
        ASSERT_TRUE(reader.Connect(session.AccessibilityBusAddress()));
        ASSERT_TRUE(QDir().mkpath(session.UserFolder()));
        QFile file(session.UserFolder() + "/duduzoz.dsk");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        const std::string bytes = SerializeStateFile(0, 0, notes);
        file.write(bytes.data(), static_cast<qint64>(bytes.size()));
        file.close();
        QProcessEnvironment env;
        env.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
        env.insert("TZ", "Asia/Seoul");
        program = &session.StartProgram({}, env);
        ASSERT_TRUE(session.WaitForCommandSocket(20000)) << program->Stderr().constData();
        app = reader.WaitForApplication(program->Pid(), 20000);
        ASSERT_FALSE(app.IsNull()) << "the program never joined the accessibility bus";
    }
    // The top-level object of the program with that name and role, once it is there.
    AtSpiObject TopLevel(const QString& name, const QString& role = "frame") {
        AtSpiObject found;
        session.WaitUntil([&] { return !(found = reader.ChildNamed(app, name, role)).IsNull(); });
        return found;
    }
    AtSpiObject Named(const AtSpiObject& root, const QString& name) {
        return reader.Find(root, [&](const AtSpiObject& o) { return reader.Name(o) == name; });
    }
    AtSpiObject Button(const AtSpiObject& root, const QString& name) {
        return reader.Find(root, [&](const AtSpiObject& o) {
            return reader.RoleName(o) == "push button" && reader.Name(o) == name;
        });
    }
    // The program's top-level object that shows text, a null object when none does.
    AtSpiObject Holding(const QString& text) {
        for (const AtSpiObject& top : reader.Children(app))
            if (!Named(top, text).IsNull()) return top;
        return {};
    }

    DesktopSession session;
    AtSpiReader reader;
    Program* program = nullptr;
    AtSpiObject app;
};

TEST_F(AccessibilityE2E, ANotesTreeItsActionsItsKeyboardMenuAndTheManagersList) {
    // The second note's title carries control characters and its text fills the 65,535
    // bytes a note holds: it is read as the cleaned first 79 bytes.
    const std::string hostile = std::string("\x01\x1b[31m") +
                                ToCp949(QStringLiteral("위험"), true) + "\x07" +
                                std::string(65535 - 11, 'A');
    const QString hostileName = QStringLiteral("[31m위험") + QString(68, u'A');
    ASSERT_NO_FATAL_FAILURE(
        StartOver({Note(100, 100, ToCp949(QStringLiteral("장보기\r\n우유"), true)),
                   Note(500, 100, hostile)}));

    const AtSpiObject note = TopLevel("장보기");
    ASSERT_FALSE(note.IsNull()) << "no frame named 장보기";
    EXPECT_FALSE(TopLevel(hostileName).IsNull()) << "no frame named by the cleaned, cut title";

    // Its parts, as buttons, then its text area.
    QStringList tree;
    for (const AtSpiObject& child : reader.Children(note))
        tree << reader.RoleName(child) + ": " + reader.Name(child);
    EXPECT_EQ(tree,
              (QStringList{"push button: 쪽지 메뉴", "push button: 쪽지 접기", "push button: 알람",
                           "push button: 새 쪽지", "push button: 쪽지 버리기", "text: 쪽지 내용"}));
    const AtSpiObject alarm = reader.ChildNamed(note, "알람", "push button");
    EXPECT_FALSE(reader.HasState(alarm, AtSpiState::Checked));

    // Shift+F10 in the text opens the note's menu; Down, Enter chooses "모두선택".
    const std::vector<e2e::WindowInfo> windows = e2e::NoteWindows(session, *program);
    ASSERT_EQ(windows.size(), 2u) << e2e::DescribeWindows(windows);
    const e2e::WindowInfo first =
        windows[0].geometry.x() < windows[1].geometry.x() ? windows[0] : windows[1];
    ASSERT_TRUE(session.Click(first.geometry.center().x(), first.geometry.center().y()));
    ASSERT_TRUE(e2e::WaitForFocus(session, first.id));
    ASSERT_TRUE(session.KeyPress("shift+F10"));
    ASSERT_TRUE(session.WaitUntil([&] { return !e2e::PopupMenus(session, *program).empty(); }))
        << "Shift+F10 opened no menu";
    ASSERT_TRUE(session.KeyPress("Down"));
    ASSERT_TRUE(session.KeyPress("Return"));
    const AtSpiObject text = reader.ChildNamed(note, "쪽지 내용", "text");
    const int length = static_cast<int>(reader.Text(text).size());
    EXPECT_EQ(length, 6);
    EXPECT_TRUE(session.WaitUntil([&] {
        return reader.Selection(text) == std::pair{0, length};
    })) << "selected: "
        << reader.Selection(text).first << ", " << reader.Selection(text).second;
    EXPECT_TRUE(session.WaitUntil([&] { return e2e::PopupMenus(session, *program).empty(); }));

    // The menu's "이동" (the one before last) moves the note with the arrow keys.
    const QRect before = session.Window(first.id).geometry;
    ASSERT_TRUE(session.KeyPress("shift+F10"));
    ASSERT_TRUE(session.WaitUntil([&] { return !e2e::PopupMenus(session, *program).empty(); }));
    ASSERT_TRUE(session.KeyPress("Up"));
    ASSERT_TRUE(session.KeyPress("Up"));
    ASSERT_TRUE(session.KeyPress("Return"));
    ASSERT_TRUE(session.WaitUntil([&] { return e2e::PopupMenus(session, *program).empty(); }));
    for (const char* key : {"Right", "Right", "Down", "Return"}) ASSERT_TRUE(session.KeyPress(key));
    EXPECT_TRUE(session.WaitUntil([&] {
        return session.Window(first.id).geometry == before.translated(16, 8);
    })) << "at "
        << session.Window(first.id).geometry.x() << ", " << session.Window(first.id).geometry.y();
    EXPECT_EQ(reader.Text(text), "장보기\n우유");  // the keys moved, they typed nothing

    // The fold action folds the note: its tab is named so.
    ASSERT_TRUE(reader.DoAction(reader.ChildNamed(note, "쪽지 접기", "push button"), kPress));
    EXPECT_TRUE(session.WaitUntil([&] { return reader.Name(note) == "장보기 (접힘)"; }))
        << "named " << reader.Name(note).toStdString();
    EXPECT_TRUE(session.WaitUntil([&] { return session.Window(first.id).geometry.height() < 50; }));

    // The discard action of the note with text asks the question; No keeps the note.
    const QString question = QStringLiteral("쪽지에 내용이 있습니다. 쪽지를 정말 버릴까요?");
    const AtSpiObject other = TopLevel(hostileName);
    ASSERT_TRUE(reader.DoAction(reader.ChildNamed(other, "쪽지 버리기", "push button"), kPress));
    AtSpiObject asking;
    session.WaitUntil([&] { return !(asking = Holding(question)).IsNull(); });
    ASSERT_FALSE(asking.IsNull()) << "the discard action asked nothing";
    ASSERT_TRUE(reader.DoAction(Button(asking, "아니요(N)"), kPress));
    EXPECT_TRUE(session.WaitUntil([&] { return Holding(question).IsNull(); }));
    EXPECT_FALSE(reader.ChildNamed(app, hostileName, "frame").IsNull());

    // The manager's list holds every note's title.
    ASSERT_TRUE(session.SendCommand(32867));
    const AtSpiObject manager = TopLevel("쪽지 관리하기", "dialog");
    ASSERT_FALSE(manager.IsNull());
    const AtSpiObject list = Named(manager, "쪽지 목록");
    ASSERT_FALSE(list.IsNull());
    QStringList lines;
    session.WaitUntil([&] {
        lines.clear();
        for (const AtSpiObject& line : reader.Children(list)) lines << reader.Name(line);
        return lines.size() == 2;
    });
    EXPECT_EQ(lines, (QStringList{"장보기 (접힘)", hostileName}));
    // Its tool bar's picture buttons are read by their tips.
    EXPECT_TRUE(reader
                    .Find(manager,
                          [&](const AtSpiObject& o) {
                              return reader.RoleName(o) == "push button" &&
                                     reader.Name(o).isEmpty();
                          })
                    .IsNull());
    EXPECT_FALSE(Button(manager, "쪽지로 가기").IsNull());
}

TEST_F(AccessibilityE2E, ANoteThatStartsRingingSaysSoThroughItsAlarmSpot) {
    NoteRecord note = Note(100, 100, "meeting");
    note.alarmState = 1;
    // Late enough for the program to have joined the bus first.
    note.alarmTime = static_cast<std::int32_t>(std::time(nullptr) + 10);
    ASSERT_NO_FATAL_FAILURE(StartOver({note}));
    const AtSpiObject frame = TopLevel("meeting");
    ASSERT_FALSE(frame.IsNull());
    const AtSpiObject alarm = reader.ChildNamed(frame, "알람", "push button");
    ASSERT_FALSE(alarm.IsNull());
    EXPECT_TRUE(reader.HasState(alarm, AtSpiState::Checked));
    // Its description is the alarm's time until it rings.
    EXPECT_TRUE(reader.Description(alarm).contains(':')) << reader.Description(alarm).toStdString();

    // When the alarm comes, the notice says so; once it is closed the note rings, and its
    // alarm spot tells of it.
    const QString ringing = QStringLiteral("알람이 울리고 있습니다.");
    AtSpiObject notice;
    ASSERT_TRUE(session.WaitUntil([&] { return !(notice = Holding(ringing)).IsNull(); }, 60000));
    ASSERT_TRUE(reader.DoAction(Button(notice, "확인"), kPress));
    const auto rang = [&] {
        for (const e2e::AtSpiStateChange& change : reader.StateChanges())
            if (change.service == alarm.service && change.path == alarm.path &&
                change.state == "checked" && change.value == 1)
                return true;
        return false;
    };
    EXPECT_TRUE(session.WaitUntil(rang)) << "the alarm spot sent no state change";
    EXPECT_TRUE(reader.HasState(alarm, AtSpiState::Checked));
    EXPECT_EQ(reader.Description(alarm), ringing);
}

}  // namespace
