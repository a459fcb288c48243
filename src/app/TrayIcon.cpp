// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/TrayIcon.h"

#include <QMenu>
#include <QTimer>

#include "platform/Dispatch.h"
#include "platform/Menu.h"
#include "settings/NoteDialog.h"

namespace {
CTrayIcon* g_exporting = nullptr;  // the icon whose exported menu follows g_modalDepth
}

CTrayIcon::CTrayIcon() = default;

CTrayIcon::~CTrayIcon() {
    RemoveIcon();
    if (g_exporting == this) {
        g_exporting = nullptr;
        SetModalDepthListener(nullptr);
    }
}

BOOL CTrayIcon::AddIcon(CCmdTarget* notifyWindow, UINT callbackMessage, const QString& tip,
                        const QIcon& icon, UINT id) {
    if (!notifyWindow) {
        iconAdded = 0;
        return FALSE;
    }
    // A StatusNotifierItem host may come at any time and reads the menu whenever it likes:
    // it is kept greyed as it would be now.
    owner_ = notifyWindow;
    if (!menu_) {
        menu_ = LoadPopupMenu(id, 0, notifyWindow);
        if (menu_)
            QObject::connect(menu_.get(), &QMenu::aboutToShow, menu_.get(),
                             [this] { UpdateExportedMenu(); });
    }
    if (menu_) {
        g_exporting = this;
        SetModalDepthListener([] {
            if (g_exporting) g_exporting->UpdateExportedMenu();
        });
        // Again once the start-up has mapped the commands.
        UpdateExportedMenu();
        QTimer::singleShot(0, menu_.get(), [this] { UpdateExportedMenu(); });
        icon_.SetMenu(menu_.get());
    }
    iconAdded = icon_.Add(notifyWindow, callbackMessage, tip, icon, id) ? 1 : 0;
    return iconAdded;
}

BOOL CTrayIcon::RemoveIcon() {
    if (!iconAdded) return FALSE;
    iconAdded = 0;
    return icon_.Remove() ? TRUE : FALSE;
}

void CTrayIcon::UpdateExportedMenu() {
    InitTrayMenu(menu_.get(), owner_);
}

void CTrayIcon::InitTrayMenu(QMenu* menu, const CCmdTarget* owner) {
    if (!menu) return;
    const bool modalOpen = g_modalDepth < 0;
    for (QAction* action : menu->actions()) {
        if (action->isSeparator()) continue;
        const auto id = action->data().toUInt();
        action->setEnabled(!modalOpen && owner && owner->IsCommandEnabled(id));
    }
}
