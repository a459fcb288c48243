// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

// What a notification on the desktop shows and offers.
struct DesktopNotification {
    struct Action {
        QString key;    // what the answer names
        QString label;  // what the button shows
    };
    enum Urgency { Low = 0, Normal = 1, Critical = 2 };

    QString appName;
    QString appIcon;       // an icon theme's name, as the desktop entry's Icon= gives it
    QImage image;          // the same picture, for servers that cannot find the name; may be null
    QString desktopEntry;  // the desktop entry's name without ".desktop"
    QString summary;
    QString body;  // plain text
    QList<Action> actions;
    Urgency urgency = Normal;
    int expireTimeoutMs = -1;  // -1: as the server likes, 0: until answered
};

// Notifications on the desktop's notification server. Nothing here waits for the server:
// a server that answers late or never holds up nothing, and without one nothing is shown
// and nothing is said.
class DesktopNotifier {
public:
    // Names a notification of ours for as long as it is posted; never 0.
    using Id = quint64;
    // The key of the action the user took.
    using ActionHandler = std::function<void(const QString& key)>;

    virtual ~DesktopNotifier() = default;
    // Posts the notification; onAction runs at most once, when the user takes one of its
    // actions there. The notification is gone from the desktop after that.
    virtual Id Post(const DesktopNotification& notification, ActionHandler onAction) = 0;
    // Takes the notification off the desktop; its actions do nothing from now on. Ids
    // already gone are ignored.
    virtual void Withdraw(Id id) = 0;
};

// The notifier in use: the session bus's org.freedesktop.Notifications, unless a test
// installed another (nullptr: back to it).
DesktopNotifier& Notifications();
void SetDesktopNotifier(DesktopNotifier* notifier);

// Text for a notification's body: control characters become spaces, and where the server
// reads the body as markup, "&", "<" and ">" are escaped so that it shows as written.
QString NotificationBodyText(const QString& text, bool serverReadsMarkup);

// The "image-data" hint's picture, (iiibiiay): RGBA bytes, 8 bits a sample, rows of
// rowStride bytes.
struct NotificationImage {
    int width = 0;
    int height = 0;
    int rowStride = 0;
    bool hasAlpha = true;
    int bitsPerSample = 8;
    int channels = 4;
    QByteArray data;
};
NotificationImage ToNotificationImage(const QImage& image);

// The org.freedesktop.Notifications client on one bus connection. Each post first asks the
// server whether it reads body markup, then posts; both calls are answered later, or never,
// and nothing waits for them; a server that comes later is asked at the next post. An
// answer counts only from the process that gave the notification its id: anyone on the bus
// may send the server's signals, and ids come again from a server that restarts.
class DBusDesktopNotifier : public QObject, public DesktopNotifier {
    Q_OBJECT
public:
    explicit DBusDesktopNotifier(const QDBusConnection& bus);
    ~DBusDesktopNotifier() override;

    Id Post(const DesktopNotification& notification, ActionHandler onAction) override;
    void Withdraw(Id id) override;

private slots:
    void OnActionInvoked(uint serverId, const QString& key, const QDBusMessage& signal);
    void OnNotificationClosed(uint serverId, uint reason, const QDBusMessage& signal);

private:
    struct Posted {
        QStringList actionKeys;
        ActionHandler onAction;
        uint serverId = 0;       // 0 until the server has answered the post
        QString server;          // the unique bus name of the process that answered
        bool withdrawn = false;  // withdrawn before the server answered
    };
    using PostedMap = QHash<Id, Posted>;
    void Send(Id id, const DesktopNotification& notification, bool markup);
    void Close(const QString& server, uint serverId);
    PostedMap::iterator Find(const QDBusMessage& signal, uint serverId);

    QDBusConnection bus_;
    PostedMap posted_;
    Id lastId_ = 0;
};
