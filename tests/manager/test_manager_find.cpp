// SPDX-License-Identifier: GPL-3.0-or-later
// "찾기" and "다음 찾기" of the note manager over a main frame's notes: the dialog, the
// keys, the line and the match they select, and notes that change meanwhile.

#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <optional>

#include "ManagerFixture.h"
#include "common/WhenShown.h"
#include "manager/FindDlg.h"
#include "res/Strings.h"

namespace {

using dialogtest::WhenShown;
using managertest::ManagerFixture;

class ManagerFind : public ManagerFixture {
protected:
    // The manager, active, over notes with these texts, the first line selected.
    CNoteManagerDlg& OpenOver(const QStringList& texts) {
        for (const QString& text : texts) NewNote(text);
        CNoteManagerDlg& d = Open();
        d.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&d));
        return d;
    }
    // The next find dialog: what it shows is noted, then typed replaces the selected part
    // of its line and Enter is pressed; without typed, Escape.
    void AnswerFind(std::optional<QString> typed) {
        WhenShown<CFindDlg>([this, typed](CFindDlg* find) {
            ++findsShown;
            shownLine = find->Line()->text();
            shownSelected = find->Line()->selectedText();
            if (!typed) {
                QTest::keyClick(find->Line(), Qt::Key_Escape);
                return;
            }
            find->Line()->insert(*typed);  // as typed: in place of the selection
            QTest::keyClick(find->Line(), Qt::Key_Return);
        });
    }
    // The line selected, the editor's text and its selection: "line 1: 회의@0".
    static QString Found(CNoteManagerDlg& d) {
        const QTextCursor cursor = d.editor->textCursor();
        return QStringLiteral("line %1: %2@%3")
            .arg(d.list->CurSel())
            .arg(cursor.selectedText())
            .arg(cursor.selectionStart());
    }
    int NothingFoundBoxes() const {
        int boxes = 0;
        for (const auto& asked : modal.messages())
            if (asked.text == "찾는 내용이 없습니다." && asked.type == (MB_OK | MB_ICONINFORMATION))
                ++boxes;
        return boxes;
    }

    int findsShown = 0;
    QString shownLine;
    QString shownSelected;
};

TEST_F(ManagerFind, FindsFromTheLineAfterTheSelectedOneAndSelectsTheMatch) {
    CNoteManagerDlg& d =
        OpenOver({"장보기", "회의 준비", "가나다\n내일 MEETING 회의", "Meeting 끝"});

    AnswerFind("회의");
    Command(ID_FIND);
    EXPECT_EQ(findsShown, 1);
    EXPECT_EQ(shownLine, "");
    EXPECT_EQ(Found(d), "line 1: 회의@0");
    EXPECT_EQ(d.SelectedNote(), frame->allNotes.at(1));
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    EXPECT_TRUE(d.editor->hasFocus());  // typing goes on at the match

    // Again: the next note holding it; a line break counts one character.
    Command(ID_FIND_NEXT);
    EXPECT_EQ(Found(d), "line 2: 회의@15");
    Command(ID_FIND_NEXT);  // round the end of the list, back to the first holding it
    EXPECT_EQ(Found(d), "line 1: 회의@0");

    // The last text comes back selected; typing replaces it. Latin letters of either case.
    AnswerFind("meeting");
    Command(ID_FIND);
    EXPECT_EQ(shownLine, "회의");
    EXPECT_EQ(shownSelected, "회의");
    EXPECT_EQ(Found(d), "line 2: MEETING@7");
    Command(ID_FIND_NEXT);
    EXPECT_EQ(Found(d), "line 3: Meeting@0");

    // Nothing holds it: the box says so and the selection stays.
    EXPECT_EQ(NothingFoundBoxes(), 0);
    AnswerFind("없는 말");
    Command(ID_FIND);
    EXPECT_EQ(NothingFoundBoxes(), 1);
    EXPECT_EQ(d.list->CurSel(), 3);
    Command(ID_FIND_NEXT);
    EXPECT_EQ(NothingFoundBoxes(), 2);
    EXPECT_EQ(findsShown, 3);
    EXPECT_EQ(modal.messages().size(), 2);
}

