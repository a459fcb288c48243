// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>
#include <QPoint>
#include <QString>
#include <memory>

#include "platform/NotifyIcon.h"

class CCmdTarget;
class QMenu;

// The program's icon in the notification area.
class CTrayIcon {
public:
    CTrayIcon();
    ~CTrayIcon();
    CTrayIcon(const CTrayIcon&) = delete;
    CTrayIcon& operator=(const CTrayIcon&) = delete;

    BOOL AddIcon(CCmdTarget* notifyWindow, UINT callbackMessage, const QString& tip,
                 const QIcon& icon, UINT id);
    BOOL RemoveIcon();

    BOOL iconAdded = 0;
    NotifyIcon& Platform() { return icon_; }

    // Greys the entries of the tray menu: all while a counted modal run is open (the
    // icon then only brings it forward), else those whose command nobody handles.
    static void InitTrayMenu(QMenu* menu, const CCmdTarget* owner);
    // Where the menu opens for a click on the icon: where the host says the click was,
    // else at the pointer.
    QPoint MenuPosition() const { return icon_.ClickPosition(); }

private:
    void UpdateExportedMenu();

    NotifyIcon icon_;
    std::unique_ptr<QMenu> menu_;
    CCmdTarget* owner_ = nullptr;
};
