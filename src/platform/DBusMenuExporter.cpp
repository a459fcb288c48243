// SPDX-License-Identifier: GPL-3.0-or-later
// A QMenu exported as com.canonical.dbusmenu for StatusNotifierItem hosts.
#include "platform/DBusMenuExporter.h"

#include <QAction>
#include <QActionEvent>
#include <QActionGroup>
#include <QDBusAbstractAdaptor>
#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QMenu>
#include <QTimer>
#include <QVariantMap>
#include <optional>

// The types of the menu interface, named as the bus's introspection names them.

// One entry with its children: (ia{sv}av), each child a variant holding the same.
struct DBusMenuLayoutItem {
    // The number IdOf gave the action, or 0 for the menu itself, which has no action of its own.
    int id = 0;
    QVariantMap properties;
    QList<DBusMenuLayoutItem> children;
};
// (ia{sv})
struct DBusMenuItemProperties {
    int id = 0;
    QVariantMap properties;
};
// (ias)
struct DBusMenuRemovedProperties {
    int id = 0;
    QStringList names;
};
// (isvu)
struct DBusMenuEvent {
    int id = 0;
    QString name;
    // Data and timestamp are there to match the signature (isvu); EventGroup acts on id and name
    // alone.
    QDBusVariant data;
    uint timestamp = 0;
};

// Lets QVariant hold these types, which the nesting of children in variants and the registration
// in RegisterTypes both need.
Q_DECLARE_METATYPE(DBusMenuLayoutItem)
Q_DECLARE_METATYPE(DBusMenuItemProperties)
Q_DECLARE_METATYPE(DBusMenuRemovedProperties)
Q_DECLARE_METATYPE(DBusMenuEvent)

QDBusArgument& operator<<(QDBusArgument& arg, const DBusMenuLayoutItem& item) {
    // A D-Bus signature cannot contain itself, so each child goes into a variant, and writing that
    // variant comes back to this operator for the next level down.
    arg.beginStructure();
    arg << item.id << item.properties;
    // The element type is named up front so that an entry without children still writes a
    // correctly typed empty array.
    arg.beginArray(qMetaTypeId<QDBusVariant>());
    for (const DBusMenuLayoutItem& child : item.children)
        arg << QDBusVariant(QVariant::fromValue(child));
    arg.endArray();
    arg.endStructure();
    return arg;
}

const QDBusArgument& operator>>(const QDBusArgument& arg, DBusMenuLayoutItem& item) {
    arg.beginStructure();
    arg >> item.id >> item.properties;
    // The target may already hold entries; without this the children read would be added to them.
    item.children.clear();
    arg.beginArray();
    while (!arg.atEnd()) {
        QDBusVariant child;
        arg >> child;
        // The variant holds a structure not yet read; the cast runs this operator again on it, one
        // level deeper.
        item.children << qdbus_cast<DBusMenuLayoutItem>(child.variant());
    }
    arg.endArray();
    arg.endStructure();
    return arg;
}

QDBusArgument& operator<<(QDBusArgument& arg, const DBusMenuItemProperties& item) {
    arg.beginStructure();
    // The order of the fields is the wire format (ia{sv}), so the reading operator must take them
    // in the same order.
    arg << item.id << item.properties;
    arg.endStructure();
    return arg;
}

const QDBusArgument& operator>>(const QDBusArgument& arg, DBusMenuItemProperties& item) {
    arg.beginStructure();
    arg >> item.id >> item.properties;
    arg.endStructure();
    return arg;
}

QDBusArgument& operator<<(QDBusArgument& arg, const DBusMenuRemovedProperties& item) {
    arg.beginStructure();
    arg << item.id << item.names;
    arg.endStructure();
    return arg;
}

const QDBusArgument& operator>>(const QDBusArgument& arg, DBusMenuRemovedProperties& item) {
    arg.beginStructure();
    arg >> item.id >> item.names;
    arg.endStructure();
    return arg;
}

QDBusArgument& operator<<(QDBusArgument& arg, const DBusMenuEvent& event) {
    arg.beginStructure();
    arg << event.id << event.name << event.data << event.timestamp;
    arg.endStructure();
    return arg;
}

const QDBusArgument& operator>>(const QDBusArgument& arg, DBusMenuEvent& event) {
    arg.beginStructure();
    arg >> event.id >> event.name >> event.data >> event.timestamp;
    arg.endStructure();
    return arg;
}

