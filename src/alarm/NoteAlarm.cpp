// SPDX-License-Identifier: GPL-3.0-or-later
// The alarm of a note and the main frame's alarm lists: setting, cancelling, ringing,
// answering and the alarm list.
#include <QApplication>
#include <QKeyEvent>
#include <QWindow>

#include "alarm/AlarmDialogs.h"
#include "alarm/AlarmListDlg.h"
#include "alarm/AlarmRing.h"
#include "app/MainFrame.h"
#include "note/Note.h"
#include "note/NoteEdit.h"
#include "platform/Cp949.h"
#include "platform/MessageBox.h"
#include "platform/ModalLoop.h"
#include "platform/Sound.h"
#include "platform/Window.h"
#include "res/CommandIds.h"
#include "settings/AlarmTime.h"

int ringPhase = 0;

namespace {

constexpr unsigned IDS_CANCEL_ALARM = 57378;
constexpr unsigned IDS_ALARM_RINGING = 57500;
constexpr int kRingPeriodMs = 500;

// F1 in any window of the program asks the main frame for the alarm list, as the
// platform's help key did. Windows whose input is blocked (disabled notes, owners of a
// modal run) do not take keys.
class AlarmListKey : public QObject {
public:
    AlarmListKey(CMainFrame* frame, QObject* parent) : QObject(parent), frame_(frame) {}

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
        auto* key = static_cast<QKeyEvent*>(e);
        if (key->key() != Qt::Key_F1 || (key->modifiers() & ~Qt::KeypadModifier)) return false;
        QWidget* window = static_cast<QWidget*>(watched)->window();
        if (!window || IsInputBlocked(window)) return false;
        if (!key->isAutoRepeat()) PostCommand(frame_, ID_HELP);
        return true;
    }

private:
    CMainFrame* frame_;
};

