// SPDX-License-Identifier: GPL-3.0-or-later
// Alarms of notes: setting, the check of timer 2, notices, the ring queue, answers.

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "AlarmFixture.h"
#include "alarm/AlarmDialogs.h"
#include "common/AccessibleNames.h"
#include "note/DiscardQuestion.h"
#include "platform/ModalLoop.h"
#include "settings/NoteDialog.h"

namespace {

using namespace alarmtest;

using AlarmRing = AlarmFixture;

const QString kNotice = QStringLiteral("알람이 울리고 있습니다.");

void ClickOk(CDialog* dialog) {
    dialog->Item<QPushButton>(1)->click();
}

TEST_F(AlarmRing, RingsAtTheFirstCheckAfterTheAlarmSecondAndOnlyOnce) {
    CNote* note = frame->allNotes.first();
    Arm(note, SeoulTime(2006, 3, 15, 10, 5));
    g_now = SeoulTime(2006, 3, 15, 10, 5, 0);
    frame->OnTimer(TIMER_CLOCK);
    QCoreApplication::processEvents();
    EXPECT_EQ(modal.notices, 0);
    EXPECT_EQ(note->alarmState, AlarmSet);

    g_now += 1;
    frame->OnTimer(TIMER_CLOCK);
    EXPECT_EQ(modal.notices, 0) << "the timer posts the check, it does not run it";
    QCoreApplication::processEvents();
    ASSERT_EQ(modal.notices, 1);
    EXPECT_EQ(modal.types.last(), MB_OK);  // only OK, no icon
    EXPECT_EQ(note->alarmState, AlarmRinging);
    EXPECT_EQ(frame->alarms.ringQueue, QList<CNote*>{note});
    EXPECT_TRUE(frame->alarms.alarmNotes.isEmpty());
    EXPECT_EQ(frame->alarms.ringSoundsLeft, 5);
    EXPECT_TRUE(frame->alarms.IsTimerRunning(TIMER_RING));

    g_now += 5;
    frame->alarms.CheckAlarms();
    EXPECT_EQ(modal.notices, 1);
}

TEST_F(AlarmRing, ClockJumpsNeitherRingTwiceNorLoseTheAlarm) {
    CNote* note = frame->allNotes.first();
    Arm(note, SeoulTime(2006, 3, 15, 10, 30));
    g_now = SeoulTime(2006, 3, 15, 9, 0);  // set back
    frame->alarms.CheckAlarms();
    EXPECT_EQ(modal.notices, 0);
    g_now = SeoulTime(2006, 3, 16, 13, 0);  // woke from a long suspend
    frame->alarms.CheckAlarms();
    EXPECT_EQ(modal.notices, 1);
    g_now = SeoulTime(2006, 3, 15, 10, 0);  // and back again
    frame->alarms.CheckAlarms();
    g_now = SeoulTime(2006, 3, 16, 14, 0);
    frame->alarms.CheckAlarms();
    EXPECT_EQ(modal.notices, 1);
    EXPECT_EQ(note->alarmState, AlarmRinging);
}

TEST_F(AlarmRing, TwoDueNotesEachGetANoticeAndRingInTheOrderTheNoticesClosed) {
    CNote* first = frame->allNotes.first();
    CNote* second = NewNote();
    Arm(first, g_now - 10);
    Arm(second, g_now - 10);
    modal.autoCloseNotices = false;
    bool checked = false;
    modal.onNotice = [&](int depth) {
        if (depth == 1) {
            // The next tick comes while the first notice is still open.
            frame->OnTimer(TIMER_CLOCK);
            return;
        }
        // Both notes wait in neither list, so a further check finds nothing.
        EXPECT_EQ(first->alarmState, AlarmNone);
        EXPECT_EQ(second->alarmState, AlarmNone);
        EXPECT_TRUE(frame->alarms.alarmNotes.isEmpty());
        EXPECT_TRUE(frame->alarms.ringQueue.isEmpty());
        frame->alarms.CheckAlarms();
        EXPECT_EQ(modal.notices, 2);
        checked = true;
        modal.CloseTop();
        QTimer::singleShot(0, qApp, [&] { modal.CloseTop(); });
    };
    frame->OnTimer(TIMER_CLOCK);
    ASSERT_TRUE(QTest::qWaitFor([&] { return frame->alarms.ringQueue.size() == 2; }, 5000));
    EXPECT_TRUE(checked);
    EXPECT_EQ(modal.notices, 2);
    EXPECT_EQ(frame->alarms.ringQueue, (QList<CNote*>{second, first}));
    EXPECT_EQ(first->alarmState, AlarmRinging);
    EXPECT_EQ(second->alarmState, AlarmRinging);
}

TEST_F(AlarmRing, NotesDiscardedWhileANoticeIsOpenAreNeitherRungNorVisited) {
    QPointer<CNote> noticed = frame->allNotes.first();
    QPointer<CNote> waiting = NewNote();
    CNote* third = NewNote();
    Arm(noticed, g_now - 30);
    Arm(waiting, g_now - 20);
    Arm(third, g_now - 10);
    modal.autoCloseNotices = false;
    modal.onNotice = [&](int) {
        if (modal.notices == 1) {
            noticed->DestroyNote();
            waiting->DestroyNote();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        modal.CloseTop();
    };
    frame->alarms.CheckAlarms();
    EXPECT_TRUE(noticed.isNull());
    EXPECT_TRUE(waiting.isNull());
    EXPECT_EQ(modal.notices, 2);  // the third note's
    EXPECT_EQ(frame->alarms.ringQueue, QList<CNote*>{third});
    EXPECT_TRUE(frame->alarms.alarmNotes.isEmpty());
}

TEST_F(AlarmRing, AnAlarmSetAnewWhileItsNoticeIsOpenStands) {
    CNote* note = frame->allNotes.first();
    Arm(note, g_now - 10);
    modal.autoCloseNotices = false;
    modal.onNotice = [&](int) {
        Arm(note, g_now + 600);
        modal.CloseTop();
    };
    frame->alarms.CheckAlarms();
    EXPECT_EQ(note->alarmState, AlarmSet);
    EXPECT_EQ(frame->alarms.alarmNotes, QList<CNote*>{note});
    EXPECT_TRUE(frame->alarms.ringQueue.isEmpty());
    EXPECT_FALSE(frame->alarms.IsTimerRunning(TIMER_RING));
}

TEST_F(AlarmRing, ARingPostsANotificationOfTheNoteThatAnsweringTheNoticeTakesDown) {
    CNote* note = NewNote(QStringLiteral("\r\n  회의 <준비> & 점심\r\n둘째 줄"));
    Arm(note, g_now - 10);
    modal.autoCloseNotices = false;
    modal.onNotice = [&](int) {
        ASSERT_EQ(notifications.posted.size(), 1);
        EXPECT_EQ(notifications.Up(), 1) << "up while the notice is open";
        modal.CloseTop();
    };
    frame->alarms.CheckAlarms();
    ASSERT_EQ(notifications.posted.size(), 1);
    const DesktopNotification& n = notifications.posted.first().notification;
    EXPECT_EQ(n.summary, QStringLiteral("알람"));
    EXPECT_EQ(n.body, QStringLiteral("회의 <준비> & 점심"));  // its title, as plain text
    EXPECT_EQ(n.appName, QStringLiteral("솔마루 쪽지"));
    EXPECT_EQ(n.appIcon, "duduzoz");
    EXPECT_EQ(n.desktopEntry, "io.github.duduzoz.duduzoz");
    EXPECT_FALSE(n.image.isNull());
    ASSERT_EQ(n.actions.size(), 2);
    EXPECT_EQ(n.actions[0].label, QStringLiteral("다시 알림"));
    EXPECT_EQ(n.actions[1].label, QStringLiteral("확인"));
    EXPECT_EQ(n.urgency, DesktopNotification::Critical);
    EXPECT_EQ(n.expireTimeoutMs, 0);
    EXPECT_TRUE(notifications.posted.first().withdrawn);
    EXPECT_EQ(note->alarmState, AlarmRinging);

    // A note without text goes by the untitled title.
    CNote* empty = NewNote();
    modal.autoCloseNotices = true;
    Arm(empty, g_now - 10);
    frame->alarms.CheckAlarms();
    ASSERT_EQ(notifications.posted.size(), 2);
    EXPECT_EQ(notifications.posted[1].notification.body, QStringLiteral("제목 없음"));
}

TEST_F(AlarmRing, AnActionOnTheDesktopAnswersTheNotice) {
    const struct {
        int action;  // 0 "다시 알림", 1 "확인"
        int amount;
        int unit;
        int state;
        std::int64_t alarmAfter;  // seconds from now, for a snooze
    } cases[] = {
        {0, 3, 0, AlarmSet, 180},
        {0, 2, 1, AlarmSet, 7200},
        {0, 1, 2, AlarmSet, 86400},
        {1, 3, 0, AlarmRinging, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.action << " " << c.amount << " " << c.unit);
        frame->settings.snoozeAmount = c.amount;
        frame->settings.snoozeUnit = c.unit;
        CNote* note = NewNote(QStringLiteral("회의"));
        Arm(note, g_now - 10);
        notifications.posted.clear();
        modal.notices = 0;
        modal.autoCloseNotices = false;
        modal.onNotice = [&](int) {
            const QString key = notifications.posted.first().notification.actions[c.action].key;
            notifications.Take(0, key);
        };
        frame->alarms.CheckAlarms();
        EXPECT_EQ(modal.notices, 1);
        EXPECT_EQ(modal.OpenNotices(), 0);
        EXPECT_EQ(note->alarmState, c.state);
        if (c.state == AlarmSet) {
            EXPECT_EQ(note->alarmTime, g_now + c.alarmAfter);
            EXPECT_TRUE(frame->alarms.alarmNotes.contains(note));
            EXPECT_FALSE(frame->alarms.ringQueue.contains(note));
        } else {
            EXPECT_TRUE(frame->alarms.ringQueue.contains(note));
        }
        note->ClearAlarm();
    }
}

TEST_F(AlarmRing, EachRingingNoteHasANotificationAnsweredOnItsOwn) {
    CNote* first = NewNote(QStringLiteral("첫째"));
    CNote* second = NewNote(QStringLiteral("둘째"));
    Arm(first, g_now - 10);
    Arm(second, g_now - 10);
    modal.autoCloseNotices = false;
    bool checked = false;
    modal.onNotice = [&](int depth) {
        if (depth == 1) {
            frame->alarms.CheckAlarms();
            return;
        }
        ASSERT_EQ(notifications.Up(), 2);
        EXPECT_EQ(notifications.posted[0].notification.body, QStringLiteral("첫째"));
        EXPECT_EQ(notifications.posted[1].notification.body, QStringLiteral("둘째"));
        // The first note's notification answers the first notice though the second is on
        // top, and the first note rings at once.
        notifications.Take(0, notifications.posted[0].notification.actions[1].key);
        EXPECT_EQ(first->alarmState, AlarmRinging);
        EXPECT_EQ(modal.OpenNotices(), 1);
        EXPECT_EQ(notifications.Up(), 1);
        checked = true;
        modal.CloseTop();
    };
    frame->alarms.CheckAlarms();
    EXPECT_TRUE(checked);
    EXPECT_EQ(notifications.Up(), 0);
    EXPECT_TRUE(notifications.posted[1].withdrawn);
    EXPECT_EQ(frame->alarms.ringQueue, (QList<CNote*>{first, second}));
}

TEST_F(AlarmRing, DiscardingANoteWhoseNoticeIsOpenWithdrawsItsNotificationAtOnce) {
    QPointer<CNote> note = NewNote();
    Arm(note, g_now - 10);
    modal.autoCloseNotices = false;
    bool checked = false;
    modal.onNotice = [&](int) {
        EXPECT_TRUE(note->Discard());
        EXPECT_TRUE(notifications.posted.first().withdrawn);
        checked = true;
        modal.CloseTop();
    };
    frame->alarms.CheckAlarms();
    EXPECT_TRUE(checked);
    Settle();
    EXPECT_TRUE(note.isNull());
    EXPECT_TRUE(frame->alarms.ringQueue.isEmpty());
}

TEST_F(AlarmRing, AFoldedNoteUnfoldsWhenItStartsRinging) {
    CNote* note = frame->allNotes.first();
    note->Fold();
    Arm(note, g_now - 1);
    EXPECT_TRUE(note->IsFolded());
    frame->alarms.CheckAlarms();
    EXPECT_FALSE(note->IsFolded());
    EXPECT_EQ(note->size(), QSize(note->noteRect.Width(), note->noteRect.Height()));
}

TEST_F(AlarmRing, TicksBlinkEveryRingingNoteAndPlayTheSoundFiveTimes) {
    frame->alarms.ringPhase = 0;
    CNote* note = RingingNote();
    const int blink = note->ringBlink;
    frame->alarms.RingTick();
    EXPECT_EQ(note->ringBlink, 1 - blink);
    EXPECT_EQ(sounds.Count("bigring.wav"), 0);  // the sound comes on the ticks of phase 1
    frame->alarms.RingTick();
    EXPECT_EQ(sounds.Count("bigring.wav"), 1);
    for (int i = 0; i < 18; ++i) frame->alarms.RingTick();
    EXPECT_EQ(sounds.Count("bigring.wav"), 5);
    EXPECT_EQ(frame->alarms.ringSoundsLeft, 0);
    // The blinking goes on until the ring is answered.
    const int now = note->ringBlink;
    frame->alarms.RingTick();
    EXPECT_EQ(note->ringBlink, 1 - now);
    EXPECT_TRUE(frame->alarms.IsTimerRunning(TIMER_RING));
}

TEST_F(AlarmRing, AnsweringOneOfTwoSilencesTheRestButTheOtherKeepsBlinking) {
    frame->alarms.ringPhase = 0;
    CNote* answered = RingingNote();
    CNote* other = RingingNote();
    frame->alarms.RingTick();
    frame->alarms.RingTick();
    ASSERT_EQ(sounds.Count("bigring.wav"), 1);

    WhenShown<CAlarmRingDlg>([](CAlarmRingDlg* d) { QTest::keyClick(d, Qt::Key_Escape); });
    EXPECT_TRUE(frame->alarms.AnswerRing(answered));
    EXPECT_EQ(answered->alarmState, AlarmNone);
    EXPECT_EQ(frame->alarms.ringQueue, QList<CNote*>{other});
    EXPECT_EQ(frame->alarms.ringSoundsLeft, 0);
    EXPECT_GE(sounds.stops, 1);
    EXPECT_TRUE(frame->alarms.IsTimerRunning(TIMER_RING));
    const int blink = other->ringBlink;
    for (int i = 0; i < 6; ++i) frame->alarms.RingTick();
    EXPECT_EQ(sounds.Count("bigring.wav"), 1);
    EXPECT_EQ(other->ringBlink, blink);  // six flips
    frame->alarms.RingTick();
    EXPECT_EQ(other->ringBlink, 1 - blink);
    // The other one, cleared, empties the queue and stops the ring timer.
    other->ClearAlarm();
    EXPECT_TRUE(frame->alarms.ringQueue.isEmpty());
    EXPECT_FALSE(frame->alarms.IsTimerRunning(TIMER_RING));
    // A note that is not ringing takes no answer.
    EXPECT_FALSE(frame->alarms.AnswerRing(answered));
}

TEST_F(AlarmRing, EscapeOrOkWithoutChoiceStopsTheRingAndShowsTheNoteWithoutAlarm) {
    const std::function<void(CAlarmRingDlg*)> answers[] = {
        [](CAlarmRingDlg* d) { QTest::keyClick(d, Qt::Key_Escape); },
        [](CAlarmRingDlg* d) { ClickOk(d); },
    };
    for (const auto& answer : answers) {
        CNote* note = RingingNote("text");
        bool centred = false;
        WhenShown<CAlarmRingDlg>([&](CAlarmRingDlg* d) {
            EXPECT_FALSE(d->Item<QRadioButton>(1013)->isChecked());
            EXPECT_FALSE(d->Item<QRadioButton>(1015)->isChecked());
            EXPECT_EQ(d->Item<QLineEdit>(1020)->text(), "3");
            EXPECT_EQ(d->Item<QComboBox>(1021)->currentText(), "분");
            EXPECT_EQ(g_modalDepth, -1);
            EXPECT_TRUE(IsInputBlocked(note));
            const QRect a = note->frameGeometry();
            centred = d->pos() == QPoint(a.x() + (a.width() - d->width()) / 2,
                                         a.y() + (a.height() - d->height()) / 2);
            answer(d);
        });
        EXPECT_TRUE(frame->alarms.AnswerRing(note));
        EXPECT_TRUE(centred);
        EXPECT_EQ(note->alarmState, AlarmNone);
        EXPECT_FALSE(frame->alarms.alarmNotes.contains(note));
        EXPECT_FALSE(frame->alarms.ringQueue.contains(note));
        EXPECT_FALSE(IsInputBlocked(note));
        EXPECT_EQ(g_modalDepth, 0);
        EXPECT_TRUE(note->isVisible());
    }
}

TEST_F(AlarmRing, SnoozeSetsTheAlarmFromTheMomentOfAnswering) {
    const struct {
        int unit;
        std::int32_t seconds;
    } cases[] = {{0, 180}, {1, 3 * 3600}, {2, 3 * 86400}, {7, 180}};
    for (const auto& c : cases) {
        frame->settings.snoozeUnit = c.unit;
        CNote* note = RingingNote();
        g_now += 7;  // the answer comes a little later
        bool focusChecks = false;
        WhenShown<CAlarmRingDlg>([&](CAlarmRingDlg* d) {
            // Going to the amount chooses the snooze.
            QApplication::setActiveWindow(d);
            d->Item<QLineEdit>(1020)->setFocus();
            QCoreApplication::processEvents();
            focusChecks = d->Item<QRadioButton>(1013)->isChecked();
            d->Item<QRadioButton>(1013)->setChecked(true);
            ClickOk(d);
        });
        EXPECT_TRUE(frame->alarms.AnswerRing(note));
        EXPECT_TRUE(focusChecks) << c.unit;
        EXPECT_EQ(note->alarmState, AlarmSet) << c.unit;
        EXPECT_EQ(note->alarmTime, g_now + c.seconds) << c.unit;
        EXPECT_EQ(frame->alarms.alarmNotes.last(), note);
        EXPECT_FALSE(frame->alarms.ringQueue.contains(note));
    }
}

TEST_F(AlarmRing, ASnoozePastTheLastStorableMomentOrNotANumberKeepsTheDialogOpen) {
    frame->settings.snoozeUnit = 2;
    CNote* note = RingingNote();
    int stillOpen = 0;
    WhenShown<CAlarmRingDlg>([&](CAlarmRingDlg* d) {
        d->Item<QRadioButton>(1013)->setChecked(true);
        for (const char* amount : {"30000", "x3"}) {
            d->Item<QLineEdit>(1020)->setText(amount);
            ClickOk(d);
            stillOpen += d->isVisible() ? 1 : 0;
        }
        QTest::keyClick(d, Qt::Key_Escape);
    });
    EXPECT_TRUE(frame->alarms.AnswerRing(note));
    EXPECT_EQ(stillOpen, 2);
    ASSERT_EQ(modal.asked.size(), 3);
    EXPECT_TRUE(modal.asked[1].contains("2038")) << modal.asked[1].toStdString();
    EXPECT_EQ(modal.asked[2], "정수를 입력하십시오.");
    EXPECT_EQ(note->alarmState, AlarmNone);
    EXPECT_FALSE(frame->alarms.alarmNotes.contains(note));
}

TEST_F(AlarmRing, ClearingTheSecondOfTwoRingingNotesLeavesTheFirstRinging) {
    CNote* first = RingingNote();
    CNote* second = RingingNote();
    EXPECT_TRUE(second->ClearAlarm());
    EXPECT_EQ(frame->alarms.ringQueue, QList<CNote*>{first});
    EXPECT_EQ(second->alarmState, AlarmNone);
    EXPECT_TRUE(frame->alarms.IsTimerRunning(TIMER_RING));
    EXPECT_EQ(first->alarmState, AlarmRinging);
}

TEST_F(AlarmRing, AlarmCommandsAreGreyedByState) {
    CNote* note = frame->allNotes.first();
    const struct {
        int state;
        bool set, cancel;
    } cases[] = {{AlarmNone, true, false}, {AlarmSet, false, true}, {AlarmRinging, false, false}};
    for (const auto& c : cases) {
        note->alarmState = c.state;
        EXPECT_EQ(note->IsCommandEnabled(ID_SET_ALARM), c.set) << c.state;
        EXPECT_EQ(note->IsCommandEnabled(ID_CANCEL_ALARM), c.cancel) << c.state;
    }
    note->alarmState = AlarmNone;
}

TEST_F(AlarmRing, CancellingAsksAndNoKeepsTheAlarm) {
    CNote* note = frame->allNotes.first();
    Arm(note, g_now + 3600);
    modal.answers = {IDNO, IDYES};
    note->OnAlarmButton();
    ASSERT_EQ(modal.asked.size(), 1);
    EXPECT_EQ(modal.asked[0], "알람설정을 취소 하시겠습니까?");
    EXPECT_EQ(modal.types[0], MB_YESNO | MB_ICONQUESTION);
    EXPECT_EQ(note->alarmState, AlarmSet);
    EXPECT_EQ(frame->alarms.alarmNotes, QList<CNote*>{note});
    EXPECT_TRUE(note->OnCommand(ID_CANCEL_ALARM));
    EXPECT_EQ(note->alarmState, AlarmNone);
    EXPECT_TRUE(frame->alarms.alarmNotes.isEmpty());
    EXPECT_FALSE(IsInputBlocked(note));
    EXPECT_EQ(g_modalDepth, 0);
}

TEST_F(AlarmRing, TheSettingDialogProposesHalfAnHourLaterAndAcceptsOnlyALaterMinute) {
    CNote* note = frame->allNotes.first();
    g_now = SeoulTime(2006, 3, 15, 10, 7, 20);
    bool looked = false;
    WhenShown<CAlarmSetDlg>([&](CAlarmSetDlg* d) {
        auto* years = d->Item<QComboBox>(1068);
        EXPECT_EQ(years->count(), 96);
        EXPECT_EQ(years->itemText(0), "2004");
        EXPECT_EQ(years->itemText(95), "2099");
        EXPECT_EQ(years->currentText(), "2006");
        EXPECT_EQ(d->GetDlgItemText(1069), "3");
        EXPECT_EQ(d->GetDlgItemText(1070), "15");
        EXPECT_EQ(d->GetDlgItemText(1065), "10");
        EXPECT_EQ(d->GetDlgItemText(1066), "37");  // not one of the list's
        EXPECT_EQ(d->Item<QComboBox>(1066)->count(), 12);
        EXPECT_EQ(d->Item<QComboBox>(1067)->count(), 2);
        EXPECT_TRUE(d->Item<QComboBox>(1067)->isHidden());
        EXPECT_TRUE(d->Item<QRadioButton>(1105)->isChecked());
        const QRect a = note->frameGeometry();
        EXPECT_EQ(d->pos(), QPoint(a.x() + (a.width() - d->width()) / 2,
                                   a.y() + (a.height() - d->height()) / 2));
        EXPECT_EQ(g_modalDepth, -2);
        EXPECT_EQ(frame->noteDialogOpen, 1);
        EXPECT_TRUE(IsInputBlocked(note));
        // Bad minutes, then the current minute, then a later one after noon.
        auto* minute = d->Item<QComboBox>(1066);
        for (const char* text : {"ab", "60", "-1"}) {
            minute->setEditText(text);
            ClickOk(d);
        }
        minute->setEditText("7");
        ClickOk(d);
        EXPECT_TRUE(d->isVisible());
        d->Item<QRadioButton>(1106)->click();
        d->Item<QComboBox>(1065)->setCurrentIndex(11);  // 12 오후
        ClickOk(d);
        looked = true;
    });
    note->OnAlarmButton();
    EXPECT_TRUE(looked);
    const QString badMinute = LoadString(57345), notLater = LoadString(57346);
    EXPECT_EQ(modal.asked, (QStringList{badMinute, badMinute, badMinute, notLater}));
    EXPECT_EQ(modal.types.last(), MB_OK | MB_ICONSTOP);
    EXPECT_EQ(note->alarmState, AlarmSet);
    EXPECT_EQ(note->alarmTime, SeoulTime(2006, 3, 15, 12, 7));
    EXPECT_EQ(frame->alarms.alarmNotes, QList<CNote*>{note});
    EXPECT_EQ(g_modalDepth, 0);
    EXPECT_EQ(frame->noteDialogOpen, 0);
    EXPECT_FALSE(IsInputBlocked(note));
}

TEST_F(AlarmRing, TheMinuteTypedOrChosenFromTheListIsTheMinuteStored) {
    // 10:00 now; the dialog proposes 10:30, and every minute below is later than now.
    const struct {
        const char* typed;  // into the minute box, over its whole text
        int downs;          // or so many steps down its list from the proposed minute
        int minute;
    } cases[] = {
        {"1", 0, 1},  {"2", 0, 2},     {"3", 0, 3},      {"4", 0, 4},      {"5", 0, 5},
        {"02", 0, 2}, {nullptr, 2, 5}, {nullptr, 3, 10}, {nullptr, 7, 30}, {nullptr, 12, 55},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed ? c.typed : std::to_string(c.downs) + " down");
        CNote* note = NewNote();
        WhenShown<CAlarmSetDlg>([&](CAlarmSetDlg* d) {
            auto* minute = d->Item<QComboBox>(1066);
            minute->setFocus();
            if (c.typed) {
                minute->lineEdit()->selectAll();
                QTest::keyClicks(minute->lineEdit(), c.typed);
            }
            for (int i = 0; i < c.downs; ++i) QTest::keyClick(minute, Qt::Key_Down);
            ClickOk(d);
        });
        note->OnAlarmButton();
        EXPECT_EQ(note->alarmState, AlarmSet);
        EXPECT_EQ(note->alarmTime, SeoulTime(2006, 3, 15, 10, c.minute));
        EXPECT_TRUE(modal.asked.isEmpty()) << modal.asked.join(' ').toStdString();
    }
}

TEST_F(AlarmRing, CancellingTheSettingDialogLeavesNoAlarm) {
    CNote* note = frame->allNotes.first();
    WhenShown<CAlarmSetDlg>([](CAlarmSetDlg* d) { d->Item<QPushButton>(2)->click(); });
    EXPECT_TRUE(note->OnCommand(ID_SET_ALARM));
    EXPECT_EQ(note->alarmState, AlarmNone);
    EXPECT_TRUE(frame->alarms.alarmNotes.isEmpty());
    EXPECT_EQ(g_modalDepth, 0);
}

TEST_F(AlarmRing, DiscardingFromTheAnswerAsksAsForANoteWithoutAlarm) {
    for (int answer : {IDNO, IDYES}) {
        QPointer<CNote> note = RingingNote("hello");
        modal.asked.clear();
        modal.answers = {answer};
        WhenShown<CAlarmRingDlg>([](CAlarmRingDlg* d) {
            d->Item<QRadioButton>(1015)->setChecked(true);
            ClickOk(d);
        });
        EXPECT_TRUE(frame->alarms.AnswerRing(note));
        EXPECT_EQ(modal.asked, QStringList{LoadString(57379)});
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (answer == IDNO) {
            ASSERT_FALSE(note.isNull());
            EXPECT_EQ(note->alarmState, AlarmNone);
            EXPECT_TRUE(frame->allNotes.contains(note.data()));
        } else {
            EXPECT_TRUE(note.isNull());
        }
        EXPECT_TRUE(frame->alarms.ringQueue.isEmpty());
        EXPECT_TRUE(frame->alarms.alarmNotes.isEmpty());
    }
}

TEST(DiscardQuestionTable, AllEightRows) {
    const struct {
        bool text;
        int state, skip;
        unsigned question;
    } rows[] = {
        {true, AlarmSet, 0, 57380},  {true, AlarmSet, 1, 0},      {true, AlarmRinging, 0, 0},
        {true, AlarmNone, 1, 57379}, {false, AlarmSet, 0, 57381}, {false, AlarmSet, 5, 0},
        {false, AlarmRinging, 0, 0}, {false, AlarmNone, 0, 0},
    };
    for (const auto& r : rows)
        EXPECT_EQ(DiscardQuestion(r.text, r.state, r.skip), r.question)
            << r.text << " " << r.state << " " << r.skip;
}

TEST_F(AlarmRing, AScreenReaderFindsEveryControlOfTheAlarmDialogsNamed) {
    CAlarmSetDlg set(frame->allNotes.first());
    set.show();
    EXPECT_EQ(UnnamedTabStops(&set), QStringList());
    CNote* note = RingingNote("text");
    QStringList unnamed{"not shown"};
    WhenShown<CAlarmRingDlg>([&](CAlarmRingDlg* d) {
        unnamed = UnnamedTabStops(d);
        QTest::keyClick(d, Qt::Key_Escape);
    });
    EXPECT_TRUE(frame->alarms.AnswerRing(note));
    EXPECT_EQ(unnamed, QStringList());
}
}  // namespace
