// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include "platform/ModalServices.h"

// Message boxes with string-table texts: the text of stringId with every "%1"
// replaced by arg, captioned with the application title.
int AfxMessageBox(UINT stringId, UINT type = MB_OK | MB_ICONSTOP, const QString& arg = QString());
// The same for a box that outside may also answer while it is open.
int AfxMessageBox(UINT stringId, UINT type, OutsideAnswer& outside);
// The same for a text that is already formed.
int MessageBoxText(const QString& text, UINT type = MB_OK | MB_ICONSTOP, QWidget* owner = nullptr);