QPointer<CAlarmListDlg>& OpenList() {
    static QPointer<CAlarmListDlg> open;
    return open;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// The note's side.

void CNote::MapAlarmCommands() {
    MapCommand(
        ID_SET_ALARM, [this] { SetAlarm(this); }, [this] { return alarmState == AlarmNone; });
    MapCommand(
        ID_CANCEL_ALARM, [this] { CancelAlarm(); }, [this] { return alarmState == AlarmSet; });
}

void CNote::SetAlarmState(int state) {
    alarmState = state;
    TellChanged();
    if (state == AlarmRinging && folded) {
        Unfold();
    } else {
        update();
    }
}

bool CNote::IsAlarmDue(std::int64_t now) const {
    return AlarmDue(alarmState, alarmTime, now);
}

bool CNote::ClearAlarm() {
    if (alarmState == AlarmSet) {
        SetAlarmState(AlarmNone);
        if (mainFrame) mainFrame->RemoveAlarmNote(this);
    } else if (alarmState == AlarmRinging) {
        SetAlarmState(AlarmNone);
        if (mainFrame) mainFrame->RemoveRingingNote(this);
    }
    return true;
}

void CNote::SetAlarm(QWidget* anchor) {
    if (!anchor) return;
    QPointer<CNote> self(this);
    CMainFrame* frame = mainFrame;
    ModalDepthGuard depth;
    if (frame) frame->noteDialogOpen = 1;
    CAlarmSetDlg dialog(anchor, nullptr);
    const int result = dialog.DoModal();
    if (frame) frame->noteDialogOpen = 0;
    if (!self || IsDestroyed()) return;
    if (result == IDOK && !ModalLoopsEnding()) {
        // Only a note without alarm is offered the dialog; should one have come meanwhile,
        // the new choice replaces it and the lists stay consistent.
        if (alarmState != AlarmNone) ClearAlarm();
        alarmTime = dialog.alarmTime;
        SetAlarmState(AlarmSet);
        if (frame) frame->AddAlarmNote(this);
    }
    update();
}

void CNote::CancelAlarm() {
    QPointer<CNote> self(this);
    int answer = IDNO;
    {
        ModalDepthGuard depth;
        answer = AfxMessageBox(IDS_CANCEL_ALARM, MB_YESNO | MB_ICONQUESTION);
    }
    if (!self || IsDestroyed() || answer != IDYES) return;
    ClearAlarm();
    update();
}

void CNote::OnAlarmButton() {
    if (!mainFrame) return;
    if (alarmState == AlarmRinging) {
        // Answering disables and enables the notes itself.
        AnswerRing();
        return;
    }
    CMainFrame* frame = mainFrame;
    QPointer<CNote> self(this);
    frame->EnableNotes(false);
    if (alarmState == AlarmNone) {
        SetAlarm(this);
    } else if (alarmState == AlarmSet) {
        CancelAlarm();
    }
    if (self) update();
    frame->EnableNotes(true);
}

bool CNote::AnswerRing() {
    if (!mainFrame || mainFrame->ringQueue.isEmpty() || alarmState != AlarmRinging) return false;
    CMainFrame* frame = mainFrame;
    QPointer<CNote> self(this);
    frame->EnableNotes(false);
    // The ring of this note ends here, whatever the answer.
    SetAlarmState(AlarmNone);
    frame->RemoveRingingNote(this);

    CAlarmRingDlg dialog(frame, this, frame->settings.snoozeAmount, frame->settings.snoozeUnit,
                         nullptr);
    dialog.DoModal();
    frame->EnableNotes(true);
    if (!self || IsDestroyed() || ModalLoopsEnding()) return true;

    int choice = dialog.ringChoice;
    if (choice == CAlarmRingDlg::RingSnooze) {
        const std::optional<std::int32_t> moment = SnoozeMoment(AlarmNow(), dialog.snoozeSeconds);
        if (moment && alarmState == AlarmNone) {
            alarmTime = *moment;
            SetAlarmState(AlarmSet);
            frame->AddAlarmNote(this);
        } else if (!moment) {
            choice = CAlarmRingDlg::RingShow;
        }
    }
    if (choice == CAlarmRingDlg::RingShow) {
        Reveal(true, true);
        if (self) activateWindow();
    } else if (choice == CAlarmRingDlg::RingDiscard) {
        Discard();
        return true;
    }
    if (self) update();
    return true;
}

QString CNote::FormatAlarmTime() const {
    return FormatAlarmText(alarmTime);
}

int CNote::CompareAlarm(const CNote& other) const {
    const std::string mine = edit ? CopyText(edit) : std::string();
    const std::string theirs = other.edit ? CopyText(other.edit) : std::string();
    return CompareAlarmKeys(alarmTime, mine, other.alarmTime, theirs);
}

// ---------------------------------------------------------------------------------------
// The main frame's side.

void CMainFrame::AddAlarmNote(CNote* note) {
    if (!note) return;
    if (!alarmNotes.contains(note)) alarmNotes.append(note);
    note->update();
}

void CMainFrame::RemoveAlarmNote(CNote* note) {
    alarmNotes.removeAll(note);
    if (note && !note->IsDestroyed()) note->update();
}

void CMainFrame::PostAlarmCheck() {
    if (alarmNotes.isEmpty()) return;
    QMetaObject::invokeMethod(
        MessagePort(), [this] { CheckAlarms(); }, Qt::QueuedConnection);
}

void CMainFrame::CheckAlarms() {
    if (alarmNotes.isEmpty() || !IsWindow()) return;
    const std::int64_t now = AlarmNow();
    // A notice runs its own loop, in which notes may be discarded and alarms set or
    // cleared: walk a guarded copy and act only on notes still waiting.
    QList<QPointer<CNote>> walk;
    for (CNote* note : alarmNotes) walk.append(note);
    for (const QPointer<CNote>& note : walk) {
        if (!IsWindow()) return;
        if (!note || note->IsDestroyed() || !alarmNotes.contains(note.data())) continue;
        if (note->IsAlarmDue(now)) RingNote(kRingPeriodMs, note);
    }
}

void CMainFrame::RingNote(int period, CNote* note) {
    if (!note) return;
    QPointer<CNote> guard(note);
    note->SetAlarmState(AlarmNone);
    RemoveAlarmNote(note);
    AfxMessageBox(IDS_ALARM_RINGING, MB_OK);
    if (!guard || guard->IsDestroyed() || !IsWindow()) return;
    // An alarm set anew while the notice was up stands; the old one has been announced.
    if (note->alarmState != AlarmNone) return;
    note->SetAlarmState(AlarmRinging);
    if (!ringQueue.contains(note)) ringQueue.append(note);
    ringSoundsLeft = 5;
    if (ringQueue.size() == 1) SetTimer(TIMER_RING, period);
}

void CMainFrame::RingTick() {
    if (ringQueue.isEmpty()) {
        KillTimer(TIMER_RING);
        return;
    }
    const QList<CNote*> ringing = ringQueue;
    for (CNote* note : ringing) note->BlinkRing();
    if (ringSoundsLeft > 0 && ringPhase == 1) {
        PlaySoundFile(FromCp949(settings.alarmSound));
        --ringSoundsLeft;
    }
    ringPhase = ringPhase == 1 ? 0 : 1;
}

void CMainFrame::RemoveRingingNote(CNote* note) {
    ringQueue.removeAll(note);
    // Any note leaving the ring ends the sounds for all.
    if (ringSoundsLeft > 0) StopSound();
    ringSoundsLeft = 0;
    if (ringQueue.isEmpty()) KillTimer(TIMER_RING);
}

void CMainFrame::OpenAlarmList() {
    if (QPointer<CAlarmListDlg>& open = OpenList()) {
        SetForegroundWindow(open);
        return;
    }
    noteDialogOpen = 1;
    CAlarmListDlg dialog(alarmNotes, ringQueue, nullptr);
    OpenList() = &dialog;
    dialog.DoModal();
    noteDialogOpen = 0;
}

CCmdTarget::CommandHandler CMainFrame::AlarmListCommand() {
    qApp->installEventFilter(new AlarmListKey(this, MessagePort()));
    return [this] { OpenAlarmList(); };
}
