// SPDX-License-Identifier: GPL-3.0-or-later
// The manager's find dialog: the one line of text to look for.
#include "manager/FindDlg.h"

#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

#include "manager/NoteSearch.h"
#include "platform/ModalServices.h"
#include "platform/Window.h"
#include "res/CommandIds.h"

namespace {

constexpr int kFindTextId = 1118;

}  // namespace

CFindDlg::CFindDlg(QWidget* owner, const QString& lastText)
    : CNoteDialog(IDD_FIND, owner), findText(SearchLine(lastText)) {
    // On its owner, before the window exists: the window manager places it by its frame.
    if (owner)
        CenterOn(this, owner->window()->frameGeometry());
    else
        CenterOnScreen(this);
    if (QLineEdit* line = Line()) {
        line->setMaxLength(kMaxFindLength);
        connect(line, &QLineEdit::textChanged, this, [this, line] {
            KeepFirstLine();
            if (auto* ok = Item<QPushButton>(IDOK)) ok->setEnabled(!line->text().isEmpty());
        });
    }
}

QLineEdit* CFindDlg::Line() const {
    return Item<QLineEdit>(kFindTextId);
}

bool CFindDlg::OnInitDialog() {
    QLineEdit* line = Line();
    if (!line) return true;
    line->setText(findText);
    if (auto* ok = Item<QPushButton>(IDOK)) ok->setEnabled(!findText.isEmpty());
    line->selectAll();
    line->setFocus(Qt::OtherFocusReason);
    return false;
}

void CFindDlg::KeepFirstLine() {
    QLineEdit* line = Line();
    const QString text = line->text();
    const QString first = SearchLine(text);
    if (first.size() == text.size()) return;
    // What came in ends at the cursor: its first line stays between what stood before and
    // after it.
    const int cursor = line->cursorPosition();
    const QString kept = first + text.mid(std::max<qsizetype>(cursor, first.size() + 1));
    line->setText(kept);
    line->setCursorPosition(static_cast<int>(first.size()));
}

void CFindDlg::OnOK() {
    const QString text = Line() ? SearchLine(Line()->text()) : QString();
    if (text.isEmpty()) return;
    findText = text;
    EndDialog(IDOK);
}
