// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A StatusNotifierItem host's side of an item, for tests: what it reads of the item and
// of its com.canonical.dbusmenu menu, and the clicks it sends.

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

namespace e2e {

// One entry of an exported menu.
struct MenuEntry {
    int id = 0;
    QString label;
    bool enabled = true;
    bool separator = false;
};

// The children of a GetLayout answer's root: (ia{sv}av), each child a variant holding the
// same.
std::vector<MenuEntry> ParseLayout(const QDBusArgument& layout);

class StatusNotifierClient {
public:
    // registration: as a watcher lists the item: a bus name, a bus name and an object
    // path ("name/path", or "name@/path" as GNOME's watcher writes it).
    StatusNotifierClient(const QDBusConnection& bus, const QString& registration);

    QString Service() const { return service_; }
    QDBusMessage Call(const QString& path, const QString& interface, const QString& method,
                      const QVariantList& args) const;
    QVariant ItemProperty(const QString& name) const;
    QString MenuPath() const;
    // What a host shows on a right click: it announces the menu, then reads it.
    std::vector<MenuEntry> OpenMenu() const;
    // Sends "clicked" for the entry with that label; false when there is none.
    bool ClickEntry(const QString& label) const;
    void Activate(int x, int y) const;
    void ContextMenu(int x, int y) const;

private:
    QDBusConnection bus_;
    QString service_;
    QString path_;
};

// How the session bus's org.kde.StatusNotifierWatcher lists the item that process pid
// exported; empty when it lists none.
QString RegisteredItemOf(const QDBusConnection& bus, qint64 pid);

// The labels of the entries, "—" for a separator.
QStringList Labels(const std::vector<MenuEntry>& entries);

}  // namespace e2e
