// SPDX-License-Identifier: GPL-3.0-or-later
#include "manager/ManagerEdit.h"

#include <QFocusEvent>
#include <QTextDocument>

CManagerEdit::CManagerEdit(QWidget* parent) : CNoteEdit(nullptr, parent) {
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Sunken);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    document()->setDocumentMargin(2);
    setBackgroundVisible(false);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(true);
    setTabChangesFocus(true);
}

void CManagerEdit::focusOutEvent(QFocusEvent* e) {
    CNoteEdit::focusOutEvent(e);
    // A menu takes no focus on the platform the program was made for.
    if (e->reason() == Qt::PopupFocusReason) return;
    if (onFocusLost) onFocusLost();
}
