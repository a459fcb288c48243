#pragma once

#include <QIcon>
#include <QString>

#include "platform/NotifyIcon.h"

class CCmdTarget;

// The program's icon in the notification area.
class CTrayIcon {
public:
    CTrayIcon() = default;
    ~CTrayIcon() { RemoveIcon(); }
    CTrayIcon(const CTrayIcon&) = delete;
    CTrayIcon& operator=(const CTrayIcon&) = delete;

    BOOL AddIcon(CCmdTarget* notifyWindow, UINT callbackMessage, const QString& tip,
                 const QIcon& icon, UINT id);
    BOOL RemoveIcon();

    BOOL iconAdded = 0;
    NotifyIcon& Platform() { return icon_; }

private:
    NotifyIcon icon_;
};
