// SPDX-License-Identifier: GPL-3.0-or-later
// Notifications through org.freedesktop.Notifications, without waiting on the server.
#include "platform/DesktopNotifier.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QVariantMap>

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = kService;

DesktopNotifier* g_installed = nullptr;

}  // namespace

Q_DECLARE_METATYPE(NotificationImage)

// Beside the picture's type, where QtDBus looks for them.
QDBusArgument& operator<<(QDBusArgument& arg, const NotificationImage& image) {
    arg.beginStructure();
    arg << image.width << image.height << image.rowStride << image.hasAlpha << image.bitsPerSample
        << image.channels << image.data;
    arg.endStructure();
    return arg;
}

const QDBusArgument& operator>>(const QDBusArgument& arg, NotificationImage& image) {
    arg.beginStructure();
    arg >> image.width >> image.height >> image.rowStride >> image.hasAlpha >>
        image.bitsPerSample >> image.channels >> image.data;
    arg.endStructure();
    return arg;
}

namespace {

// Calls a method of the server (service: its well-known or unique name) and hands its
// answer to done, whenever that comes; without done no answer is asked for.
void CallServer(QDBusConnection& bus, QObject* context, const QString& service,
                const QString& method, const QVariantList& args,
                std::function<void(const QDBusMessage&)> done) {
    QDBusMessage call = QDBusMessage::createMethodCall(service, kPath, kInterface, method);
    call.setArguments(args);
    if (!done) {
        bus.send(call);
        return;
    }
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                     [done = std::move(done)](QDBusPendingCallWatcher* answered) {
                         answered->deleteLater();
                         done(answered->reply());
                     });
}

// The notifier of the session bus, made at the first notification and ended with the
// application.
DBusDesktopNotifier& SessionNotifier() {
    static DBusDesktopNotifier* notifier = [] {
        auto* made = new DBusDesktopNotifier(QDBusConnection::sessionBus());
        made->setParent(QCoreApplication::instance());
        return made;
    }();
    return *notifier;
}

}  // namespace

DesktopNotifier& Notifications() {
    return g_installed ? *g_installed : SessionNotifier();
}

void SetDesktopNotifier(DesktopNotifier* notifier) {
    g_installed = notifier;
}

QString NotificationBodyText(const QString& text, bool serverReadsMarkup) {
    QString shown;
    shown.reserve(text.size());
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control)
            shown += u' ';
        else if (serverReadsMarkup && c == u'&')
            shown += QStringLiteral("&amp;");
        else if (serverReadsMarkup && c == u'<')
            shown += QStringLiteral("&lt;");
        else if (serverReadsMarkup && c == u'>')
            shown += QStringLiteral("&gt;");
        else
            shown += c;
    }
    return shown;
}

NotificationImage ToNotificationImage(const QImage& image) {
    NotificationImage out;
    if (image.isNull()) return out;
    // RGBA8888 keeps the bytes in R, G, B, A order whatever the machine's byte order.
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    out.width = rgba.width();
    out.height = rgba.height();
    out.rowStride = out.width * 4;
    out.data.reserve(out.rowStride * out.height);
    for (int y = 0; y < rgba.height(); ++y)
        out.data.append(reinterpret_cast<const char*>(rgba.constScanLine(y)), out.rowStride);
    return out;
}

DBusDesktopNotifier::DBusDesktopNotifier(const QDBusConnection& bus) : bus_(bus) {
    qDBusRegisterMetaType<NotificationImage>();
    if (!bus_.isConnected()) return;
    // From any sender: which one counts is decided by the notification's id (a connection
    // to the name's owner would first ask the bus for that owner, and wait for the answer).
    bus_.connect(QString(), kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                 SLOT(OnActionInvoked(uint, QString, QDBusMessage)));
    bus_.connect(QString(), kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                 SLOT(OnNotificationClosed(uint, uint, QDBusMessage)));
}

DBusDesktopNotifier::~DBusDesktopNotifier() = default;

