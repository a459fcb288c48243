// SPDX-License-Identifier: GPL-3.0-or-later
// The list of notes with alarms.

#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QTest>

#include "AlarmFixture.h"
#include "alarm/AlarmListDlg.h"
#include "common/AccessibleNames.h"
#include "res/Pictures.h"
#include "settings/NoteDialog.h"

namespace {

using namespace alarmtest;

using AlarmList = AlarmFixture;

void Press(CDialog* dialog, int id) {
    dialog->Item<QPushButton>(id)->click();
}

QImage DrawnLine(CAlarmListDlg& dialog, CNote* note, bool selected) {
    QImage image(400, 20, QImage::Format_RGB32);
    image.fill(Qt::gray);
    QPainter p(&image);
    dialog.DrawLine(p, QRect(0, 0, 400, 20), note, selected);
    return image;
}

bool Shows(const QImage& line, unsigned picture) {
    const QImage& pic = LoadPicture(picture);
    return line.copy(5, 4, pic.width(), pic.height()) == pic.convertToFormat(QImage::Format_RGB32);
}

TEST_F(AlarmList, LinesAreInAlarmOrderThenByText) {
    g_now = SeoulTime(2006, 3, 15, 7, 0);
    CNote* nineB = frame->allNotes.first();
    nineB->Edit()->setPlainText("b");
    CNote* halfPast = NewNote("z");
    CNote* nineA = NewNote("a");
    Arm(nineB, SeoulTime(2006, 3, 15, 9, 0));
    Arm(halfPast, SeoulTime(2006, 3, 15, 8, 30));
    Arm(nineA, SeoulTime(2006, 3, 15, 9, 0));
    CAlarmListDlg dialog(frame->alarms.alarmNotes, frame->alarms.ringQueue);
    dialog.show();
    EXPECT_EQ(dialog.Lines(), (QList<CNote*>{halfPast, nineA, nineB}));
    EXPECT_EQ(dialog.alarmCountSeen, 3);
    EXPECT_EQ(dialog.ringCountSeen, 0);
    EXPECT_EQ(dialog.Item<QListWidget>(2301)->count(), 3);
    EXPECT_EQ(dialog.Item<QListWidget>(2301)
                  ->visualItemRect(dialog.Item<QListWidget>(2301)->item(1))
                  .height(),
              20);
}

TEST_F(AlarmList, ARingingLineShowsTheYellowClockAndClearingItStopsTheRing) {
    CNote* waiting = frame->allNotes.first();
    Arm(waiting, g_now + 3600);
    CNote* ringing = RingingNote("ring");
    CAlarmListDlg dialog(frame->alarms.alarmNotes, frame->alarms.ringQueue);
    dialog.show();
    ASSERT_EQ(dialog.Lines(), (QList<CNote*>{ringing, waiting}));
    EXPECT_TRUE(Shows(DrawnLine(dialog, ringing, false), 142));
    EXPECT_TRUE(Shows(DrawnLine(dialog, waiting, false), 175));
    EXPECT_EQ(DrawnLine(dialog, waiting, false).pixel(165, 10), qRgb(128, 0, 0));
    EXPECT_EQ(DrawnLine(dialog, waiting, true).pixel(165, 10), qRgb(0, 0, 255));
    EXPECT_EQ(DrawnLine(dialog, waiting, true).pixel(170, 10), qRgb(0, 0, 0));  // the grid
    EXPECT_EQ(DrawnLine(dialog, waiting, true).pixel(2, 10), qRgb(255, 255, 255));

    modal.asked.clear();
    modal.answers = {IDNO, IDYES};
    dialog.SelectLine(0);
    Press(&dialog, 1061);
    EXPECT_EQ(dialog.Lines().size(), 2);
    EXPECT_EQ(ringing->alarmState, AlarmRinging);
    dialog.SelectLine(0);
    Press(&dialog, 1061);
    EXPECT_EQ(modal.asked, QStringList(2, LoadString(57378)));
    EXPECT_EQ(dialog.Lines(), QList<CNote*>{waiting});
    EXPECT_EQ(ringing->alarmState, AlarmNone);
    EXPECT_TRUE(frame->alarms.ringQueue.isEmpty());
    EXPECT_FALSE(frame->alarms.IsTimerRunning(TIMER_RING));
    EXPECT_EQ(dialog.SelectedLine(), -1);  // a rebuild leaves no selection
}

TEST_F(AlarmList, TheTextColumnShowsTheFirst39BytesOnOneLine) {
    CNote* note = frame->allNotes.first();
    note->Edit()->setPlainText("a\nb");
    EXPECT_EQ(AlarmLineText(note), "a  b");
    note->Edit()->setPlainText(QString(50, 'x'));
    EXPECT_EQ(AlarmLineText(note), QString(39, 'x'));
}

TEST_F(AlarmList, ButtonsWithoutASelectionDoNothingAndTheListFollowsTheAlarms) {
    CNote* first = frame->allNotes.first();
    Arm(first, g_now + 600);
    CAlarmListDlg dialog(frame->alarms.alarmNotes, frame->alarms.ringQueue);
    dialog.show();
    for (int id : {1060, 1061, 1062}) Press(&dialog, id);
    EXPECT_TRUE(modal.asked.isEmpty());
    EXPECT_EQ(dialog.Lines(), QList<CNote*>{first});

    // A note armed, and the first one falling due, show at the next tick.
    CNote* second = NewNote("later");
    Arm(second, g_now + 1200);
    dialog.SelectLine(0);
    dialog.OnTimer(TIMER_ALARM_LIST);
    EXPECT_EQ(dialog.Lines(), (QList<CNote*>{first, second}));
    EXPECT_EQ(dialog.SelectedLine(), -1);
    g_now += 601;
    frame->alarms.CheckAlarms();
    dialog.OnTimer(TIMER_ALARM_LIST);
    EXPECT_EQ(dialog.ringCountSeen, 1);
    EXPECT_TRUE(Shows(DrawnLine(dialog, first, false), 142));
}

TEST_F(AlarmList, DiscardingFromTheListAsksByTheTable) {
    QPointer<CNote> note = frame->allNotes.first();
    note->Edit()->setPlainText("text");
    Arm(note, g_now + 600);
    CAlarmListDlg dialog(frame->alarms.alarmNotes, frame->alarms.ringQueue);
    dialog.show();
    dialog.SelectLine(0);
    modal.answers = {IDYES};
    Press(&dialog, 1062);
    EXPECT_EQ(modal.asked, QStringList{LoadString(57380)});
    EXPECT_TRUE(dialog.Lines().isEmpty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(note.isNull());
}

TEST_F(AlarmList, F1InANoteOpensOneUncountedListAndMarksANoteDialogOpen) {
    CNote* note = frame->allNotes.first();
    bool looked = false;
    WhenShown<CAlarmListDlg>([&](CAlarmListDlg* d) {
        EXPECT_EQ(frame->noteDialogOpen, 1);
        EXPECT_EQ(g_modalDepth, 0);
        EXPECT_TRUE(d->Lines().isEmpty());
        // F1 in the open list brings it forward rather than opening another.
        QTest::keyClick(d, Qt::Key_F1);
        QCoreApplication::processEvents();
        int lists = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            lists += qobject_cast<CAlarmListDlg*>(w) && w->isVisible() ? 1 : 0;
        EXPECT_EQ(lists, 1);
        looked = true;
        Press(d, 1);
    });
    QTest::keyClick(note->Edit(), Qt::Key_F1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return looked; }, 5000));
    QCoreApplication::processEvents();
    EXPECT_EQ(frame->noteDialogOpen, 0);
    EXPECT_EQ(VisibleDialog<CAlarmListDlg>(), nullptr);
    // The command from outside opens it too.
    looked = false;
    WhenShown<CAlarmListDlg>([&](CAlarmListDlg* d) {
        looked = true;
        QTest::keyClick(d, Qt::Key_Escape);
    });
    PostCommand(frame.get(), ID_HELP);
    EXPECT_TRUE(QTest::qWaitFor([&] { return looked; }, 5000));
}

TEST_F(AlarmList, AScreenReaderFindsEveryControlNamedAndEachLinesTimeAndTitle) {
    CNote* waiting = frame->allNotes.first();
    waiting->Edit()->setPlainText("회의");
    Arm(waiting, SeoulTime(2006, 3, 15, 15, 5));
    CNote* ringing = RingingNote("ring");
    CAlarmListDlg dialog(frame->alarms.alarmNotes, frame->alarms.ringQueue);
    dialog.show();
    ASSERT_EQ(dialog.Lines(), (QList<CNote*>{ringing, waiting}));
    EXPECT_EQ(UnnamedTabStops(&dialog), QStringList());
    QAccessibleInterface* list =
        QAccessible::queryAccessibleInterface(dialog.Item<QListWidget>(2301));
    ASSERT_EQ(list->childCount(), 2);
    EXPECT_EQ(list->child(0)->text(QAccessible::Name), ringing->FormatAlarmTime() + " ring");
    EXPECT_EQ(list->child(0)->text(QAccessible::Description), "알람이 울리고 있습니다.");
    EXPECT_EQ(list->child(1)->text(QAccessible::Name), "2006-03-15 오후 03:05 회의");
}

}  // namespace
