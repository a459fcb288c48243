// SPDX-License-Identifier: GPL-3.0-or-later
#include "NotificationServer.h"

namespace {
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
}  // namespace

NotificationServer::NotificationServer(QDBusConnection connection, QStringList caps)
    : capabilities(std::move(caps)), connection_(std::move(connection)) {
    new NotificationsAdaptor(this);
    serving_ = connection_.isConnected() &&
               connection_.registerObject(kPath, this, QDBusConnection::ExportAdaptors) &&
               connection_.registerService(kService);
}

NotificationServer::~NotificationServer() {
    if (!connection_.isConnected()) return;
    connection_.unregisterService(kService);
    connection_.unregisterObject(kPath);
}

uint NotificationServer::Notify(const NotifyCall& call, const QDBusMessage& message) {
    posts.append(call);
    if (holdPosts) {
        Hold(message, static_cast<int>(posts.size()) - 1);
        return 0;
    }
    posts.last().id = ++lastId_;
    return lastId_;
}

void NotificationServer::Hold(const QDBusMessage& message, int post) {
    message.setDelayedReply(true);
    held_.append(message);
    heldPosts_.append(post);
}

void NotificationServer::CloseNotification(uint id) {
    closed.append(id);
    emit NotificationClosed(id, 3);
}

void NotificationServer::Release() {
    holdPosts = holdCapabilities = false;
    for (qsizetype i = 0; i < held_.size(); ++i) {
        const int post = heldPosts_[i];
        if (post < 0) {
            connection_.send(held_[i].createReply(QVariant(capabilities)));
        } else {
            posts[post].id = ++lastId_;
            connection_.send(held_[i].createReply(QVariant::fromValue(lastId_)));
        }
    }
    held_.clear();
    heldPosts_.clear();
}

void NotificationServer::Invoke(uint id, const QString& key) {
    emit ActionInvoked(id, key);
    emit NotificationClosed(id, 2);
}

void NotificationServer::Dismiss(uint id) {
    emit NotificationClosed(id, 2);
}

NotificationsAdaptor::NotificationsAdaptor(NotificationServer* server)
    : QDBusAbstractAdaptor(server), server_(server) {
    connect(server, &NotificationServer::ActionInvoked, this, &NotificationsAdaptor::ActionInvoked);
    connect(server, &NotificationServer::NotificationClosed, this,
            &NotificationsAdaptor::NotificationClosed);
}

QStringList NotificationsAdaptor::GetCapabilities(const QDBusMessage& message) {
    ++server_->capabilityQuestions;
    if (server_->holdCapabilities) {
        server_->Hold(message, -1);
        return {};
    }
    return server_->capabilities;
}

uint NotificationsAdaptor::Notify(const QString& appName, uint replacesId, const QString& appIcon,
                                  const QString& summary, const QString& body,
                                  const QStringList& actions, const QVariantMap& hints,
                                  int expireTimeout, const QDBusMessage& message) {
    return server_->Notify(
        {appName, replacesId, appIcon, summary, body, actions, hints, expireTimeout}, message);
}

void NotificationsAdaptor::CloseNotification(uint id) {
    server_->CloseNotification(id);
}

QString NotificationsAdaptor::GetServerInformation(QString& vendor, QString& version,
                                                   QString& specVersion) {
    vendor = QStringLiteral("test");
    version = QStringLiteral("1");
    specVersion = QStringLiteral("1.2");
    return QStringLiteral("test server");
}
