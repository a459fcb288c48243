// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/MessageBox.h"

#include <QApplication>
#include <QWidget>

#include "platform/ModalLoop.h"
#include "res/Strings.h"

int AfxMessageBox(UINT stringId, UINT type, const QString& arg) {
    return MessageBoxText(FormatString1(stringId, arg), type);
}

int MessageBoxText(const QString& text, UINT type, QWidget* owner) {
    // Like the platform's message boxes without an explicit owner: the innermost open modal
    // window, else the active window, owns the box and takes no input until it is answered.
    if (!owner) owner = TopModalWindow();
    if (!owner) owner = QApplication::activeWindow();
    return Modal().MessageBox(owner, text, type);
}
