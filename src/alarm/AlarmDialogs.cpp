// SPDX-License-Identifier: GPL-3.0-or-later
#include "alarm/AlarmDialogs.h"

#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QRadioButton>

#include "note/Note.h"
#include "platform/MessageBox.h"
#include "platform/Window.h"
#include "settings/AlarmTime.h"

namespace {

constexpr int kHourList = 1065;
constexpr int kMinuteBox = 1066;
constexpr int kAmPmList = 1067;
constexpr int kYearList = 1068;
constexpr int kMonthList = 1069;
constexpr int kDayList = 1070;
constexpr int kAmRadio = 1105;
constexpr int kPmRadio = 1106;

constexpr int kSnoozeRadio = 1013;
constexpr int kDiscardRadio = 1015;
constexpr int kAmountBox = 1020;
constexpr int kUnitList = 1021;

constexpr unsigned IDS_BAD_MINUTE = 57345;
constexpr unsigned IDS_NOT_LATER = 57346;

void FillNumbers(QComboBox* combo, int first, int last, int step = 1) {
    if (!combo) return;
    for (int n = first; n <= last; n += step) combo->addItem(QString::number(n));
}

void Select(QComboBox* combo, int index) {
    if (!combo) return;
    combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
}

void Check(QAbstractButton* button, bool checked) {
    if (button) button->setChecked(checked);
}

}  // namespace

void CenterDialogOn(QWidget* dialog, const QWidget* anchor) {
    if (!dialog || !anchor) return;
    CenterOn(dialog, anchor->isWindow() ? anchor->frameGeometry()
                                        : QRect(anchor->mapToGlobal(QPoint(0, 0)), anchor->size()));
}

// ---------------------------------------------------------------------------------------
// Alarm setting.

CAlarmSetDlg::CAlarmSetDlg(QWidget* anchor, QWidget* parent)
    : CNoteDialog(120, parent), anchorWnd(anchor) {
    int second = 0;
    SplitLocalTime(true, year, month, day, hour, minute, second, amPmText, 0, true);
    // Before the window exists, so that the window manager places it by its frame.
    if (anchorWnd) CenterDialogOn(this, anchorWnd);
}

bool CAlarmSetDlg::OnInitDialog() {
    auto* years = Item<QComboBox>(kYearList);
    if (years) {
        for (int n = 4; n <= 99; ++n) years->insertItem(n - 4, QString::asprintf("2%03d", n));
    }
    FillNumbers(Item<QComboBox>(kHourList), 1, 12);
    FillNumbers(Item<QComboBox>(kMinuteBox), 0, 55, 5);
    if (auto* amPm = Item<QComboBox>(kAmPmList)) amPm->addItems({"오전", "오후"});
    FillNumbers(Item<QComboBox>(kMonthList), 1, 12);
    FillNumbers(Item<QComboBox>(kDayList), 1, 31);

    Select(years, year - 104);
    Select(Item<QComboBox>(kMonthList), month - 1);
    Select(Item<QComboBox>(kDayList), day - 1);
    Select(Item<QComboBox>(kHourList), hour - 1);
    // The minute need not be one the list offers.
    if (auto* minutes = Item<QComboBox>(kMinuteBox)) {
        minutes->setCurrentIndex(-1);
        minutes->setEditText(QString::number(minute));
    }

    if (amPmText == QStringLiteral("오전")) {
        amPmRadio = 0;
        isAm = 1;
    } else {
        amPmRadio = 1;
        isAm = 0;
    }
    Check(Item<QRadioButton>(kAmRadio), amPmRadio == 0);
    Check(Item<QRadioButton>(kPmRadio), amPmRadio == 1);

    return true;
}

void CAlarmSetDlg::OnControlClicked(int id) {
    if (id == kAmRadio) isAm = 1;
    if (id == kPmRadio) isAm = 0;
}

