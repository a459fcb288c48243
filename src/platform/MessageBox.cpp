// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/MessageBox.h"

#include <QApplication>
#include <QWidget>

#include "platform/ModalLoop.h"
#include "res/Strings.h"

namespace {

// Like the platform's message boxes without an explicit owner: the innermost open modal
// window, else the active window, owns the box and takes no input until it is answered.
QWidget* DefaultOwner() {
    if (QWidget* open = TopModalWindow()) return open;
    return QApplication::activeWindow();
}

}  // namespace

int AfxMessageBox(UINT stringId, UINT type, const QString& arg) {
    return MessageBoxText(FormatString1(stringId, arg), type);
}

int AfxMessageBox(UINT stringId, UINT type, OutsideAnswer& outside) {
    return Modal().AnswerableMessageBox(DefaultOwner(), FormatString1(stringId, QString()), type,
                                        outside);
}

int MessageBoxText(const QString& text, UINT type, QWidget* owner) {
    return Modal().MessageBox(owner ? owner : DefaultOwner(), text, type);
}
