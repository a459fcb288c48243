// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A notification server of the test's own (org.freedesktop.Notifications on a bus
// connection): it records every call, answers a post with the next id (or holds the
// answer back, for as long as the test likes), and sends the server's signals when the
// test acts as the user.

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

struct NotifyCall {
    QString appName;
    uint replacesId = 0;
    QString appIcon;
    QString summary;
    QString body;
    QStringList actions;
    QVariantMap hints;
    int expireTimeout = 0;
    uint id = 0;  // what the server answered (0 while held back)
};

class NotificationServer : public QObject {
    Q_OBJECT
public:
    // Registers the object and takes the name on connection; Serving() says whether it did.
    explicit NotificationServer(QDBusConnection connection,
                                QStringList capabilities = {"actions", "body"});
    ~NotificationServer() override;
    bool Serving() const { return serving_; }

    // Posts, or questions for the capabilities, wait for Release() (or forever).
    bool holdPosts = false;
    bool holdCapabilities = false;
    void Release();

    // What the user does: takes an action (ActionInvoked, then NotificationClosed with
    // reason 2, as servers do), or dismisses it (NotificationClosed, reason 2).
    void Invoke(uint id, const QString& key);
    void Dismiss(uint id);

    QList<NotifyCall> posts;
    QList<uint> closed;  // the ids CloseNotification was called with
    int capabilityQuestions = 0;
    QStringList capabilities;

    // The adaptor's side. Hold keeps message's answer back until Release (post: the index
    // of the post it answers, -1 for the capabilities).
    uint Notify(const NotifyCall& call, const QDBusMessage& message);
    void CloseNotification(uint id);
    void Hold(const QDBusMessage& message, int post);

signals:
    void ActionInvoked(uint id, const QString& key);
    void NotificationClosed(uint id, uint reason);

private:
    QDBusConnection connection_;
    bool serving_ = false;
    uint lastId_ = 0;
    QList<QDBusMessage> held_;
    QList<int> heldPosts_;  // for each held message, its post's index, or -1
};

// The interface on the bus, relaying to the server.
class NotificationsAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    explicit NotificationsAdaptor(NotificationServer* server);

public slots:
    QStringList GetCapabilities(const QDBusMessage& message);
    uint Notify(const QString& appName, uint replacesId, const QString& appIcon,
                const QString& summary, const QString& body, const QStringList& actions,
                const QVariantMap& hints, int expireTimeout, const QDBusMessage& message);
    void CloseNotification(uint id);
    QString GetServerInformation(QString& vendor, QString& version, QString& specVersion);

signals:
    void ActionInvoked(uint id, const QString& key);
    void NotificationClosed(uint id, uint reason);

private:
    NotificationServer* server_;
};
