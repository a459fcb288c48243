// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/TemplateDialog.h"

// Process-wide count of open counted modal windows: lowered before one opens, raised
// after it closes, so it is negative while any is open. The tray icon reads it.
extern int g_modalDepth;

// Called after every change of g_modalDepth (the tray menu a desktop shows by itself greys
// its entries by it); null: nobody.
void SetModalDepthListener(void (*listener)());
void ModalDepthChanged();

// Lowers g_modalDepth for its lifetime: brackets a message box, chooser or other modal
// run that must count.
class ModalDepthGuard {
public:
    ModalDepthGuard() {
        --g_modalDepth;
        ModalDepthChanged();
    }
    ~ModalDepthGuard() {
        ++g_modalDepth;
        ModalDepthChanged();
    }
    ModalDepthGuard(const ModalDepthGuard&) = delete;
    ModalDepthGuard& operator=(const ModalDepthGuard&) = delete;
};

// The common dialog base: its modal run keeps g_modalDepth up to date by itself.
class CNoteDialog : public CDialog {
    Q_OBJECT
public:
    CNoteDialog(unsigned templateId, QWidget* parent = nullptr) : CDialog(templateId, parent) {}
    int DoModal() override {
        ModalDepthGuard depth;
        return CDialog::DoModal();
    }
};
