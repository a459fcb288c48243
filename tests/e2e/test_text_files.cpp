// SPDX-License-Identifier: GPL-3.0-or-later
// The note menu's "쪽지 저장하기..." and "쪽지 불러오기..." in the real program: the file
// chooser, driven by keys, writes and reads files that hold the note's bytes.

#include <gtest/gtest.h>

#include <QFile>

#include "DesktopSession.h"
#include "ProgramWindows.h"
#include "note/StateFile.h"
#include "platform/Cp949.h"

namespace {

using e2e::DesktopSession;
using e2e::Program;
using e2e::WindowInfo;

constexpr int kSaveText = 4;  // presses of Down that reach the entry in the note menu
constexpr int kLoadText = 6;

std::string Read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : "<missing>";
}

class TextFilesE2E : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(session.Start());
        program = &session.StartProgram();
        ASSERT_TRUE(session.WaitForCommandSocket(20000)) << program->Stderr().constData();
        ASSERT_TRUE(
            session.WaitUntil([&] { return e2e::NoteWindows(session, *program).size() == 1; }));
        note = e2e::NoteWindows(session, *program).front();
    }
    // Chooses the menu entry, then types the file's name into the chooser that opens
    // with the title and confirms it.
    testing::AssertionResult ChooseFile(int entry, const QString& title, const QString& path) {
        if (auto chosen = e2e::ChooseFromNoteMenu(session, *program, note, entry); !chosen)
            return chosen;
        const WindowInfo chooser = e2e::SettledWindow(session, *program, title);
        if (!chooser.id)
            return testing::AssertionFailure()
                   << "no chooser " << e2e::DescribeWindows(session.WindowsOf(*program));
        if (!e2e::WaitForFocus(session, chooser.id))
            return testing::AssertionFailure() << "the chooser has no focus";
        if (auto typed = session.TypeText(path); !typed) return typed;
        // The first Enter may only close the name completion's list.
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (auto pressed = session.KeyPress("Return"); !pressed) return pressed;
            if (session.WaitUntil([&] { return !e2e::TitledWindow(session, *program, title).id; },
                                  3000))
                return testing::AssertionSuccess();
        }
        return testing::AssertionFailure() << "the chooser stays open";
    }

    DesktopSession session;
    Program* program = nullptr;
    WindowInfo note;
};

TEST_F(TextFilesE2E, SavingAndLoadingThroughTheChooserKeepTheNotesBytes) {
    ASSERT_TRUE(e2e::TypeIntoNote(session, note, {QStringLiteral("장보기 목록"), "milk\tbread"}));
    const std::string text = ToCp949(QStringLiteral("장보기 목록")) + "\r\nmilk\tbread";

    // Typed without extension: the chooser adds ".txt".
    const QString saved = session.Home() + "/list";
    ASSERT_TRUE(ChooseFile(kSaveText, QStringLiteral("저장하기"), saved));
    ASSERT_TRUE(session.WaitUntil([&] { return Read(saved + ".txt") == text; }))
        << Read(saved + ".txt");

    ASSERT_TRUE(ChooseFile(kLoadText, QStringLiteral("불러오기"), saved + ".txt"));
    // The desktop as the program saves it on exit holds the note with its text twice.
    ASSERT_TRUE(session.SendCommand(32779));
    ASSERT_EQ(program->WaitForExit(20000), 0) << program->Stderr().constData();
    QFile state(session.UserFolder() + "/duduzoz.dsk");
    ASSERT_TRUE(state.open(QIODevice::ReadOnly));
    const StateFileContents desktop = ParseStateFile(state.readAll().toStdString());
    ASSERT_EQ(desktop.status, StateFileContents::Complete);
    ASSERT_EQ(desktop.notes.size(), 1u);
    EXPECT_EQ(desktop.notes.front().text, text + text);
}

}  // namespace