namespace {

// Must run before a message with these types is sent or read, since QtDBus finds their signatures
// and operators through this registration. Lists that are arguments themselves are registered
// apart from their elements.
void RegisterTypes() {
    qDBusRegisterMetaType<DBusMenuLayoutItem>();
    qDBusRegisterMetaType<DBusMenuItemProperties>();
    qDBusRegisterMetaType<QList<DBusMenuItemProperties>>();
    qDBusRegisterMetaType<DBusMenuRemovedProperties>();
    qDBusRegisterMetaType<QList<DBusMenuRemovedProperties>>();
    qDBusRegisterMetaType<DBusMenuEvent>();
    qDBusRegisterMetaType<QList<DBusMenuEvent>>();
}

// The menu's text as a label: the part before the tab (the accelerator text), with the
// mnemonic marked by "_" instead of "&" and a plain "_" doubled.
QString Label(const QString& text) {
    const QString shown = text.section('\t', 0, 0);
    QString label;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const QChar c = shown[i];
        if (c == '&' && i + 1 < shown.size()) {
            // Steps over the character after "&", so a doubled one gives a single "&": "E&xit"
            // becomes "E_xit" and "A && B" becomes "A & B". An "&" at the very end has nothing to
            // mark and is kept as it is.
            label += shown[++i] == '&' ? QStringLiteral("&") : QStringLiteral("_") + shown[i];
        } else if (c == '_') {
            label += QStringLiteral("__");
        } else {
            label += c;
        }
    }
    return label;
}

// Builds the full set from the action's present state, then narrows it to names. Empty names mean
// all properties; a name the entry does not have is left out of the answer.
QVariantMap PropertiesOf(const QAction* action, const QStringList& names) {
    QVariantMap all;
    if (action->isSeparator()) {
        all.insert(QStringLiteral("type"), QStringLiteral("separator"));
    } else {
        all.insert(QStringLiteral("label"), Label(action->text()));
        all.insert(QStringLiteral("enabled"), action->isEnabled());
        if (action->isCheckable()) {
            // Only an exclusive group makes a radio entry; a checkable action outside one gets a
            // check mark.
            const bool radio = action->actionGroup() && action->actionGroup()->isExclusive();
            all.insert(QStringLiteral("toggle-type"),
                       radio ? QStringLiteral("radio") : QStringLiteral("checkmark"));
            all.insert(QStringLiteral("toggle-state"), action->isChecked() ? 1 : 0);
        }
        if (action->menu())
            all.insert(QStringLiteral("children-display"), QStringLiteral("submenu"));
    }
    all.insert(QStringLiteral("visible"), action->isVisible());
    if (names.isEmpty()) return all;
    QVariantMap chosen;
    for (const QString& name : names)
        if (all.contains(name)) chosen.insert(name, all.value(name));
    return chosen;
}

}  // namespace

// The D-Bus face of the exporter.
class DBusMenuAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.canonical.dbusmenu")
    Q_PROPERTY(uint Version READ Version)
    Q_PROPERTY(QString TextDirection READ TextDirection)
    Q_PROPERTY(QString Status READ Status)
    Q_PROPERTY(QStringList IconThemePath READ IconThemePath)
public:
    // As a child of the exporter the adaptor is found by QtDBus and deleted with it, so exporter_
    // stays valid for as long as it is used.
    explicit DBusMenuAdaptor(DBusMenuExporter* exporter)
        : QDBusAbstractAdaptor(exporter), exporter_(exporter) {
        connect(exporter, &DBusMenuExporter::LayoutChanged, this,
                [this](unsigned revision, int parent) { emit LayoutUpdated(revision, parent); });
        connect(exporter, &DBusMenuExporter::EntriesChanged, this, [this](const QSet<int>& ids) {
            // The properties are read now, not when the change was noted, so several changes to
            // one entry go out as its latest state. Actions deleted meanwhile have no ActionOf and
            // drop out.
            QList<DBusMenuItemProperties> updated;
            for (int id : ids)
                if (QAction* action = exporter_->ActionOf(id))
                    updated.append({id, PropertiesOf(action, {})});
            if (!updated.isEmpty()) emit ItemsPropertiesUpdated(updated, {});
        });
    }

    uint Version() const { return 3; }
    QString TextDirection() const { return QStringLiteral("ltr"); }
    QString Status() const { return QStringLiteral("normal"); }
    QStringList IconThemePath() const { return {}; }

