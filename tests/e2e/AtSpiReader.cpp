// SPDX-License-Identifier: GPL-3.0-or-later
#include "AtSpiReader.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QThread>

namespace e2e {

namespace {

constexpr char kRegistry[] = "org.a11y.atspi.Registry";
constexpr char kRootPath[] = "/org/a11y/atspi/accessible/root";
constexpr char kAccessible[] = "org.a11y.atspi.Accessible";
constexpr char kAction[] = "org.a11y.atspi.Action";
constexpr char kText[] = "org.a11y.atspi.Text";
constexpr int kCallTimeout = 5000;

std::vector<AtSpiObject> ReadObjects(const QVariant& value) {
    std::vector<AtSpiObject> objects;
    const QDBusArgument arg = value.value<QDBusArgument>();
    arg.beginArray();
    while (!arg.atEnd()) {
        QString service;
        QDBusObjectPath path;
        arg.beginStructure();
        arg >> service >> path;
        arg.endStructure();
        objects.push_back({service, path.path()});
    }
    arg.endArray();
    return objects;
}

QList<uint> ReadWords(const QVariant& value) {
    if (value.canConvert<QList<uint>>() && !value.canConvert<QDBusArgument>())
        return value.value<QList<uint>>();
    QList<uint> words;
    const QDBusArgument arg = value.value<QDBusArgument>();
    arg.beginArray();
    while (!arg.atEnd()) {
        uint word = 0;
        arg >> word;
        words << word;
    }
    arg.endArray();
    return words;
}

QVariant FirstArgument(const QDBusMessage& reply) {
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return QVariant();
    return reply.arguments().first();
}

}  // namespace

AtSpiReader::~AtSpiReader() {
    if (!connectionName_.isEmpty()) QDBusConnection::disconnectFromBus(connectionName_);
}

testing::AssertionResult AtSpiReader::Connect(const QString& address) {
    if (address.isEmpty()) return testing::AssertionFailure() << "no accessibility bus";
    connectionName_ = QStringLiteral("atspi-reader-%1").arg(reinterpret_cast<quintptr>(this));
    QDBusConnection bus = QDBusConnection::connectToBus(address, connectionName_);
    if (!bus.isConnected())
        return testing::AssertionFailure() << "cannot connect to the accessibility bus: "
                                           << bus.lastError().message().toStdString();
    if (!bus.connect(QString(), QString(), "org.a11y.atspi.Event.Object", "StateChanged", this,
                     SLOT(OnStateChanged(QDBusMessage))))
        return testing::AssertionFailure() << "cannot listen for state changes";
    QDBusMessage listen = QDBusMessage::createMethodCall(kRegistry, "/org/a11y/atspi/registry",
                                                         kRegistry, "RegisterEvent");
    listen << QStringLiteral("Object:StateChanged") << QStringList() << QString();
    const QDBusMessage reply = bus.call(listen, QDBus::Block, kCallTimeout * 4);
    if (reply.type() != QDBusMessage::ReplyMessage)
        return testing::AssertionFailure()
               << "the registry refuses the listener: " << reply.errorMessage().toStdString();
    return testing::AssertionSuccess();
}

QDBusMessage AtSpiReader::Call(const AtSpiObject& o, const QString& interface,
                               const QString& method, const QVariantList& args) const {
    QDBusMessage call = QDBusMessage::createMethodCall(o.service, o.path, interface, method);
    call.setArguments(args);
    return QDBusConnection(connectionName_).call(call, QDBus::Block, kCallTimeout);
}

QVariant AtSpiReader::Property(const AtSpiObject& o, const QString& interface,
                               const QString& name) const {
    const QVariant value =
        FirstArgument(Call(o, "org.freedesktop.DBus.Properties", "Get", {interface, name}));
    return value.value<QDBusVariant>().variant();
}

AtSpiObject AtSpiReader::WaitForApplication(qint64 pid, int ms) {
    const AtSpiObject desktop{kRegistry, kRootPath};
    QDBusConnection bus(connectionName_);
    QDeadlineTimer deadline(ms);
    do {
        for (const AtSpiObject& app : Children(desktop)) {
            QDBusMessage ask = QDBusMessage::createMethodCall(
                "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                "GetConnectionUnixProcessID");
            ask << app.service;
            if (FirstArgument(bus.call(ask, QDBus::Block, kCallTimeout)).toLongLong() == pid)
                return app;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(50);
    } while (!deadline.hasExpired());
    return {};
}

QString AtSpiReader::Name(const AtSpiObject& o) const {
    return Property(o, kAccessible, "Name").toString();
}

QString AtSpiReader::Description(const AtSpiObject& o) const {
    return Property(o, kAccessible, "Description").toString();
}

QString AtSpiReader::RoleName(const AtSpiObject& o) const {
    return FirstArgument(Call(o, kAccessible, "GetRoleName")).toString();
}

std::vector<AtSpiObject> AtSpiReader::Children(const AtSpiObject& o) const {
    const QVariant children = FirstArgument(Call(o, kAccessible, "GetChildren"));
    return children.isValid() ? ReadObjects(children) : std::vector<AtSpiObject>();
}

bool AtSpiReader::HasState(const AtSpiObject& o, AtSpiState state) const {
    const QList<uint> words = ReadWords(FirstArgument(Call(o, kAccessible, "GetState")));
    const int bit = static_cast<int>(state);
    return words.size() > bit / 32 && (words[bit / 32] >> (bit % 32)) & 1u;
}

QStringList AtSpiReader::ActionNames(const AtSpiObject& o) const {
    QStringList names;
    const QVariant actions = FirstArgument(Call(o, kAction, "GetActions"));
    if (!actions.isValid()) return names;
    const QDBusArgument arg = actions.value<QDBusArgument>();
    arg.beginArray();
    while (!arg.atEnd()) {
        QString name, description, keys;
        arg.beginStructure();
        arg >> name >> description >> keys;
        arg.endStructure();
        names << name;
    }
    arg.endArray();
    return names;
}

bool AtSpiReader::DoAction(const AtSpiObject& o, const QString& name) const {
    const int index = static_cast<int>(ActionNames(o).indexOf(name));
    if (index < 0) return false;
    return FirstArgument(Call(o, kAction, "DoAction", {index})).toBool();
}

QString AtSpiReader::Text(const AtSpiObject& o) const {
    return FirstArgument(Call(o, kText, "GetText", {0, -1})).toString();
}

std::pair<int, int> AtSpiReader::Selection(const AtSpiObject& o) const {
    const QDBusMessage reply = Call(o, kText, "GetSelection", {0});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() < 2) return {-1, -1};
    return {reply.arguments()[0].toInt(), reply.arguments()[1].toInt()};
}

AtSpiObject AtSpiReader::Find(const AtSpiObject& root,
                              const std::function<bool(const AtSpiObject&)>& match) const {
    if (match(root)) return root;
    for (const AtSpiObject& child : Children(root)) {
        // A child that names the object itself (an empty path, a loop) ends the walk there.
        if (child.path.isEmpty() || child == root) continue;
        if (AtSpiObject found = Find(child, match); !found.IsNull()) return found;
    }
    return {};
}

AtSpiObject AtSpiReader::ChildNamed(const AtSpiObject& root, const QString& name,
                                    const QString& role) const {
    for (const AtSpiObject& child : Children(root))
        if (Name(child) == name && RoleName(child) == role) return child;
    return {};
}

void AtSpiReader::OnStateChanged(const QDBusMessage& message) {
    const QVariantList args = message.arguments();
    if (args.size() < 2) return;
    stateChanges_.push_back(
        {message.service(), message.path(), args[0].toString(), args[1].toInt()});
}

}  // namespace e2e
