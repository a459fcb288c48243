// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPointer>
#include <QString>
#include <cstdint>

#include "settings/NoteDialog.h"

class CNote;

// Moves dialog, without resizing, so that its client area's size centres it on anchor's
// rectangle on the screen; before the dialog is first shown (CenterOn).
void CenterDialogOn(QWidget* dialog, const QWidget* anchor);

// The alarm-setting dialog (template 120): proposes the local time 30 minutes from now
// and accepts only a later moment.
class CAlarmSetDlg : public CNoteDialog {
    Q_OBJECT
public:
    explicit CAlarmSetDlg(QWidget* anchor, QWidget* parent = nullptr);

    QPointer<QWidget> anchorWnd;
    std::int32_t alarmTime = 0;
    int amPmRadio = 0;
    int day = 0;
    QString amPmText;
    int hour = 0;
    int minute = 0;
    int month = 0;
    int year = 0;
    int isAm = 1;

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnControlClicked(int id) override;
};

// The answer dialog of a ringing note (template 158): snooze, discard or just show.
class CAlarmRingDlg : public CNoteDialog {
    Q_OBJECT
public:
    enum RingChoice { RingSnooze = 0, RingShow = 1, RingDiscard = 2 };

    CAlarmRingDlg(CNote* anchor, int amount, int unit, QWidget* parent = nullptr);

    std::int32_t snoozeAmount = 0;
    int snoozeUnit = 0;
    std::int32_t snoozeSeconds = 0;
    int ringChoice = RingShow;
    QPointer<CNote> anchorWnd;

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    bool eventFilter(QObject* watched, QEvent* e) override;
};
