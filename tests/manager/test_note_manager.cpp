// SPDX-License-Identifier: GPL-3.0-or-later
// The note manager over a main frame's notes: its list, editor, commands, greying and
// tool bar, and how it follows the notes while it is open.

#include <QClipboard>
#include <QInputMethodEvent>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QWindow>

#include "ManagerFixture.h"
#include "common/AccessibleNames.h"
#include "common/WhenShown.h"
#include "note/StateFile.h"
#include "res/Strings.h"
#include "settings/NoteDialog.h"
#include "settings/SettingsDlg.h"

namespace {

using managertest::ManagerFixture;
using Manager = ManagerFixture;

// The commands of the greying table and of the tool bar.
const std::vector<unsigned> kMenuIds = {ID_PASTE,
                                        ID_CUT,
                                        ID_COPY,
                                        ID_FOLD,
                                        ID_UNFOLD,
                                        ID_DISCARD,
                                        ID_NETWORK_SEND,
                                        ID_MANAGER_SAVE,
                                        ID_PRINT,
                                        ID_GOTO_NOTE,
                                        ID_SELECT_ALL,
                                        ID_FONT,
                                        ID_SET_ALARM_MANAGER,
                                        ID_CLEAR_ALARM,
                                        ID_UNFOLD_ALL,
                                        ID_FOLD_ALL,
                                        ID_MANAGER_NEW};
const std::vector<unsigned> kToolIds = {ID_CUT,       ID_COPY,    ID_PASTE,        ID_FOLD,
                                        ID_UNFOLD,    ID_DISCARD, ID_NETWORK_SEND, ID_MANAGER_SAVE,
                                        ID_PRINT,     ID_FONT,    ID_GOTO_NOTE,    ID_TOGGLE_ALARM,
                                        ID_MOVE_DOWN, ID_MOVE_UP, ID_MANAGER_NEW,  ID_MANAGER_LOAD};

// "id" for each command greyed in the menus (or enabled on the tool bar), in table order.
QString Greyed(CNoteManagerDlg& d) {
    QStringList ids;
    for (unsigned id : kMenuIds)
        if (d.IsMenuItemGreyed(id)) ids << QString::number(id);
    return ids.join(' ');
}
QString ToolsEnabled(CNoteManagerDlg& d) {
    d.UpdateToolBar();
    QStringList ids;
    for (unsigned id : kToolIds)
        if (d.toolBar->ButtonFor(id)->isEnabled()) ids << QString::number(id);
    return ids.join(' ');
}

TEST_F(Manager, OpensWithItsBarsListAndEditorLaidOut) {
    NewNote("첫 쪽지");
    CNoteManagerDlg& d = Open();
    EXPECT_EQ(d.windowTitle(), "쪽지 관리하기");
    EXPECT_FALSE(d.windowIcon().isNull());
    QStringList menus;
    for (QAction* a : d.MenuBar()->actions()) menus << a->text();
    EXPECT_EQ(menus, (QStringList{"파일", "편집", "도구"}));
    QList<unsigned> buttons;
    for (QAction* a : d.toolBar->actions())
        if (!a->isSeparator()) buttons << a->data().toUInt();
    EXPECT_EQ(buttons.size(), 16);
    EXPECT_EQ(d.toolBar->ButtonFor(ID_TOGGLE_ALARM)->toolTip(), "알람 설정/해제");
    EXPECT_EQ(d.toolBar->ButtonFor(ID_GOTO_NOTE)->toolTip(), "쪽지로 가기");

    // Below the menu bar, the list takes 35 % at y = 41, the editor the rest.
    const int menu = d.MenuBar()->height();
    const ManagerLayoutRects want = ManagerLayout(d.width(), d.height() - menu);
    EXPECT_EQ(d.list->geometry(), want.list.translated(0, menu));
    EXPECT_EQ(d.editor->geometry(), want.editor.translated(0, menu));
    d.resize(500, 300);
    EXPECT_EQ(d.list->geometry(), ManagerLayout(500, 300 - menu).list.translated(0, menu));
    // 120 x 120 with the frame (2 pixels about the window on this platform).
    ASSERT_FALSE(d.windowHandle()->frameMargins().isNull());
    EXPECT_EQ(d.minimumSize().grownBy(d.windowHandle()->frameMargins()), QSize(120, 120));

    // The editor has its own font, not the note's.
    EXPECT_EQ(d.editor->font().pixelSize(), 12);
    EXPECT_EQ(d.list->CurSel(), 0);
    EXPECT_EQ(d.editor->toPlainText(), "첫 쪽지");
}

TEST_F(Manager, GreyingAndToolBarFollowTheSelectedNote) {
    QGuiApplication::clipboard()->clear();
    {
        SCOPED_TRACE("no notes");
        CNoteManagerDlg& d = Open();
        EXPECT_EQ(Greyed(d),
                  "32795 32788 32789 32799 32863 32864 32796 32862 32819 1 32847 32786 1082 "
                  "32851 32798 32803");
        EXPECT_EQ(ToolsEnabled(d), "32860 32861");
        EXPECT_TRUE(d.editor->isReadOnly());
        // Paste follows the clipboard alone, with nothing in the list.
        QGuiApplication::clipboard()->setText("붙일 것");
        EXPECT_EQ(Greyed(d),
                  "32788 32789 32799 32863 32864 32796 32862 32819 1 32847 32786 1082 32851 "
                  "32798 32803");
        EXPECT_EQ(ToolsEnabled(d), "32795 32860 32861");
        QGuiApplication::clipboard()->clear();
    }
    CNote* open = NewNote("열린 쪽지");
    {
        SCOPED_TRACE("one open note");
        CNoteManagerDlg& d = Open();
        EXPECT_EQ(Greyed(d), "32795 32788 32789 32863 32851 32798");
        EXPECT_EQ(ToolsEnabled(d), "32799 32864 32796 32862 32819 32786 1 32859 32860 32861");
        // A selection in the editor, text on the clipboard.
        d.editor->selectAll();
        QGuiApplication::clipboard()->setText("붙일 것");
        EXPECT_EQ(Greyed(d), "32863 32851 32798");
        EXPECT_EQ(ToolsEnabled(d),
                  "32788 32789 32795 32799 32864 32796 32862 32819 32786 1 32859 32860 32861");
    }
    open->Fold();
    {
        SCOPED_TRACE("one folded note");
        CNoteManagerDlg& d = Open();
        EXPECT_EQ(Greyed(d), "32788 32789 32799 32851 32803");
        EXPECT_EQ(ToolsEnabled(d), "32795 32863 32864 32796 32862 32819 32786 1 32859 32860 32861");
    }
    open->Unfold();
    open->alarmTime = 2000000000;
    open->SetAlarmState(AlarmSet);
    frame->alarms.AddAlarmNote(open);
    {
        SCOPED_TRACE("a note with an alarm");
        CNoteManagerDlg& d = Open();
        EXPECT_EQ(Greyed(d), "32788 32789 32863 1082 32798");
    }
    QGuiApplication::clipboard()->clear();
}

TEST_F(Manager, CommandsNobodyCarriesOutAreGreyedNotSilent) {
    NewNote("x");
    CNoteManagerDlg& d = Open();
    // A command with no handler anywhere; new note always has one.
    constexpr unsigned kNobodys = 31999;
    EXPECT_TRUE(d.IsMenuItemGreyed(kNobodys));
    EXPECT_FALSE(d.IsMenuItemGreyed(ID_MANAGER_CLOSE));
    EXPECT_FALSE(d.IsMenuItemGreyed(ID_LOAD_BUNDLE));    // carried out by the main frame
    EXPECT_FALSE(d.IsMenuItemGreyed(ID_PRINTER_SETUP));  // by the main frame's printer
    d.UpdateToolBar();
    EXPECT_TRUE(d.toolBar->ButtonFor(ID_PRINT)->isEnabled());  // by the selected note

    // Opening a menu greys its items there and then.
    QMenu* file = d.MenuBar()->actions().first()->menu();
    QAction* nobodys = file->addAction("x");
    nobodys->setData(kNobodys);
    emit file->aboutToShow();
    EXPECT_FALSE(nobodys->isEnabled());
    EXPECT_TRUE(FindMenuAction(file, ID_MANAGER_NEW)->isEnabled());
}

TEST_F(Manager, MovingReordersTheNotesAndTheStateFile) {
    CNote* a = NewNote("A");
    CNote* b = NewNote("B");
    CNote* c = NewNote("C");
    CNoteManagerDlg& d = Open();
    d.UpdateToolBar();
    EXPECT_FALSE(d.toolBar->ButtonFor(ID_MOVE_UP)->isEnabled());
    EXPECT_TRUE(d.toolBar->ButtonFor(ID_MOVE_DOWN)->isEnabled());

    Command(ID_MOVE_DOWN);
    EXPECT_EQ(frame->allNotes, (QList<CNote*>{b, a, c}));
    EXPECT_EQ(d.SelectedNote(), a);
    EXPECT_EQ(d.list->CurSel(), 1);
    Command(ID_MOVE_DOWN);
    EXPECT_EQ(frame->allNotes, (QList<CNote*>{b, c, a}));
    d.UpdateToolBar();
    EXPECT_FALSE(d.toolBar->ButtonFor(ID_MOVE_DOWN)->isEnabled());
    EXPECT_TRUE(d.toolBar->ButtonFor(ID_MOVE_UP)->isEnabled());
    Command(ID_MOVE_DOWN);  // nothing below the last line
    EXPECT_EQ(frame->allNotes, (QList<CNote*>{b, c, a}));

    // The order reached the disk with the rebuild.
    QFile file(frame->stateFile.stateFilePath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const StateFileContents read = ParseStateFile(std::string_view(bytes.data(), bytes.size()));
    ASSERT_EQ(read.notes.size(), 3u);
    EXPECT_EQ(read.notes[0].text, "B");
    EXPECT_EQ(read.notes[1].text, "C");
    EXPECT_EQ(read.notes[2].text, "A");

    Command(ID_MOVE_UP);
    EXPECT_EQ(frame->allNotes, (QList<CNote*>{b, a, c}));
    EXPECT_EQ(d.SelectedNote(), a);
}

TEST_F(Manager, DiscardingKeepsThePositionOrTakesTheNewLastLine) {
    NewNote("0");
    CNote* one = NewNote("1");
    NewNote("2");
    CNote* three = NewNote("3");
    CNoteManagerDlg& d = Open();

    // No: nothing changes.
    d.list->SetCurSel(1);
    d.SyncEditor();
    modal.QueueAnswer(IDNO);
    Command(ID_DISCARD);
    EXPECT_EQ(frame->allNotes.size(), 4);
    EXPECT_EQ(d.list->CurSel(), 1);
    EXPECT_EQ(d.SelectedNote(), one);
    EXPECT_EQ(modal.messages().size(), 1);

    // Yes on a middle line: the next note moves up into the same position.
    modal.QueueAnswer(IDYES);
    Command(ID_DISCARD);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(frame->allNotes.size(), 3);
    EXPECT_EQ(d.list->CurSel(), 1);
    EXPECT_EQ(d.editor->toPlainText(), "2");

    // The last line: the new last line is selected.
    d.list->SetCurSel(2);
    d.SyncEditor();
    ASSERT_EQ(d.SelectedNote(), three);
    modal.QueueAnswer(IDYES);
    Command(ID_DISCARD);
    EXPECT_EQ(d.list->count(), 2);
    EXPECT_EQ(d.list->CurSel(), 1);
    EXPECT_EQ(d.editor->toPlainText(), "2");
}

TEST_F(Manager, TextTypedGoesToItsNoteWhenAnotherLineIsClicked) {
    CNote* first = NewNote("처음");
    CNote* second = NewNote("둘째");
    CNoteManagerDlg& d = Open();
    d.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    d.editor->setFocus();
    d.editor->moveCursor(QTextCursor::End);
    QTest::keyClicks(d.editor, " fixed");
    EXPECT_EQ(TextOf(first), "처음");  // not before the editor loses the focus

    QListWidgetItem* line = d.list->item(1);
    QTest::mouseClick(d.list->viewport(), Qt::LeftButton, {},
                      d.list->visualItemRect(line).center());
    EXPECT_EQ(TextOf(first), "처음 fixed");
    EXPECT_EQ(TextOf(second), "둘째");
    EXPECT_EQ(d.SelectedNote(), second);
    EXPECT_EQ(d.editor->toPlainText(), "둘째");
}

TEST_F(Manager, TheEditorKeepsANotesRules) {
    NewNote("a");
    CNoteManagerDlg& d = Open();
    d.editor->moveCursor(QTextCursor::End);
    d.editor->insertPlainText("😀\n줄");
    EXPECT_EQ(CopyText(d.editor), ToCp949(QStringLiteral("a?\r\n줄")));
    d.editor->insertPlainText(QString(70000, 'x'));
    QApplication::processEvents();
    EXPECT_EQ(CopyText(d.editor).size(), ToCp949(QStringLiteral("a?\r\n줄")).size());
    ASSERT_FALSE(modal.messages().isEmpty());
    EXPECT_EQ(modal.messages().last().text, LoadString(57377));
}

TEST_F(Manager, ANoteGoneElsewhereLeavesNoLineAndTakesNoText) {
    CNote* keep = NewNote("keep");
    QPointer<CNote> gone = NewNote("gone");
    CNoteManagerDlg& d = Open();
    d.list->SetCurSel(1);
    d.SyncEditor();
    d.editor->moveCursor(QTextCursor::End);
    d.editor->insertPlainText(" typed");

    // Discarded elsewhere and another received within the same moment: the count stays.
    gone->DestroyNote();
    CNote* received = NewNote("received");
    QApplication::processEvents();
    EXPECT_EQ(d.list->Notes(), (QList<CNote*>{keep, received}));
    EXPECT_FALSE(d.list->Notes().contains(gone.data()));
    d.CommitEditor();
    EXPECT_EQ(TextOf(keep), "keep");
    EXPECT_EQ(TextOf(received), "received");
    EXPECT_EQ(d.editor->toPlainText(), "received");  // the line now at that place

    // The new note takes no input while the manager is open; all do again afterwards.
    EXPECT_TRUE(IsInputBlocked(received));
    EXPECT_TRUE(IsInputBlocked(keep));
    dialog.reset();
    EXPECT_FALSE(IsInputBlocked(received));
    EXPECT_FALSE(IsInputBlocked(keep));
}

TEST_F(Manager, NewNoteWithNoNotesIsAddedAndSelected) {
    CNoteManagerDlg& d = Open();
    ASSERT_EQ(d.list->count(), 0);
    Command(ID_MANAGER_NEW);
    ASSERT_EQ(frame->allNotes.size(), 1);
    EXPECT_EQ(d.list->count(), 1);
    EXPECT_EQ(d.SelectedNote(), frame->allNotes.first());
    EXPECT_FALSE(d.editor->isReadOnly());
    EXPECT_TRUE(IsInputBlocked(frame->allNotes.first()));
}

TEST_F(Manager, WithNoNotesItsWatchFindsNothingToDo) {
    CNoteManagerDlg& d = Open();
    d.OnTimer(TIMER_MANAGER);
    Command(ID_UNFOLD_ALL);
    EXPECT_EQ(d.list->count(), 0);
    EXPECT_EQ(d.noteCountSeen, 0);
}

TEST_F(Manager, NotesStayBlockedThroughRebuildsAndQuestions) {
    CNote* note = NewNote("text");
    CNoteManagerDlg& d = Open();
    EXPECT_TRUE(IsInputBlocked(note));
    for (int i = 0; i < 3; ++i) d.RefreshList(0);
    modal.QueueAnswer(IDNO);
    Command(ID_DISCARD);  // the question enables and disables the notes itself
    EXPECT_TRUE(IsInputBlocked(note));
    dialog.reset();
    EXPECT_FALSE(IsInputBlocked(note));
}

TEST_F(Manager, ReopeningSelectsTheLastSelectionOrTheFirstLine) {
    NewNote("0");
    CNote* one = NewNote("1");
    CNote* two = NewNote("2");
    RunManager([](CNoteManagerDlg& d) {
        d.list->SetCurSel(2);
        d.SyncEditor();
        d.EndDialog(IDCANCEL);
    });
    EXPECT_EQ(frame->noteManager->managerSelection, two);
    EXPECT_EQ(g_modalDepth, 0);
    RunManager([&](CNoteManagerDlg& d) {
        EXPECT_EQ(g_modalDepth, -1);
        EXPECT_EQ(d.list->CurSel(), 2);
        EXPECT_EQ(d.SelectedNote(), two);
        d.list->SetCurSel(1);
        d.SyncEditor();
        d.EndDialog(IDCANCEL);
    });
    EXPECT_EQ(frame->noteManager->managerSelection, one);
    one->DestroyNote();
    RunManager([](CNoteManagerDlg& d) {
        EXPECT_EQ(d.list->CurSel(), 0);
        d.EndDialog(IDCANCEL);
    });
}

TEST_F(Manager, GoToNoteUnfoldsTheSelectedNote) {
    NewNote("0");
    CNote* folded = NewNote("접힌 쪽지");
    folded->Fold();
    RunManager([](CNoteManagerDlg& d) {
        d.list->SetCurSel(1);
        d.SyncEditor();
        d.OnCommand(ID_GOTO_NOTE);
    });
    EXPECT_FALSE(folded->IsFolded());
    EXPECT_FALSE(IsInputBlocked(folded));

    // Closed without OK, the note stays as it is.
    folded->Fold();
    RunManager([](CNoteManagerDlg& d) {
        d.list->SetCurSel(1);
        d.SyncEditor();
        d.OnCommand(ID_MANAGER_CLOSE);
    });
    EXPECT_TRUE(folded->IsFolded());
}

TEST_F(Manager, EveryModalWindowOpenedFromItIsItsOwnAndHoldsIt) {
    SetModalServices(nullptr);  // the real windows
    CNote* note = NewNote("할 일");
    const struct {
        const char* what;
        unsigned command;
    } cases[] = {
        {"alarm dialog", ID_SET_ALARM_MANAGER},
        {"alarm button", ID_TOGGLE_ALARM},
        {"font dialog", ID_FONT},
        {"file chooser", ID_MANAGER_LOAD},
        {"question", ID_DISCARD},
        {"send dialog", ID_NETWORK_SEND},
        {"settings", ID_SETTINGS},
        {"find dialog", ID_FIND},
    };
    ASSERT_EQ(frame->networkReady, 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        bool looked = false;
        RunManager([&](CNoteManagerDlg& d) {
            QTimer poll;
            QObject::connect(&poll, &QTimer::timeout, [&] {
                QWidget* top = TopModalWindow();
                if (!top || top == &d || !top->isVisible() || looked) return;
                looked = true;
                ASSERT_NE(top->windowHandle(), nullptr);
                EXPECT_EQ(top->windowHandle()->transientParent(), d.windowHandle());
                EXPECT_EQ(top->parentWidget(), nullptr);  // no Qt parent may delete it
                EXPECT_TRUE(IsInputBlocked(&d));
                EXPECT_TRUE(IsInputBlocked(d.list));
                static_cast<QDialog*>(top)->reject();
            });
            poll.start(5);
            d.OnCommand(c.command);
            poll.stop();
            EXPECT_FALSE(IsInputBlocked(&d));
            d.EndDialog(IDCANCEL);
        });
        EXPECT_TRUE(looked);
        EXPECT_EQ(ModalLoopDepth(), 0);
        EXPECT_EQ(g_modalDepth, 0);
    }
    EXPECT_TRUE(frame->allNotes.contains(note));  // the question was answered No
    EXPECT_EQ(note->alarmState, AlarmNone);
}

TEST_F(Manager, TextTypedBeforeTheProgramEndsIsSaved) {
    CNote* note = NewNote("before");
    RunManager([&](CNoteManagerDlg& d) {
        d.editor->moveCursor(QTextCursor::End);
        d.editor->insertPlainText(" after");
        // A syllable the input method is still composing there.
        QInputMethodEvent composing(QString::fromUtf8("녕"), {});
        QApplication::sendEvent(d.editor, &composing);
        // The program is told to end: the notes are saved while the manager is open.
        frame->SaveDesktopState();
        EndAllModalLoops();
    });
    ResumeModalLoops();
    EXPECT_EQ(TextOf(note), QString::fromUtf8("before after녕"));
    QFile file(frame->stateFile.stateFilePath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const StateFileContents read = ParseStateFile(std::string_view(bytes.data(), bytes.size()));
    ASSERT_EQ(read.notes.size(), 1u);
    EXPECT_EQ(read.notes[0].text, "before after\xB3\xE7");  // 녕 in CP949
}

}  // namespace

namespace {

TEST_F(Manager, TheTrayActionOpensItWhenItIsTheDefault) {
    NewNote("x");
    frame->settings.managerByDefault = 1;
    frame->settings.notesShown = 1;
    bool opened = false;
    QTimer::singleShot(0, qApp, [&] {
        // The action is posted: the manager opens once the tray's handler has returned.
        QTimer::singleShot(0, qApp, [&] {
            opened = frame->noteManager && frame->noteManager->dialog;
            if (opened) frame->noteManager->dialog->EndDialog(IDCANCEL);
        });
    });
    frame->ToggleNotes();
    EXPECT_FALSE(frame->noteManager && frame->noteManager->dialog);
    QTest::qWait(50);
    QApplication::processEvents();
    EXPECT_TRUE(opened);
    EXPECT_EQ(frame->settings.notesShown, 1);  // the notes were not hidden
}

}  // namespace

namespace {

TEST_F(Manager, SettingsArePassedOnToTheMainFrame) {
    NewNote("x");
    CNoteManagerDlg& d = Open();
    EXPECT_FALSE(d.IsMenuItemGreyed(ID_SETTINGS));
    int depthInside = 0;
    dialogtest::WhenShown<CSettingsDlg>([&](CSettingsDlg* settings) {
        depthInside = g_modalDepth;
        settings->EndDialog(IDCANCEL);
    });
    {
        ModalDepthGuard managerRun;  // as the manager's own run counts
        Command(ID_SETTINGS);
    }
    EXPECT_EQ(depthInside, -2);
    EXPECT_EQ(g_modalDepth, 0);
}

TEST_F(Manager, AScreenReaderFindsEveryControlNamedAndEachLinesTitle) {
    NewNote("첫 쪽지\n둘째 줄");
    CNote* folded = NewNote(QString::fromUtf8("\x01접은\x1b 쪽지"));
    folded->Fold();
    CNoteManagerDlg& d = Open();
    EXPECT_EQ(UnnamedTabStops(&d), QStringList());
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(d.list);
    EXPECT_EQ(list->text(QAccessible::Name), "쪽지 목록");
    QStringList lines;
    for (int i = 0; i < list->childCount(); ++i) lines << list->child(i)->text(QAccessible::Name);
    EXPECT_EQ(lines, (QStringList{"첫 쪽지", "접은 쪽지 (접힘)"}));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(d.editor)->text(QAccessible::Name),
              "쪽지 내용");
}

}  // namespace
