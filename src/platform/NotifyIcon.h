// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

#include "platform/Messages.h"

class CCmdTarget;
class QDBusServiceWatcher;
class QMenu;
class QSystemTrayIcon;
class QWidget;
class TraySelection;

// The notification-area icon. Shown through QSystemTrayIcon (StatusNotifierItem or
// XEmbed) while the desktop has a notification area; while it has none, a small
// frameless stand-in window in the bottom-right corner of the screen shows the icon
// and takes the same clicks. Mouse events reach the notify target as the callback
// message, posted, with wParam = id and lParam = the mouse message (WM_LBUTTONDOWN,
// WM_RBUTTONUP, WM_MOUSEMOVE, ...), as the program expects them.
//
// A StatusNotifierItem host (a org.kde.StatusNotifierWatcher on the session bus, with a
// host registered) draws the icon's menu itself from the menu the icon exports and sends
// no right click: there the icon exports the menu given to SetMenu. An XEmbed tray and the
// stand-in report the right click, and the program opens its menu itself.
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

    // Called every second: keeps the stand-in from staying minimised and, only where
    // nothing tells of a tray coming or going, moves the icon between the tray and the
    // stand-in window. The X notification area's selection is watched (XFixes), a
    // StatusNotifierItem host on the session bus.
    void CheckHost();

    // The menu a StatusNotifierItem host shows (not owned; null: none). Ignored elsewhere.
    void SetMenu(QMenu* menu);
    // Whether the icon lives on a StatusNotifierItem host; fixed when the icon is added,
    // as Qt fixes it for the whole run.
    bool UsesStatusNotifier() const { return statusNotifier_; }

    bool UsesStandIn() const;
    QWidget* StandInWindow() const;  // null while the tray is used or the icon is away
    QString ToolTip() const { return tip_; }

private:
    void Notify(UINT mouseMessage);
    void ShowInTray();
    void ShowStandIn();
    void WatchStatusNotifierWatcher();
    void WatchTraySelection();
    void FollowTray(bool trayAvailable);

    bool added_ = false;
    CCmdTarget* target_ = nullptr;
    UINT callback_ = 0;
    UINT id_ = 0;
    QString tip_;
    QIcon icon_;
    std::unique_ptr<QSystemTrayIcon> tray_;
    std::unique_ptr<QWidget> standIn_;
    bool statusNotifier_ = false;
    QPointer<QMenu> menu_;
    std::unique_ptr<QDBusServiceWatcher> watcher_;
    std::unique_ptr<TraySelection> traySelection_;
};

// True when the session bus has a StatusNotifierItem host, judged as Qt judges it when it
// makes its first tray icon: the watcher is there and says a host is registered.
bool StatusNotifierHostPresent();