public slots:
    // QtDBus sends the return value first and the reference parameter after it, so the reply is
    // the revision followed by the layout.
    uint GetLayout(int parentId, int recursionDepth, const QStringList& propertyNames,
                   DBusMenuLayoutItem& layout) {
        layout = Build(parentId, recursionDepth, propertyNames);
        return exporter_->Revision();
    }

    QList<DBusMenuItemProperties> GetGroupProperties(const QList<int>& ids,
                                                     const QStringList& propertyNames) {
        // Ids without an entry are left out, so the answer can be shorter than ids and must be
        // matched by id, not by position.
        QList<DBusMenuItemProperties> result;
        for (int id : ids)
            if (const auto properties = EntryProperties(id, propertyNames))
                result.append({id, *properties});
        return result;
    }

    QDBusVariant GetProperty(int id, const QString& name) {
        const QVariantMap properties = EntryProperties(id, {}).value_or(QVariantMap());
        // A variant must hold something on the bus: an empty text for what is not there.
        return QDBusVariant(properties.value(name, QString()));
    }

    void Event(int id, const QString& eventId, const QDBusVariant&, uint) { Handle(id, eventId); }

    QList<int> EventGroup(const QList<DBusMenuEvent>& events) {
        QList<int> unknown;
        for (const DBusMenuEvent& event : events)
            if (!Handle(event.id, event.name)) unknown << event.id;
        return unknown;
    }

    bool AboutToShow(int id) {
        QMenu* menu = exporter_->MenuOf(id);
        if (!menu) return false;
        // The host draws the menu itself, so Qt does not open it and would not send this signal.
        // Slots connected directly that fill or refresh the menu run before the host gets its
        // answer.
        emit menu->aboutToShow();
        return false;  // what changed has been announced
    }

    // An existing entry without a sub-menu is listed in idErrors too, since MenuOf is null for it.
    // The returned list stays empty to agree with AboutToShow, which always answers false.
    QList<int> AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors) {
        for (int id : ids)
            if (exporter_->MenuOf(id))
                AboutToShow(id);
            else
                idErrors << id;
        return {};
    }

signals:
    void ItemsPropertiesUpdated(const QList<DBusMenuItemProperties>& updatedProps,
                                const QList<DBusMenuRemovedProperties>& removedProps);
    void LayoutUpdated(uint revision, int parent);
    void ItemActivationRequested(int id, uint timestamp);

private:
    static QVariantMap RootProperties() {
        return {{QStringLiteral("children-display"), QStringLiteral("submenu")}};
    }

    // Nothing for an entry that does not exist.
    std::optional<QVariantMap> EntryProperties(int id, const QStringList& names) const {
        // The menu itself has no QAction to read, so its properties are fixed.
        if (id == 0) return RootProperties();
        if (QAction* action = exporter_->ActionOf(id)) return PropertiesOf(action, names);
        return std::nullopt;
    }

    // Reading the layout is also what numbers the actions: IdOf gives each child its id on first
    // sight. A depth of 1 gives the children of id, each built with depth 0 and so without its
    // own; a negative depth stays -1 and goes down to the last sub-menu. An unknown id gives an
    // item without properties or children.
    DBusMenuLayoutItem Build(int id, int depth, const QStringList& names) {
        DBusMenuLayoutItem item;
        item.id = id;
        item.properties = EntryProperties(id, names).value_or(QVariantMap());
        if (depth == 0) return item;
        if (QMenu* menu = exporter_->MenuOf(id)) {
            for (QAction* child : menu->actions())
                item.children << Build(exporter_->IdOf(child), depth < 0 ? -1 : depth - 1, names);
        }
        return item;
    }

    // False for an entry that does not exist.
    bool Handle(int id, const QString& eventId) {
        QAction* action = exporter_->ActionOf(id);
        // Id 0 has no action but does exist, so it is not reported as unknown.
        if (id != 0 && !action) return false;
        if (eventId != QLatin1String("clicked") || !action) return true;
        // The host may still show an older state of the menu, so the action is checked as it is
        // now. The click is accepted but does nothing.
        if (action->isSeparator() || action->menu() || !action->isEnabled() || !action->isVisible())
            return true;
        // After the host has its answer: what the entry does may take a while.
        QTimer::singleShot(0, action, [action] { action->trigger(); });
        return true;
    }

    DBusMenuExporter* exporter_;
};

