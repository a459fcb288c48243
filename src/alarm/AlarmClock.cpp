// SPDX-License-Identifier: GPL-3.0-or-later
// The alarm clock: setting, cancelling, checking, ringing, answering and the alarm list.
#include "alarm/AlarmClock.h"

#include "alarm/AlarmDialogs.h"
#include "alarm/AlarmHost.h"
#include "alarm/AlarmListDlg.h"
#include "note/Note.h"
#include "note/NoteListTitle.h"
#include "platform/Cp949.h"
#include "platform/DesktopNotifier.h"
#include "platform/MessageBox.h"
#include "platform/ModalLoop.h"
#include "platform/Sound.h"
#include "platform/Window.h"
#include "res/CommandIds.h"
#include "res/Pictures.h"
#include "res/Strings.h"
#include "settings/AlarmTime.h"
#include "settings/NoteSettings.h"

namespace {

constexpr unsigned IDS_CANCEL_ALARM = 57378;
constexpr unsigned IDS_ALARM_RINGING = 57500;
constexpr int kRingPeriodMs = 500;

const QString kSnoozeAction = QStringLiteral("snooze");
const QString kOkAction = QStringLiteral("ok");
constexpr unsigned kApplicationIcon = 168;
constexpr int kNotificationIconSize = 48;

// What the desktop shows of a note that rings: the alarm, the note's title, the answers.
DesktopNotification RingNotification(const CNote& note) {
    DesktopNotification n;
    n.appName = LoadString(IDS_APP_TITLE);
    n.appIcon = QStringLiteral("duduzoz");  // the desktop entry's Icon=
    n.image = RenderIconImage(kApplicationIcon, kNotificationIconSize);
    n.desktopEntry = QStringLiteral(DUDUZOZ_DESKTOP_ENTRY);
    n.summary = QStringLiteral("알람");
    n.body = NoteListTitle(note);
    n.actions = {{kSnoozeAction, QStringLiteral("다시 알림")}, {kOkAction, QStringLiteral("확인")}};
    n.urgency = DesktopNotification::Critical;
    n.expireTimeoutMs = 0;  // until it is answered
    return n;
}

}  // namespace

// A notice on the screen and the notification on the desktop that goes with it.
struct CAlarmClock::OpenNotice {
    CNote* note = nullptr;
    DesktopNotifier::Id notification = 0;
    OutsideAnswer answer;
    bool answeredOnDesktop = false;
};

CAlarmClock::CAlarmClock(AlarmHost& host) : host_(host) {}

// ---------------------------------------------------------------------------------------
// A note's alarm.

void CAlarmClock::SetAlarm(CNote* note, QWidget* anchor) {
    if (!note || !anchor) return;
    QPointer<CNote> self(note);
    ModalDepthGuard depth;
    host_.SetNoteDialogOpen(1);
    CAlarmSetDlg dialog(anchor, nullptr);
    const int result = dialog.DoModal();
    host_.SetNoteDialogOpen(0);
    if (!self || note->IsDestroyed()) return;
    if (result == IDOK && !ModalLoopsEnding()) {
        // Only a note without alarm is offered the dialog; should one have come meanwhile,
        // the new choice replaces it and the lists stay consistent.
        if (note->alarmState != AlarmNone) note->ClearAlarm();
        note->alarmTime = dialog.alarmTime;
        note->SetAlarmState(AlarmSet);
        AddAlarmNote(note);
    }
    note->update();
}

void CAlarmClock::CancelAlarm(CNote* note) {
    if (!note) return;
    QPointer<CNote> self(note);
    int answer = IDNO;
    {
        ModalDepthGuard depth;
        answer = AfxMessageBox(IDS_CANCEL_ALARM, MB_YESNO | MB_ICONQUESTION);
    }
    if (!self || note->IsDestroyed() || answer != IDYES) return;
    note->ClearAlarm();
    note->update();
}

bool CAlarmClock::AnswerRing(CNote* note) {
    if (!note || ringQueue.isEmpty() || note->alarmState != AlarmRinging) return false;
    QPointer<CNote> self(note);
    host_.EnableNotes(false);
    // The ring of this note ends here, whatever the answer.
    note->SetAlarmState(AlarmNone);
    RemoveRingingNote(note);

    const NoteSettings& settings = host_.Settings();
    CAlarmRingDlg dialog(note, settings.snoozeAmount, settings.snoozeUnit, nullptr);
    dialog.DoModal();
    host_.EnableNotes(true);
    if (!self || note->IsDestroyed() || ModalLoopsEnding()) return true;

    int choice = dialog.ringChoice;
    if (choice == CAlarmRingDlg::RingSnooze) {
        const std::optional<std::int32_t> moment = SnoozeMoment(AlarmNow(), dialog.snoozeSeconds);
        if (moment && note->alarmState == AlarmNone) {
            note->alarmTime = *moment;
            note->SetAlarmState(AlarmSet);
            AddAlarmNote(note);
        } else if (!moment) {
            choice = CAlarmRingDlg::RingShow;
        }
    }
    if (choice == CAlarmRingDlg::RingShow) {
        note->Reveal(true, true);
        if (self) note->activateWindow();
    } else if (choice == CAlarmRingDlg::RingDiscard) {
        note->Discard();
        return true;
    }
    if (self) note->update();
    return true;
}

