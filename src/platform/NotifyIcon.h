// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <memory>

#include "platform/Messages.h"

class CCmdTarget;
class QMenu;
class QWidget;
class StatusNotifierItem;
class TraySelection;

// The notification-area icon, on whichever host the desktop has now, and again on the next
// one whenever a host appears, ends or is replaced while the program runs:
//   - a StatusNotifierItem host (a org.kde.StatusNotifierWatcher on the session bus with a
//     host registered: GNOME's AppIndicator extension, KDE, Xfce, swaybar) draws the icon
//     and the menu given to SetMenu, exported over D-Bus; it is preferred where there is
//     also an X notification area;
//   - an X notification area (XEmbed, _NET_SYSTEM_TRAY_S<screen>) embeds a small window
//     of the program that draws the icon;
//   - with neither, a small frameless stand-in window in the bottom-right corner of the
//     screen shows the icon.
// Mouse events reach the notify target as the callback message, posted, with wParam = id
// and lParam = the mouse message (WM_LBUTTONDOWN, WM_RBUTTONUP, WM_MOUSEMOVE, ...), as the
// program expects them. An XEmbed tray and the stand-in report the right click and the
// program opens its menu itself; a StatusNotifierItem host sends its Activate as the left
// click, and a host that draws no menu its ContextMenu as the right click.
class NotifyIcon : public QObject {
    Q_OBJECT
public:
    NotifyIcon();
    ~NotifyIcon() override;

    // Shows the icon; false if target is null, if the icon is shown already, or without
    // a QApplication.
    bool Add(CCmdTarget* notifyTarget, UINT callbackMessage, const QString& tip, const QIcon& icon,
             UINT id);
    // Takes the icon away; false if it was not there.
    bool Remove();
    bool IsAdded() const { return added_; }

    // Called every second: keeps the stand-in from staying minimised, and where the X
    // server cannot tell of a notification area coming or going (no XFixes) asks it.
    void CheckHost();

    // The menu a StatusNotifierItem host shows (not owned; null: none).
    void SetMenu(QMenu* menu);

    bool UsesStandIn() const;
    QWidget* StandInWindow() const;  // null while a host shows the icon or the icon is away
    QString ToolTip() const { return tip_; }
    // Where the last click on the icon was: the position a StatusNotifierItem host gave
    // with it, else the pointer. Under XWayland the pointer is stale over a Wayland panel.
    QPoint ClickPosition() const;

private:
    void Notify(UINT mouseMessage, const QPoint& at = {});
    void Follow();
    void ShowStandIn();
    void Dock();
    void Undock();

    bool added_ = false;
    CCmdTarget* target_ = nullptr;
    UINT callback_ = 0;
    UINT id_ = 0;
    QString tip_;
    QIcon icon_;
    QPoint clickedAt_;  // null: at the pointer
    std::unique_ptr<QWidget> standIn_;
    std::unique_ptr<QWidget> docked_;
    uint32_t dockedIn_ = 0;  // the notification area docked_ was offered to
    QPointer<QMenu> menu_;
    std::unique_ptr<StatusNotifierItem> item_;
    std::unique_ptr<TraySelection> traySelection_;
};
