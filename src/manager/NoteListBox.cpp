// SPDX-License-Identifier: GPL-3.0-or-later
#include "manager/NoteListBox.h"

#include <QAbstractItemDelegate>
#include <QPainter>
#include <cmath>

#include "note/Note.h"
#include "note/NoteAccessible.h"
#include "note/NoteListTitle.h"
#include "platform/LogFont.h"
#include "res/Pictures.h"

namespace {

// A line stores no text: assistive technology gets the note's name (its title, and whether
// it is folded) when it asks for the line's.
class NoteLineItem : public QListWidgetItem {
public:
    NoteLineItem(QListWidget* list, CNote* note) : QListWidgetItem(list), note_(note) {}
    QVariant data(int role) const override {
        if (role == Qt::AccessibleTextRole)
            return note_ && !note_->IsDestroyed() ? NoteAccessibleName(*note_) : QString();
        return QListWidgetItem::data(role);
    }

private:
    QPointer<CNote> note_;
};

constexpr unsigned kFoldedIcon = 377;
constexpr unsigned kOpenIcon = 169;
constexpr int kIconSize = 12;  // what fits between the icon's place and the line's end

class NoteLineDelegate : public QAbstractItemDelegate {
public:
    explicit NoteLineDelegate(CNoteListBox* list) : QAbstractItemDelegate(list), list_(list) {}

    void paint(QPainter* p, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        p->save();
        p->setClipRect(option.rect);
        list_->DrawItem(*p, option.rect, list_->NoteAt(index.row()),
                        option.state & QStyle::State_Selected);
        p->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        return QSize(0, CNoteListBox::kLineHeight);  // as wide as the list, never wider
    }

private:
    CNoteListBox* list_;
};

}  // namespace

CNoteListBox::CNoteListBox(QWidget* parent) : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setItemDelegate(new NoteLineDelegate(this));
}

void CNoteListBox::ResetContent() {
    notes_.clear();
    clear();
}

void CNoteListBox::AddNote(CNote* note) {
    notes_.append(note);
    auto* item = new NoteLineItem(this, note);
    item->setSizeHint(QSize(0, kLineHeight));
}

CNote* CNoteListBox::NoteAt(int line) const {
    if (line < 0 || line >= notes_.size()) return nullptr;
    CNote* note = notes_[line];
    return note && !note->IsDestroyed() ? note : nullptr;
}

QList<CNote*> CNoteListBox::Notes() const {
    QList<CNote*> notes;
    for (int i = 0; i < notes_.size(); ++i) notes.append(NoteAt(i));
    return notes;
}

int CNoteListBox::CurSel() const {
    const QList<QListWidgetItem*> selected = selectedItems();
    return selected.isEmpty() ? -1 : row(selected.first());
}

void CNoteListBox::SetCurSel(int line) {
    if (line < 0 || line >= count()) {
        clearSelection();
        setCurrentRow(-1, QItemSelectionModel::Clear);
        return;
    }
    setCurrentRow(line, QItemSelectionModel::ClearAndSelect);
}

void CNoteListBox::DrawItem(QPainter& p, const QRect& item, CNote* note, bool selected) const {
    const QPalette& pal = palette();
    QColor background = pal.color(QPalette::Active, QPalette::Base);
    QColor text = pal.color(QPalette::Active, QPalette::Text);
    if (selected && hasFocus()) {
        background = pal.color(QPalette::Active, QPalette::Highlight);
        text = pal.color(QPalette::Active, QPalette::HighlightedText);
    } else if (selected) {
        background = pal.color(QPalette::Active, QPalette::Button);
    }
    p.fillRect(item, background);
    if (!note) return;

    const unsigned icon = note->IsFolded() ? kFoldedIcon : kOpenIcon;
    p.drawImage(QPoint(4, item.top() + 4), RenderIconImage(icon, kIconSize));

    QFont font(SubstituteFontFamily(QStringLiteral("굴림")));
    font.setPixelSize(static_cast<int>(std::lround(9.0 * logicalDpiY() / 72.0)));
    p.setFont(font);
    p.setPen(text);
    p.setBackgroundMode(Qt::TransparentMode);
    const QRect place(QPoint(20, item.top() + 3), QPoint(item.right() + 1 - 9, item.top() + 16));
    p.drawText(place, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, NoteListTitle(*note));
}