// ---------------------------------------------------------------------------------------
// The lists, the check and the ring.

void CAlarmClock::AddAlarmNote(CNote* note) {
    if (!note) return;
    if (!alarmNotes.contains(note)) alarmNotes.append(note);
    note->update();
}

void CAlarmClock::RemoveAlarmNote(CNote* note) {
    alarmNotes.removeAll(note);
    if (note && !note->IsDestroyed()) note->update();
}

void CAlarmClock::PostAlarmCheck() {
    if (alarmNotes.isEmpty()) return;
    QMetaObject::invokeMethod(
        MessagePort(), [this] { CheckAlarms(); }, Qt::QueuedConnection);
}

void CAlarmClock::CheckAlarms() {
    if (alarmNotes.isEmpty() || !host_.IsWindow()) return;
    const std::int64_t now = AlarmNow();
    // A notice runs its own loop, in which notes may be discarded and alarms set or
    // cleared: walk a guarded copy and act only on notes still waiting.
    QList<QPointer<CNote>> walk;
    for (CNote* note : alarmNotes) walk.append(note);
    for (const QPointer<CNote>& note : walk) {
        if (!host_.IsWindow()) return;
        if (!note || note->IsDestroyed() || !alarmNotes.contains(note.data())) continue;
        if (note->IsAlarmDue(now)) RingNote(kRingPeriodMs, note);
    }
}

void CAlarmClock::RingNote(int period, CNote* note) {
    if (!note) return;
    QPointer<CNote> guard(note);
    note->SetAlarmState(AlarmNone);
    RemoveAlarmNote(note);

    OpenNotice notice;
    notice.note = note;
    // The notifier calls back only while the notification is posted, and it is withdrawn
    // before the notice ends.
    notice.notification = Notifications().Post(RingNotification(*note),
                                               [this, &notice, guard, period](const QString& key) {
                                                   notice.answeredOnDesktop = true;
                                                   notice.answer.Give(IDOK);
                                                   AfterNotice(guard, period, key == kSnoozeAction);
                                               });
    openNotices_.append(&notice);
    AfxMessageBox(IDS_ALARM_RINGING, MB_OK, notice.answer);
    openNotices_.removeOne(&notice);
    Notifications().Withdraw(notice.notification);
    if (!notice.answeredOnDesktop) AfterNotice(guard, period, false);
}

void CAlarmClock::AfterNotice(const QPointer<CNote>& note, int period, bool snooze) {
    if (!note || note->IsDestroyed() || !host_.IsWindow()) return;
    // An alarm set anew while the notice was up stands; the old one has been announced.
    if (note->alarmState != AlarmNone) return;
    if (snooze) {
        const NoteSettings& settings = host_.Settings();
        const std::optional<std::int32_t> seconds =
            SnoozeSeconds(settings.snoozeAmount, settings.snoozeUnit);
        const std::optional<std::int32_t> moment =
            seconds ? SnoozeMoment(AlarmNow(), *seconds) : std::nullopt;
        // A snooze past the last moment a note can store rings now instead.
        if (moment) {
            note->alarmTime = *moment;
            note->SetAlarmState(AlarmSet);
            AddAlarmNote(note);
            return;
        }
    }
    note->SetAlarmState(AlarmRinging);
    if (!ringQueue.contains(note)) ringQueue.append(note);
    ringSoundsLeft = 5;
    if (ringQueue.size() == 1) SetTimer(TIMER_RING, period);
}

void CAlarmClock::OnTimer(UINT timerId) {
    if (timerId == TIMER_RING) RingTick();
}

void CAlarmClock::RingTick() {
    if (ringQueue.isEmpty()) {
        KillTimer(TIMER_RING);
        return;
    }
    const QList<CNote*> ringing = ringQueue;
    for (CNote* note : ringing) note->BlinkRing();
    if (ringSoundsLeft > 0 && ringPhase == 1) {
        PlaySoundFile(FromCp949(host_.Settings().alarmSound));
        --ringSoundsLeft;
    }
    ringPhase = ringPhase == 1 ? 0 : 1;
}

void CAlarmClock::RemoveRingingNote(CNote* note) {
    ringQueue.removeAll(note);
    // Any note leaving the ring ends the sounds for all.
    if (ringSoundsLeft > 0) StopSound();
    ringSoundsLeft = 0;
    if (ringQueue.isEmpty()) KillTimer(TIMER_RING);
}

void CAlarmClock::ForgetNote(CNote* note) {
    alarmNotes.removeOne(note);
    ringQueue.removeOne(note);
    for (OpenNotice* notice : openNotices_) {
        if (notice->note != note) continue;
        Notifications().Withdraw(notice->notification);
        notice->note = nullptr;
    }
}

void CAlarmClock::OpenAlarmList() {
    if (openList_) {
        SetForegroundWindow(openList_);
        return;
    }
    host_.SetNoteDialogOpen(1);
    CAlarmListDlg dialog(alarmNotes, ringQueue, nullptr);
    openList_ = &dialog;
    dialog.DoModal();
    host_.SetNoteDialogOpen(0);
}
