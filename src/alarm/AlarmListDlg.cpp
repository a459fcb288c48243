// SPDX-License-Identifier: GPL-3.0-or-later
#include "alarm/AlarmListDlg.h"

#include <qdrawutil.h>
#include <QAbstractItemDelegate>
#include <QHideEvent>
#include <QListWidget>
#include <QPainter>
#include <QTimer>
#include <cmath>
#include <utility>

#include "note/Note.h"
#include "note/NoteAccessible.h"
#include "note/NoteEdit.h"
#include "note/NoteHost.h"
#include "platform/Cp949.h"
#include "platform/LogFont.h"
#include "res/CommandIds.h"
#include "res/Pictures.h"

namespace {

constexpr int kList = 2301;
constexpr int kLineHeight = 20;
constexpr int kShowButton = 1060;
constexpr int kClearButton = 1061;
constexpr int kDiscardButton = 1062;

// Each line is painted by the dialog; the list only keeps the places.
class AlarmLineDelegate : public QAbstractItemDelegate {
public:
    AlarmLineDelegate(CAlarmListDlg* dialog, QObject* parent)
        : QAbstractItemDelegate(parent), dialog_(dialog) {}

    void paint(QPainter* p, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const QList<CNote*> lines = dialog_->Lines();
        CNote* note = index.row() < lines.size() ? lines[index.row()] : nullptr;
        p->save();
        dialog_->DrawLine(*p, option.rect, note, option.state & QStyle::State_Selected);
        p->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        return QSize(option.rect.width(), kLineHeight);
    }

private:
    CAlarmListDlg* dialog_;
};

}  // namespace

QString AlarmLineText(const CNote* note) {
    std::string text = note && note->Edit() ? CopyText(note->Edit()) : std::string();
    if (text.size() > 39) text.resize(39);
    for (char& c : text)
        if (c == '\r' || c == '\n') c = ' ';
    return FromCp949(text);
}

CAlarmListDlg::CAlarmListDlg(const QList<CNote*>& alarms, const QList<CNote*>& rings,
                             QWidget* parent)
    : CDialog(IDD_ALARM_LIST, parent), alarmNotes(alarms), ringQueue(rings) {}

CAlarmListDlg::~CAlarmListDlg() = default;

bool CAlarmListDlg::OnInitDialog() {
    // The three small picture buttons only show what the buttons beside them do.
    const std::pair<int, unsigned> pictures[] = {{1028, 148}, {1030, 149}, {1029, 210}};
    for (const auto& [id, picture] : pictures) {
        SetOwnerDraw(
            id, [this, picture = picture](QPainter& p, const QRect& r, bool pressed, bool) {
                p.fillRect(r, palette().button());
                qDrawShadePanel(&p, r, palette(), pressed, 1);
                const QImage& image = LoadPicture(picture);
                const QPoint at = r.center() - QPoint(image.width() / 2, image.height() / 2) +
                                  (pressed ? QPoint(1, 1) : QPoint());
                p.drawImage(at, image);
            });
    }
    // The template names neither the list nor the pictures: the list is the dialog's, each
    // picture is named as the button beside it.
    for (const auto& [picture, button] :
         {std::pair{1028, kShowButton}, std::pair{1030, kClearButton},
          std::pair{1029, kDiscardButton}})
        if (QWidget* w = GetDlgItem(picture)) w->setAccessibleName(GetDlgItemText(button));
    list_ = Item<QListWidget>(kList);
    if (list_) {
        list_->setAccessibleName(windowTitle());
        list_->setItemDelegate(new AlarmLineDelegate(this, list_));
        list_->setUniformItemSizes(true);
    }
    Fill();
    SetTimer(TIMER_ALARM_LIST, 1000);
    return true;
}

void CAlarmListDlg::hideEvent(QHideEvent* e) {
    KillTimer(TIMER_ALARM_LIST);
    CDialog::hideEvent(e);
}

void CAlarmListDlg::OnTimer(UINT timerId) {
    if (timerId == TIMER_ALARM_LIST) CheckCounts();
}

void CAlarmListDlg::Fill() {
    lines_.clear();
    if (list_) list_->clear();
    for (CNote* note : alarmNotes) AddLine(note);
    for (CNote* note : ringQueue) AddLine(note);
    alarmCountSeen = static_cast<int>(alarmNotes.size());
    ringCountSeen = static_cast<int>(ringQueue.size());
}