void CAlarmSetDlg::OnOK() {
    const std::int64_t now = AlarmNow();
    AlarmInput input;
    input.year = GetDlgItemText(kYearList);
    input.month = GetDlgItemText(kMonthList);
    input.day = GetDlgItemText(kDayList);
    input.hour = GetDlgItemText(kHourList);
    input.minute = GetDlgItemText(kMinuteBox);
    input.am = isAm == 1;
    amPmText = input.am ? QStringLiteral("오전") : QStringLiteral("오후");

    const AlarmInputCheck check = CheckAlarmInput(input, now);
    if (check.result == AlarmInputResult::BadMinute) {
        AfxMessageBox(IDS_BAD_MINUTE, MB_OK | MB_ICONSTOP);
        if (QWidget* box = GetDlgItem(kMinuteBox)) box->setFocus();
        return;
    }
    year = LenientNumber(input.year);
    month = LenientNumber(input.month);
    day = LenientNumber(input.day);
    hour = To24Hour(LenientNumber(input.hour), input.am);
    minute = *ParseWholeNumber(input.minute);
    if (check.result == AlarmInputResult::NotLater) {
        AfxMessageBox(IDS_NOT_LATER, MB_OK | MB_ICONSTOP);
        return;
    }
    alarmTime = check.time;
    EndDialog(IDOK);
}

// ---------------------------------------------------------------------------------------
// Answering a ring.

CAlarmRingDlg::CAlarmRingDlg(CNote* anchor, int amount, int unit, QWidget* parent)
    : CNoteDialog(158, parent), snoozeAmount(amount), snoozeUnit(unit), anchorWnd(anchor) {
    // Before the window exists, so that the window manager places it by its frame.
    if (anchorWnd) CenterDialogOn(this, anchorWnd);
}

bool CAlarmRingDlg::OnInitDialog() {
    Check(Item<QRadioButton>(kSnoozeRadio), false);
    Check(Item<QRadioButton>(kDiscardRadio), false);
    auto* units = Item<QComboBox>(kUnitList);
    if (units) {
        units->addItems({"분", "시간", "일"});
        Select(units, snoozeUnit);
        units->installEventFilter(this);
    }
    if (auto* amount = Item<QLineEdit>(kAmountBox)) {
        amount->setText(QString::number(snoozeAmount));
        amount->installEventFilter(this);
    }
    return true;
}

bool CAlarmRingDlg::eventFilter(QObject* watched, QEvent* e) {
    // Going to the amount or the unit means snoozing.
    if (e->type() == QEvent::FocusIn &&
        (watched == GetDlgItem(kAmountBox) || watched == GetDlgItem(kUnitList)))
        Check(Item<QRadioButton>(kSnoozeRadio), true);
    return CNoteDialog::eventFilter(watched, e);
}

void CAlarmRingDlg::OnOK() {
    auto* snooze = Item<QRadioButton>(kSnoozeRadio);
    auto* discard = Item<QRadioButton>(kDiscardRadio);
    const bool snoozing = snooze && snooze->isChecked();
    const bool discarding = discard && discard->isChecked();

    const std::optional<int> amount = ParseWholeNumber(GetDlgItemText(kAmountBox));
    if (!amount) {
        MessageBoxText(QStringLiteral("정수를 입력하십시오."), MB_OK | MB_ICONEXCLAMATION);
        if (QWidget* box = GetDlgItem(kAmountBox)) box->setFocus();
        return;
    }
    snoozeAmount = *amount;

    if (snoozing) {
        // No unit chosen (a unit setting outside the list): minutes.
        const auto* units = Item<QComboBox>(kUnitList);
        const int unit = units ? units->currentIndex() : -1;
        const std::optional<std::int32_t> seconds = SnoozeSeconds(snoozeAmount, unit);
        const std::optional<std::int32_t> moment =
            seconds ? SnoozeMoment(AlarmNow(), *seconds) : std::nullopt;
        if (!moment) {
            // A moment past 2038-01-19 03:14:07 UTC cannot be stored.
            MessageBoxText(QStringLiteral("알람을 그만큼 연장할 수 없습니다. 연장한 시각이 "
                                          "2038년 1월 19일보다 앞서도록 줄여 주십시오."),
                           MB_OK | MB_ICONSTOP);
            if (QWidget* box = GetDlgItem(kAmountBox)) box->setFocus();
            return;
        }
        snoozeSeconds = *seconds;
        ringChoice = RingSnooze;
    } else if (discarding) {
        ringChoice = RingDiscard;
    }
    EndDialog(IDOK);
}
