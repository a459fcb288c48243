// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/TemplateDialog.h"
#include "res/CommandIds.h"

// The about box; its caller counts it in g_modalDepth.
class CAboutDlg : public CDialog {
    Q_OBJECT
public:
    CAboutDlg() : CDialog(IDD_ABOUT, nullptr) {}
};