DesktopNotifier::Id DBusDesktopNotifier::Post(const DesktopNotification& notification,
                                              ActionHandler onAction) {
    const Id id = ++lastId_;
    if (!bus_.isConnected()) return id;
    Posted posted;
    for (const DesktopNotification::Action& action : notification.actions)
        posted.actionKeys << action.key;
    posted.onAction = std::move(onAction);
    posted_.insert(id, std::move(posted));
    // Whether the body is read as markup decides how it is written.
    CallServer(bus_, this, kService, QStringLiteral("GetCapabilities"), {},
               [this, id, notification](const QDBusMessage& reply) {
                   auto it = posted_.find(id);
                   if (it == posted_.end()) return;
                   if (it->withdrawn || reply.type() != QDBusMessage::ReplyMessage ||
                       reply.arguments().isEmpty()) {
                       posted_.erase(it);
                       return;
                   }
                   const QStringList capabilities = reply.arguments().first().toStringList();
                   Send(id, notification, capabilities.contains(QStringLiteral("body-markup")));
               });
    return id;
}

void DBusDesktopNotifier::Send(Id id, const DesktopNotification& n, bool markup) {
    QStringList actions;
    for (const DesktopNotification::Action& action : n.actions)
        actions << action.key << action.label;
    QVariantMap hints;
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue(static_cast<uchar>(n.urgency)));
    if (!n.desktopEntry.isEmpty()) hints.insert(QStringLiteral("desktop-entry"), n.desktopEntry);
    if (!n.image.isNull())
        hints.insert(QStringLiteral("image-data"),
                     QVariant::fromValue(ToNotificationImage(n.image)));
    const QVariantList args{n.appName,
                            0u,  // replaces no earlier notification
                            n.appIcon, n.summary, NotificationBodyText(n.body, markup),
                            actions,   hints,     n.expireTimeoutMs};
    CallServer(bus_, this, kService, QStringLiteral("Notify"), args,
               [this, id](const QDBusMessage& reply) {
                   auto it = posted_.find(id);
                   if (it == posted_.end()) return;
                   const bool answered =
                       reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty();
                   const uint serverId = answered ? reply.arguments().first().toUInt() : 0;
                   if (serverId == 0 || it->withdrawn) {
                       // Withdrawn while the server took its time: off the desktop now.
                       if (serverId != 0) Close(reply.service(), serverId);
                       posted_.erase(it);
                       return;
                   }
                   it->serverId = serverId;
                   it->server = reply.service();
               });
}

void DBusDesktopNotifier::Withdraw(Id id) {
    auto it = posted_.find(id);
    if (it == posted_.end()) return;
    if (it->serverId == 0) {
        it->withdrawn = true;
        it->onAction = nullptr;
        return;
    }
    Close(it->server, it->serverId);
    posted_.erase(it);
}

void DBusDesktopNotifier::Close(const QString& server, uint serverId) {
    // To the process that gave the id, which need not own the name any more.
    CallServer(bus_, this, server, QStringLiteral("CloseNotification"), {serverId}, nullptr);
}

DBusDesktopNotifier::PostedMap::iterator DBusDesktopNotifier::Find(const QDBusMessage& signal,
                                                                   uint serverId) {
    for (auto it = posted_.begin(); it != posted_.end(); ++it)
        if (it->serverId != 0 && it->serverId == serverId && it->server == signal.service())
            return it;
    return posted_.end();
}

void DBusDesktopNotifier::OnActionInvoked(uint serverId, const QString& key,
                                          const QDBusMessage& signal) {
    auto it = Find(signal, serverId);
    if (it == posted_.end() || !it->actionKeys.contains(key)) return;
    // Answered: the server takes it off the desktop, and a second answer counts no more.
    ActionHandler onAction = std::move(it->onAction);
    posted_.erase(it);
    if (onAction) onAction(key);
}

void DBusDesktopNotifier::OnNotificationClosed(uint serverId, uint, const QDBusMessage& signal) {
    // Dismissed, or gone with its time: nothing more is to be done with it.
    auto it = Find(signal, serverId);
    if (it != posted_.end()) posted_.erase(it);
}