TEST_F(ManagerFind, TheDialogAsksForOneLineAndCancelChangesNothing) {
    CNoteManagerDlg& d = OpenOver({"하나", "둘"});
    bool looked = false;
    WhenShown<CFindDlg>([&](CFindDlg* find) {
        looked = true;
        EXPECT_EQ(find->windowTitle(), "찾기");
        EXPECT_EQ(find->findChildren<QLabel*>().value(0)->text(), "찾을 내용 :");
        auto* ok = find->Item<QPushButton>(IDOK);
        EXPECT_EQ(ok->text(), "찾기");
        EXPECT_EQ(find->Item<QPushButton>(IDCANCEL)->text(), "취소");
        EXPECT_TRUE(find->Line()->hasFocus());
        EXPECT_FALSE(ok->isEnabled());  // nothing to look for yet
        QTest::keyClick(find->Line(), Qt::Key_Return);
        EXPECT_TRUE(find->isVisible());

        // Of what is pasted only the first line goes in, where the cursor is.
        find->Line()->insert("앞뒤");
        find->Line()->setCursorPosition(1);
        QGuiApplication::clipboard()->setText("회의\r\n자료");
        find->Line()->paste();
        EXPECT_EQ(find->Line()->text(), "앞회의뒤");
        EXPECT_EQ(find->Line()->cursorPosition(), 3);
        EXPECT_TRUE(ok->isEnabled());
        // At most as many characters as the line takes.
        find->Line()->selectAll();
        QGuiApplication::clipboard()->setText(QString(CFindDlg::kMaxFindLength + 40, u'가'));
        find->Line()->paste();
        EXPECT_EQ(find->Line()->text().size(), CFindDlg::kMaxFindLength);
        QGuiApplication::clipboard()->clear();
        QTest::keyClick(find->Line(), Qt::Key_Escape);
    });
    // "다음 찾기" before anything was looked for asks first.
    Command(ID_FIND_NEXT);
    EXPECT_TRUE(looked);
    EXPECT_EQ(d.list->CurSel(), 0);
    EXPECT_TRUE(modal.messages().isEmpty());

    // Still nothing to repeat: it asks again.
    AnswerFind(std::nullopt);
    Command(ID_FIND_NEXT);
    EXPECT_EQ(findsShown, 1);
    EXPECT_EQ(shownLine, "");
}

TEST_F(ManagerFind, CtrlFAndF3AreTheManagersKeys) {
    CNoteManagerDlg& d = OpenOver({"one", "two 둘", "three 둘"});
    AnswerFind("둘");
    QTest::keyClick(d.list, Qt::Key_F, Qt::ControlModifier);
    QApplication::processEvents();  // the key's command comes once the key is handled
    EXPECT_EQ(findsShown, 1);
    EXPECT_EQ(Found(d), "line 1: 둘@4");
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    QTest::keyClick(d.editor, Qt::Key_F3);
    QApplication::processEvents();
    EXPECT_EQ(Found(d), "line 2: 둘@6");

    // The menu shows the keys beside the commands.
    QMenu* edit = d.MenuBar()->actions().at(1)->menu();
    EXPECT_EQ(FindMenuAction(edit, ID_FIND)->text(), "찾기...\tCtrl+F");
    EXPECT_EQ(FindMenuAction(edit, ID_FIND_NEXT)->text(), "다음 찾기\tF3");
    EXPECT_FALSE(d.IsMenuItemGreyed(ID_FIND));
    EXPECT_FALSE(d.IsMenuItemGreyed(ID_FIND_NEXT));
}