void CAlarmListDlg::AddLine(CNote* note) {
    if (!note) return;
    // The list is sorted by the alarm order, whatever the order of insertion.
    int at = 0;
    while (at < lines_.size() && lines_[at] && lines_[at]->CompareAlarm(*note) <= 0) ++at;
    lines_.insert(at, note);
    if (list_) {
        auto* item = new QListWidgetItem;
        item->setSizeHint(QSize(0, kLineHeight));
        // The line is painted: assistive technology reads it from these.
        item->setData(Qt::AccessibleTextRole,
                      note->FormatAlarmTime() + u' ' + NoteAccessibleName(*note));
        item->setData(Qt::AccessibleDescriptionRole,
                      TitlePartDescription(*note, CNote::TitlePart::Alarm));
        list_->insertItem(at, item);
    }
}

void CAlarmListDlg::CheckCounts() {
    if (alarmNotes.size() == alarmCountSeen && ringQueue.size() == ringCountSeen) return;
    Fill();
    if (list_) {
        list_->clearSelection();
        list_->setCurrentItem(nullptr);
        list_->viewport()->update();
    }
}

QList<CNote*> CAlarmListDlg::Lines() const {
    QList<CNote*> notes;
    for (const QPointer<CNote>& note : lines_) notes.append(note.data());
    return notes;
}

int CAlarmListDlg::SelectedLine() const {
    if (!list_) return -1;
    const QList<QListWidgetItem*> selected = list_->selectedItems();
    return selected.isEmpty() ? -1 : list_->row(selected.first());
}

void CAlarmListDlg::SelectLine(int line) {
    if (!list_) return;
    if (line < 0 || line >= list_->count()) {
        list_->clearSelection();
        return;
    }
    list_->setCurrentRow(line, QItemSelectionModel::ClearAndSelect);
}

CNote* CAlarmListDlg::SelectedNote() const {
    const int line = SelectedLine();
    if (line < 0 || line >= lines_.size()) return nullptr;
    CNote* note = lines_[line];
    return note && !note->IsDestroyed() ? note : nullptr;
}

void CAlarmListDlg::OnControlClicked(int id) {
    if (id != kShowButton && id != kClearButton && id != kDiscardButton) return;
    CheckCounts();
    QPointer<CNote> note = SelectedNote();
    if (!note) return;
    if (id == kShowButton) {
        note->Reveal(true, true);
        note->activateWindow();
    } else if (id == kClearButton) {
        if (note->mainFrame) note->mainFrame->CancelAlarm(note);
        CheckCounts();
        if (note) note->update();
    } else {
        note->Discard();
        CheckCounts();
    }
}

void CAlarmListDlg::DrawLine(QPainter& p, const QRect& item, CNote* note, bool selected) {
    if (alarmNotes.size() != alarmCountSeen || ringQueue.size() != ringCountSeen) {
        // The lines are out of date: rebuild once painting is over, show nothing stale.
        QTimer::singleShot(0, this, [this] { CheckCounts(); });
        return;
    }
    if (!note || note->IsDestroyed() || note->alarmState == AlarmNone) return;

    const int y0 = item.top();
    const int h = item.height();
    const int r = item.right() + 1;

    p.fillRect(QRect(0, y0, 20, h), Qt::white);
    p.drawImage(QPoint(5, y0 + 4), LoadPicture(note->alarmState == AlarmRinging ? 142 : 175));

    QFont font(SubstituteFontFamily(QStringLiteral("굴림")));
    font.setPixelSize(static_cast<int>(std::lround(9.0 * p.device()->logicalDpiY() / 72.0)));
    p.setFont(font);

    p.fillRect(QRect(20, y0, r - 20, h), selected ? QColor(0, 0, 255) : QColor(128, 0, 0));
    p.setPen(Qt::white);
    p.setBackgroundMode(Qt::TransparentMode);
    const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
    p.drawText(QRect(30, y0 + 3, 130, 17), flags, note->FormatAlarmTime());
    p.drawText(QRect(180, y0 + 3, 190, 17), flags, AlarmLineText(note));

    p.setPen(QPen(Qt::black, 0));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRect(0, y0, 20 - 1, h - 1));
    p.drawRect(QRect(20, y0, 150 - 1, h - 1));
    p.drawRect(QRect(170, y0, r - 170 - 1, h - 1));
}
