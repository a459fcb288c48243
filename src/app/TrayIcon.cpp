#include "app/TrayIcon.h"

BOOL CTrayIcon::AddIcon(CCmdTarget* notifyWindow, UINT callbackMessage, const QString& tip,
                        const QIcon& icon, UINT id) {
    if (!notifyWindow) {
        iconAdded = 0;
        return FALSE;
    }
    iconAdded = icon_.Add(notifyWindow, callbackMessage, tip, icon, id) ? 1 : 0;
    return iconAdded;
}

BOOL CTrayIcon::RemoveIcon() {
    if (!iconAdded) return FALSE;
    iconAdded = 0;
    return icon_.Remove() ? TRUE : FALSE;
}
