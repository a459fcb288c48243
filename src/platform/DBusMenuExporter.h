// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

class QAction;
class QMenu;

// A QMenu on the session bus as com.canonical.dbusmenu, the menu a StatusNotifierItem host
// reads and shows itself (GNOME's AppIndicator extension, KDE, Xfce's status tray): its
// entries with their labels, greying and separators, sub-menus included. Changes to the
// actions reach the host as they happen; a host's click triggers the action after the
// call has been answered; a host about to show the menu makes it emit aboutToShow.
class DBusMenuExporter : public QObject {
    Q_OBJECT
public:
    // Exports the object at path on bus; it shows an empty menu until SetMenu.
    DBusMenuExporter(const QDBusConnection& bus, const QString& path);
    ~DBusMenuExporter() override;
    DBusMenuExporter(const DBusMenuExporter&) = delete;
    DBusMenuExporter& operator=(const DBusMenuExporter&) = delete;

    bool Exported() const { return exported_; }
    // The menu shown (not owned; null: none).
    void SetMenu(QMenu* menu);

    // The entry ids the bus knows the actions by; 0 is the menu itself.
    int IdOf(QAction* action);
    QAction* ActionOf(int id) const;
    // The menu whose entries are id's children: the menu for 0, else the action's sub-menu.
    QMenu* MenuOf(int id) const;
    unsigned Revision() const { return revision_; }

    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    // The entries of parent changed (added, removed): the host reads them again.
    void LayoutChanged(unsigned revision, int parent);
    // These entries changed their label, greying or visibility.
    void EntriesChanged(const QSet<int>& ids);

private:
    void Watch(QMenu* menu);
    void LayoutChangedSoon();
    void EntryChangedSoon(int id);

    QDBusConnection bus_;
    QString path_;
    bool exported_ = false;
    QPointer<QMenu> menu_;
    QList<QPointer<QAction>> actions_;  // id - 1 is the index
    unsigned revision_ = 1;
    bool layoutPending_ = false;
    QSet<int> changed_;
};
