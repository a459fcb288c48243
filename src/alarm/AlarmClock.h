// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QPointer>

#include "platform/Dispatch.h"

class AlarmHost;
class CAlarmListDlg;
class CNote;
class QWidget;

// The alarms of all notes: setting and cancelling them, the check that finds due ones, the
// ring with its blinking and sounds (timer 1), answering a ringing note and the alarm list.
// alarmNotes holds exactly the notes whose alarm is set, ringQueue exactly those that ring,
// in the order they started; neither owns its notes.
class CAlarmClock : public CCmdTarget {
public:
    explicit CAlarmClock(AlarmHost& host);

    // The alarm-setting dialog for note, centred on anchor (the note or the manager); arms
    // the note on OK.
    void SetAlarm(CNote* note, QWidget* anchor);
    // Asks before clearing the note's alarm (command 32792).
    void CancelAlarm(CNote* note);
    // A press in a ringing note answers the ring with the answer dialog; true when it did
    // (the press is used up), false when the note does not ring.
    bool AnswerRing(CNote* note);

    void AddAlarmNote(CNote* note);
    void RemoveAlarmNote(CNote* note);
    void RemoveRingingNote(CNote* note);
    // The note is gone: out of both lists, and the desktop's notification of a notice still
    // open for it is taken down.
    void ForgetNote(CNote* note);
    // Timer 2 of the main frame posts the alarm check, so that its notices run outside the
    // timer handler.
    void PostAlarmCheck();
    void CheckAlarms();
    // Announces a due note with the notice and a notification on the desktop, then lets it
    // ring (period: the ring tick, 500 ms). Either answers both: the notification's
    // "다시 알림" snoozes by the settings' snooze amount and unit, its "확인" is the
    // notice's OK.
    void RingNote(int period, CNote* note);
    // Timer 1: blinking and the alarm sounds.
    void RingTick();
    // Command 57670: the alarm list, one at a time.
    void OpenAlarmList();

    void OnTimer(UINT timerId) override;

    QList<CNote*> alarmNotes;
    QList<CNote*> ringQueue;
    int ringSoundsLeft = 0;
    // Which half of the ring tick comes next: the alarm sound plays on the ticks where it is
    // 1. Flipped on every tick and never reset, so it carries over from one ring to the next.
    int ringPhase = 0;

private:
    struct OpenNotice;
    // After the notice of note: it rings, or with snooze it is set again a snooze later.
    void AfterNotice(const QPointer<CNote>& note, int period, bool snooze);

    AlarmHost& host_;
    QPointer<CAlarmListDlg> openList_;
    // The notices open now, innermost last.
    QList<OpenNotice*> openNotices_;
};