DBusMenuExporter::DBusMenuExporter(const QDBusConnection& bus, const QString& path)
    : bus_(bus), path_(path) {
    // The types come first and the adaptor before the registration, so the interface is complete
    // from the first call that arrives.
    RegisterTypes();
    new DBusMenuAdaptor(this);
    exported_ =
        bus_.isConnected() && bus_.registerObject(path_, this, QDBusConnection::ExportAdaptors);
}

DBusMenuExporter::~DBusMenuExporter() {
    // When registering failed, the path may belong to another object, which must not be taken off
    // the bus here.
    if (exported_) bus_.unregisterObject(path_);
}

void DBusMenuExporter::SetMenu(QMenu* menu) {
    if (menu_ == menu) return;
    if (menu_) menu_->removeEventFilter(this);
    menu_ = menu;
    if (menu_) Watch(menu_);
    // Needed for a null menu as well, so that the host drops the entries it still shows.
    LayoutChangedSoon();
}

// Goes down through all sub-menus, because a menu's filter sees only the events of that menu's own
// actions. Watching a menu twice does no harm: Qt keeps a filter object once per object.
void DBusMenuExporter::Watch(QMenu* menu) {
    menu->installEventFilter(this);
    for (QAction* action : menu->actions())
        if (action->menu()) Watch(action->menu());
}

// Ids are handed out in the order actions are first seen and are not used again, because actions_
// only grows: the third action gets 3 and keeps it. The entry of a deleted action turns null, so a
// new action at the same address still gets a new id.
int DBusMenuExporter::IdOf(QAction* action) {
    const qsizetype at = actions_.indexOf(action);
    if (at >= 0) return static_cast<int>(at) + 1;
    actions_.append(action);
    return static_cast<int>(actions_.size());
}

// Null for 0, for an id out of range and for an action deleted since, so callers must check the
// result.
QAction* DBusMenuExporter::ActionOf(int id) const {
    if (id < 1 || id > actions_.size()) return nullptr;
    return actions_.at(id - 1);
}

QMenu* DBusMenuExporter::MenuOf(int id) const {
    if (id == 0) return menu_;
    QAction* action = ActionOf(id);
    return action ? action->menu() : nullptr;
}

bool DBusMenuExporter::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::ActionAdded: {
            QAction* action = static_cast<QActionEvent*>(event)->action();
            // An action can arrive with a filled sub-menu, whose later changes would go unnoticed
            // without this.
            if (action->menu()) Watch(action->menu());
            LayoutChangedSoon();
            break;
        }
        case QEvent::ActionRemoved:
            LayoutChangedSoon();
            break;
        case QEvent::ActionChanged:
            EntryChangedSoon(IdOf(static_cast<QActionEvent*>(event)->action()));
            break;
        default:
            break;
    }
    // The filter only observes; the menu still gets the event.
    return QObject::eventFilter(watched, event);
}

void DBusMenuExporter::LayoutChangedSoon() {
    if (layoutPending_) return;
    layoutPending_ = true;
    // One announcement for everything changed in the same turn of the event loop.
    QTimer::singleShot(0, this, [this] {
        layoutPending_ = false;
        // Raised before the signal, so a host that reads the layout in answer gets the revision it
        // was told of or a later one.
        ++revision_;
        // The host reads the entries again anyway, so single changes noted so far need no
        // announcement of their own.
        changed_.clear();
        emit LayoutChanged(revision_, 0);
    });
}

void DBusMenuExporter::EntryChangedSoon(int id) {
    // The first id in an empty set starts the timer; later ones in the same turn join it, and the
    // set drops repeats.
    const bool first = changed_.isEmpty();
    changed_.insert(id);
    if (!first) return;
    QTimer::singleShot(0, this, [this] {
        if (changed_.isEmpty()) return;  // a new layout told it already
        // Emptied before the signal goes out, so a change made while it is handled starts a new
        // round and is not lost.
        const QSet<int> ids = std::exchange(changed_, {});
        emit EntriesChanged(ids);
    });
}

#include "DBusMenuExporter.moc"
