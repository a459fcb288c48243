// SPDX-License-Identifier: GPL-3.0-or-later
#include "StatusNotifierClient.h"

#include <gtest/gtest.h>

#include <QDBusConnectionInterface>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QVariantMap>

namespace e2e {
namespace {

// Plays the desktop's side of a tray icon over D-Bus: it finds the item a process registered,
// reads its properties, and opens and clicks its menu. RegisteredItemOf returns the registration
// string that the StatusNotifierClient constructor splits into service and path. Calls to the item
// go through Call and block, and each menu action fetches the layout afresh.
const QString kItem = QStringLiteral("org.kde.StatusNotifierItem");
const QString kMenu = QStringLiteral("com.canonical.dbusmenu");

QVariantMap ReadProperties(const QDBusArgument& arg) {
    QVariantMap map;
    arg >> map;
    return map;
}

}  // namespace

// The reads must follow the wire order: a structure of id, properties and an array of children.
// The root's id and properties are read only to move past them, and just its direct children are
// returned.
std::vector<MenuEntry> ParseLayout(const QDBusArgument& layout) {
    std::vector<MenuEntry> entries;
    int rootId = 0;
    layout.beginStructure();
    layout >> rootId;
    ReadProperties(layout);
    layout.beginArray();
    while (!layout.atEnd()) {
        QDBusVariant child;
        layout >> child;
        // Each child travels inside a variant, so its structure has to be unpacked by a second
        // argument reader.
        const QDBusArgument item = child.variant().value<QDBusArgument>();
        MenuEntry entry;
        item.beginStructure();
        item >> entry.id;
        const QVariantMap props = ReadProperties(item);
        item.beginArray();
        // Submenu entries are read and dropped, so that the reader stands at the end of the array
        // before it is closed.
        while (!item.atEnd()) {
            QDBusVariant ignored;
            item >> ignored;
        }
        item.endArray();
        item.endStructure();
        entry.label = props.value("label").toString();
        // The menu protocol leaves out properties that have their default value, so an entry
        // without "enabled" is enabled.
        entry.enabled = props.value("enabled", true).toBool();
        entry.separator = props.value("type").toString() == "separator";
        entries.push_back(entry);
    }
    layout.endArray();
    layout.endStructure();
    return entries;
}

QStringList Labels(const std::vector<MenuEntry>& entries) {
    QStringList labels;
    for (const MenuEntry& e : entries) labels << (e.separator ? QStringLiteral("—") : e.label);
    return labels;
}

// ":1.42@/Menu/Item" gives service ":1.42" and path "/Menu/Item"; a registration without a slash
// is all service and keeps the default path.
StatusNotifierClient::StatusNotifierClient(const QDBusConnection& bus, const QString& registration)
    : bus_(bus), path_(QStringLiteral("/StatusNotifierItem")) {
    const qsizetype slash = registration.indexOf('/');
    service_ = slash < 0 ? registration : registration.left(slash);
    if (service_.endsWith('@')) service_.chop(1);
    if (slash >= 0) path_ = registration.mid(slash);
}

// Waits up to 10 seconds. A failure comes back as an error message rather than a reply, so callers
// that need the result check its type.
QDBusMessage StatusNotifierClient::Call(const QString& path, const QString& interface,
                                        const QString& method, const QVariantList& args) const {
    QDBusMessage m = QDBusMessage::createMethodCall(service_, path, interface, method);
    m.setArguments(args);
    return bus_.call(m, QDBus::Block, 10000);
}

// An invalid variant stands for any failure, which makes MenuPath return an empty path.
QVariant StatusNotifierClient::ItemProperty(const QString& name) const {
    const QDBusMessage reply = Call(path_, "org.freedesktop.DBus.Properties", "Get", {kItem, name});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
    return reply.arguments().first().value<QDBusVariant>().variant();
}

QString StatusNotifierClient::MenuPath() const {
    return ItemProperty("Menu").value<QDBusObjectPath>().path();
}

std::vector<MenuEntry> StatusNotifierClient::OpenMenu() const {
    const QString path = MenuPath();
    // Gives the program the chance to update the menu before its layout is read; the answer is not
    // needed.
    Call(path, kMenu, "AboutToShow", {0});
    // From the root (0), to any depth (-1), with all properties (empty list). The reply holds a
    // revision number first and the layout second.
    const QDBusMessage reply = Call(path, kMenu, "GetLayout", {0, -1, QStringList()});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() < 2) {
        ADD_FAILURE() << "GetLayout: " << reply.errorMessage().toStdString();
        return {};
    }
    return ParseLayout(reply.arguments().at(1).value<QDBusArgument>());
}

// The first entry with exactly this label is clicked, even when it is disabled. True means that
// the event was sent, not that the program acted on it.
bool StatusNotifierClient::ClickEntry(const QString& label) const {
    for (const MenuEntry& e : OpenMenu()) {
        if (e.label != label) continue;
        Call(MenuPath(), kMenu, "Event",
             {e.id, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)), 0u});
        return true;
    }
    return false;
}

void StatusNotifierClient::Activate(int x, int y) const {
    Call(path_, kItem, "Activate", {x, y});
}

void StatusNotifierClient::ContextMenu(int x, int y) const {
    Call(path_, kItem, "ContextMenu", {x, y});
}

// An item may register under any bus name, so the bus is asked which process owns each one. The
// client made here serves only to split the string. Empty when the watcher does not answer or no
// item belongs to pid.
QString RegisteredItemOf(const QDBusConnection& bus, qint64 pid) {
    const QString watcher = QStringLiteral("org.kde.StatusNotifierWatcher");
    QDBusMessage get = QDBusMessage::createMethodCall(watcher, "/StatusNotifierWatcher",
                                                      "org.freedesktop.DBus.Properties", "Get");
    get << watcher << QStringLiteral("RegisteredStatusNotifierItems");
    const QDBusMessage reply = bus.call(get, QDBus::Block, 5000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
    const QStringList items =
        reply.arguments().first().value<QDBusVariant>().variant().toStringList();
    for (const QString& item : items) {
        const QString service = StatusNotifierClient(bus, item).Service();
        if (bus.interface()->servicePid(service).value() == pid) return item;
    }
    return {};
}

}  // namespace e2e