TEST_F(ManagerFind, NotesAreSearchedAsTheyAreNow) {
    CNoteManagerDlg& d = OpenOver({"우유 사기", "장보기"});
    AnswerFind("우유");
    Command(ID_FIND);
    EXPECT_EQ(Found(d), "line 0: 우유@0");

    // Changed in its own window since.
    frame->allNotes.at(1)->Edit()->setPlainText("장보기: 우유");
    Command(ID_FIND_NEXT);
    EXPECT_EQ(Found(d), "line 1: 우유@5");

    // Typed in the editor and not yet stored: the search sees it, and the note gets it.
    d.editor->setPlainText("빵과 우유");
    d.editor->document()->setModified(true);
    frame->allNotes.at(0)->Edit()->setPlainText("사기");
    Command(ID_FIND_NEXT);
    EXPECT_EQ(Found(d), "line 1: 우유@3");
    EXPECT_EQ(TextOf(frame->allNotes.at(1)), "빵과 우유");

    // Notes that come and go while the dialog is open: the list follows before the search.
    CNote* gone = frame->allNotes.at(1);
    WhenShown<CFindDlg>([&](CFindDlg* find) {
        gone->DestroyNote();
        NewNote("받은 쪽지: 우유");
        QTest::keyClick(find->Line(), Qt::Key_Return);
    });
    Command(ID_FIND);
    ASSERT_EQ(d.list->count(), 2);
    EXPECT_EQ(d.SelectedNote(), frame->allNotes.at(1));
    EXPECT_EQ(Found(d), "line 1: 우유@7");
}

TEST_F(ManagerFind, TheLastTextIsKeptFromOneOpeningToTheNext) {
    NewNote("첫째");
    NewNote("둘째 할 일");
    NewNote("셋째 할 일");
    RunManager([this](CNoteManagerDlg& d) {
        AnswerFind("할 일");
        d.OnCommand(ID_FIND);
        d.EndDialog(IDCANCEL);
    });
    RunManager([this](CNoteManagerDlg& d) {
        EXPECT_EQ(d.list->CurSel(), 1);  // the line found, selected when it was closed
        d.OnCommand(ID_FIND_NEXT);
        EXPECT_EQ(Found(d), "line 2: 할 일@3");
        d.EndDialog(IDCANCEL);
    });
    EXPECT_EQ(findsShown, 1);
}

TEST_F(ManagerFind, LongNotesLongSearchTextsAndControlCharacters) {
    // A note as long as a note can be: 32,767 double-byte syllables and one letter make
    // 65,535 bytes; the match at its end is selected by characters, not bytes.
    const QString full = QString(32767, u'가') + "a";
    CNoteManagerDlg& d = OpenOver({"짧은 쪽지", full});
    ASSERT_EQ(frame->allNotes.at(1)->Edit()->Cp949Bytes(), 65535u);
    const QString longest = QString(CFindDlg::kMaxFindLength - 1, u'가') + "A";
    WhenShown<CFindDlg>([&](CFindDlg* find) {
        find->Line()->setText(longest + "넘침");
        QTest::keyClick(find->Line(), Qt::Key_Return);
    });
    Command(ID_FIND);
    const QTextCursor cursor = d.editor->textCursor();
    EXPECT_EQ(d.list->CurSel(), 1);
    EXPECT_EQ(cursor.selectionStart(), 32767 - (CFindDlg::kMaxFindLength - 1));
    EXPECT_EQ(cursor.selectionEnd(), 32768);

    // Control characters are looked for as they are.
    frame->allNotes.at(0)->Edit()->setPlainText("탭\t\x01\x1b끝");
    for (const QString& text : {QString("\t\x01\x1b"), QString("\x02"), QString("\x7f")}) {
        WhenShown<CFindDlg>([&](CFindDlg* find) {
            find->Line()->setText(text);
            QTest::keyClick(find->Line(), Qt::Key_Return);
        });
        Command(ID_FIND);
    }
    EXPECT_EQ(NothingFoundBoxes(), 2);
    EXPECT_EQ(d.list->CurSel(), 0);
    EXPECT_EQ(d.editor->textCursor().selectionStart(), 1);
    EXPECT_EQ(d.editor->textCursor().selectionEnd(), 4);
}

TEST_F(ManagerFind, WithNoNotesNothingIsFound) {
    CNoteManagerDlg& d = OpenOver({});
    AnswerFind("아무것");
    Command(ID_FIND);
    EXPECT_EQ(NothingFoundBoxes(), 1);
    EXPECT_EQ(d.list->CurSel(), -1);
}

}  // namespace
