// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/MessageBox.h"

#include <QApplication>
#include <QWidget>

#include "res/Strings.h"

int AfxMessageBox(UINT stringId, UINT type, const QString& arg) {
    return MessageBoxText(FormatString1(stringId, arg), type);
}

int MessageBoxText(const QString& text, UINT type, QWidget* owner) {
    // Like the platform's message boxes without an explicit owner: the active window
    // owns the box and stops taking input until it is answered.
    if (!owner) owner = QApplication::activeWindow();
    return Modal().MessageBox(owner, text, type);
}
