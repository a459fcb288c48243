// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusConnection>
#include <QIcon>
#include <QObject>
#include <QPoint>
#include <QString>
#include <functional>
#include <memory>

class DBusMenuExporter;
class QDBusMessage;
class QDBusServiceWatcher;
class QMenu;

// The icon as a StatusNotifierItem (org.kde.StatusNotifierItem) on the session bus, with
// its menu exported beside it as com.canonical.dbusmenu: what GNOME's AppIndicator
// extension, KDE, Xfce's status tray and swaybar show. The item registers with every
// org.kde.StatusNotifierWatcher that appears on the bus (a panel that starts late,
// restarts or replaces another) and follows whether that watcher has a host that shows
// items. A startup notification a host begins for a click (GNOME hands its id over as an
// activation token) is completed at once, so no busy pointer is left spinning.
class StatusNotifierItem : public QObject {
    Q_OBJECT
public:
    // Exports the item under a bus name of its own and registers it with the watcher there
    // is now, waiting for the answer so that the host is known when this returns. Without
    // a session bus nothing is exported.
    StatusNotifierItem(const QString& id, const QString& title, const QIcon& icon);
    ~StatusNotifierItem() override;
    StatusNotifierItem(const StatusNotifierItem&) = delete;
    StatusNotifierItem& operator=(const StatusNotifierItem&) = delete;

    bool Exported() const { return exported_; }
    // Registered with a watcher that says a host shows items.
    bool HostPresent() const { return registered_ && hostRegistered_; }
    // The menu the host shows (not owned; null: an empty one).
    void SetMenu(QMenu* menu);

    // What the host reads and the calls it makes, for the item's D-Bus face.
    QString Id() const { return id_; }
    QString Title() const { return title_; }
    const QIcon& Icon() const { return icon_; }
    QString MenuPath() const;
    void ContextMenu(int x, int y) { emit ContextMenuRequested(Given(x, y)); }
    void Activate(int x, int y) { emit Activated(Given(x, y)); }
    void ProvideActivationToken(const QString& token);

signals:
    // HostPresent() changed.
    void HostChanged(bool present);
    // The primary click (Activate), and a host that draws no menu asking for one
    // (ContextMenu), with the screen position the host gives (null when it gives none).
    void Activated(const QPoint& at);
    void ContextMenuRequested(const QPoint& at);

private slots:
    void OnHostRegistered();
    void OnHostUnregistered();

private:
    static QPoint Given(int x, int y) { return x || y ? QPoint(x, y) : QPoint(); }
    void Register(bool wait);
    void ReadHostRegistered(bool wait);
    // Hands the answer to call to answered: at once when waiting for it, else when it comes.
    void Call(const QDBusMessage& call, bool wait,
              std::function<void(const QDBusMessage&)> answered);
    void SetState(bool registered, bool hostRegistered);

    QDBusConnection bus_;
    QString id_;
    QString title_;
    QIcon icon_;
    QString service_;
    bool exported_ = false;
    std::unique_ptr<DBusMenuExporter> menu_;
    std::unique_ptr<QDBusServiceWatcher> watcher_;
    bool registered_ = false;
    bool hostRegistered_ = false;
    unsigned generation_ = 0;  // answers meant for an earlier watcher are dropped
};
