// SPDX-License-Identifier: GPL-3.0-or-later
// Notifications on the desktop: what the server is given, which answers count, and that
// nothing waits for the server or speaks without one.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QImage>
#include <memory>

#include "common/NotificationServer.h"
#include "common/PrivateBus.h"
#include "platform/DesktopNotifier.h"

namespace {

bool WaitUntil(const std::function<bool()>& done, int ms = 10000) {
    const QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

DesktopNotification Sample() {
    DesktopNotification n;
    n.appName = QStringLiteral("솔마루 쪽지");
    n.appIcon = QStringLiteral("duduzoz");
    n.desktopEntry = QStringLiteral("io.example.notes");
    n.summary = QStringLiteral("알람");
    n.body = QStringLiteral("회의 시작");
    n.actions = {{"snooze", QStringLiteral("다시 알림")}, {"ok", QStringLiteral("확인")}};
    n.urgency = DesktopNotification::Critical;
    n.expireTimeoutMs = 0;
    return n;
}

class DesktopNotifierTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!bus.Start()) GTEST_SKIP() << bus.Problem().toStdString();
        client = std::make_unique<DBusDesktopNotifier>(bus.Connect("client"));
    }
    // A server on a connection of its own, as a separate process would be.
    std::unique_ptr<NotificationServer> StartServer(const QString& name,
                                                    QStringList caps = {"actions", "body"}) {
        auto server = std::make_unique<NotificationServer>(bus.Connect(name), std::move(caps));
        EXPECT_TRUE(server->Serving());
        return server;
    }
    // Answers of the bus to earlier calls have reached the client once a later call of it
    // is answered.
    void Settle() {
        QDBusConnection connection = bus.Connect("client");
        connection.interface()->call(QStringLiteral("GetId"));
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }

    PrivateBus bus;
    std::unique_ptr<DBusDesktopNotifier> client;
};

TEST_F(DesktopNotifierTest, TheServerIsGivenEveryPartOfTheNotification) {
    auto server = StartServer("server");
    DesktopNotification n = Sample();
    QImage picture(2, 1, QImage::Format_ARGB32);
    picture.setPixel(0, 0, qRgba(10, 20, 30, 255));
    picture.setPixel(1, 0, qRgba(40, 50, 60, 128));
    n.image = picture;
    client->Post(n, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return !server->posts.isEmpty(); }));
    const NotifyCall& call = server->posts.first();
    EXPECT_EQ(server->capabilityQuestions, 1);
    EXPECT_EQ(call.appName, QStringLiteral("솔마루 쪽지"));
    EXPECT_EQ(call.replacesId, 0u);
    EXPECT_EQ(call.appIcon, "duduzoz");
    EXPECT_EQ(call.summary, QStringLiteral("알람"));
    EXPECT_EQ(call.body, QStringLiteral("회의 시작"));
    EXPECT_EQ(call.actions,
              QStringList({"snooze", QStringLiteral("다시 알림"), "ok", QStringLiteral("확인")}));
    EXPECT_EQ(call.expireTimeout, 0);
    EXPECT_EQ(call.hints.value("urgency").metaType(), QMetaType::fromType<uchar>());
    EXPECT_EQ(call.hints.value("urgency").toInt(), 2);
    EXPECT_EQ(call.hints.value("desktop-entry").toString(), "io.example.notes");

    // (iiibiiay): width, height, row stride, alpha, bits per sample, channels, RGBA bytes.
    const QDBusArgument image = call.hints.value("image-data").value<QDBusArgument>();
    int width = 0, height = 0, stride = 0, bits = 0, channels = 0;
    bool alpha = false;
    QByteArray bytes;
    image.beginStructure();
    image >> width >> height >> stride >> alpha >> bits >> channels >> bytes;
    image.endStructure();
    EXPECT_EQ(width, 2);
    EXPECT_EQ(height, 1);
    EXPECT_EQ(stride, 8);
    EXPECT_TRUE(alpha);
    EXPECT_EQ(bits, 8);
    EXPECT_EQ(channels, 4);
    EXPECT_EQ(bytes, QByteArray("\x0a\x14\x1e\xff\x28\x32\x3c\x80", 8));
}

TEST_F(DesktopNotifierTest, TheBodyShowsAsWrittenWhetherOrNotTheServerReadsMarkup) {
    const QString text = QStringLiteral("<b>a</b> & \"b\"\x01\tc");
    const struct {
        QStringList capabilities;
        QString body;
    } cases[] = {
        {{"actions", "body"}, QStringLiteral("<b>a</b> & \"b\"  c")},
        {{"actions", "body", "body-markup"}, QStringLiteral("&lt;b&gt;a&lt;/b&gt; &amp; \"b\"  c")},
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.capabilities.join(' ').toStdString());
        auto server = StartServer(QStringLiteral("server%1").arg(++round), c.capabilities);
        DesktopNotification n = Sample();
        n.body = text;
        client->Post(n, nullptr);
        ASSERT_TRUE(WaitUntil([&] { return !server->posts.isEmpty(); }));
        EXPECT_EQ(server->posts.first().body, c.body);
    }
}

TEST_F(DesktopNotifierTest, AnActionCountsOnceAndOnlyFromTheServerThatGaveTheId) {
    auto server = StartServer("server");
    QStringList taken;
    const DesktopNotifier::Id first =
        client->Post(Sample(), [&](const QString& key) { taken << "first:" + key; });
    const DesktopNotifier::Id second =
        client->Post(Sample(), [&](const QString& key) { taken << "second:" + key; });
    EXPECT_NE(first, second);
    ASSERT_TRUE(WaitUntil([&] {
        return server->posts.size() == 2 && server->posts[0].id != 0 && server->posts[1].id != 0;
    }));
    Settle();
    const uint firstId = server->posts[0].id;
    const uint secondId = server->posts[1].id;

    // Anyone on the bus may send the server's signal, for the right id.
    QDBusConnection other = bus.Connect("other");
    QDBusMessage forged = QDBusMessage::createSignal(
        "/org/freedesktop/Notifications", "org.freedesktop.Notifications", "ActionInvoked");
    forged << firstId << QStringLiteral("ok");
    ASSERT_TRUE(other.send(forged));
    // A key the notification does not offer.
    emit server->ActionInvoked(secondId, "default");
    Settle();
    EXPECT_TRUE(taken.isEmpty()) << taken.join(' ').toStdString();

    server->Invoke(firstId, "snooze");
    ASSERT_TRUE(WaitUntil([&] { return !taken.isEmpty(); }));
    server->Invoke(firstId, "ok");
    Settle();
    EXPECT_EQ(taken, QStringList{"first:snooze"});

    // Answered, it is off the desktop already; the other is withdrawn now.
    client->Withdraw(first);
    client->Withdraw(second);
    ASSERT_TRUE(WaitUntil([&] { return !server->closed.isEmpty(); }));
    Settle();
    EXPECT_EQ(server->closed, QList<uint>{secondId});
    server->Invoke(secondId, "ok");
    Settle();
    EXPECT_EQ(taken, QStringList{"first:snooze"});
}

TEST_F(DesktopNotifierTest, WithdrawnBeforeTheServerAnswersItComesDownOnceItDoes) {
    auto server = StartServer("server");
    bool taken = false;
    // Withdrawn while the post waits: taken down once the server gives it an id.
    server->holdPosts = true;
    const DesktopNotifier::Id posted =
        client->Post(Sample(), [&](const QString&) { taken = true; });
    ASSERT_TRUE(WaitUntil([&] { return !server->posts.isEmpty(); }));
    client->Withdraw(posted);
    server->Release();
    ASSERT_TRUE(WaitUntil([&] { return !server->closed.isEmpty(); }));
    EXPECT_EQ(server->closed, QList<uint>{server->posts.first().id});
    server->Invoke(server->posts.first().id, "ok");

    // Withdrawn while the capabilities are asked: never posted at all.
    server->holdCapabilities = true;
    client->Withdraw(client->Post(Sample(), [&](const QString&) { taken = true; }));
    ASSERT_TRUE(WaitUntil([&] { return server->capabilityQuestions == 2; }));
    server->Release();
    Settle();
    Settle();
    EXPECT_EQ(server->posts.size(), 1);
    EXPECT_FALSE(taken);
}

TEST_F(DesktopNotifierTest, DismissedOnTheDesktopItIsNotWithdrawnAgain) {
    auto server = StartServer("server");
    const DesktopNotifier::Id posted = client->Post(Sample(), nullptr);
    ASSERT_TRUE(WaitUntil([&] { return !server->posts.isEmpty() && server->posts[0].id != 0; }));
    Settle();
    server->Dismiss(server->posts[0].id);
    Settle();
    client->Withdraw(posted);
    Settle();
    EXPECT_TRUE(server->closed.isEmpty());
}

// What Qt would print, caught.
QStringList g_printed;
void Catch(QtMsgType, const QMessageLogContext&, const QString& message) {
    g_printed << message;
}

TEST_F(DesktopNotifierTest, NoServerNoBusAndAServerThatNeverAnswersHoldUpNothingAndSayNothing) {
    g_printed.clear();
    const QtMessageHandler previous = qInstallMessageHandler(Catch);

    // No bus at all.
    DBusDesktopNotifier unconnected(
        QDBusConnection::connectToBus("unix:path=/nonexistent/bus", "no-bus"));
    unconnected.Withdraw(unconnected.Post(Sample(), nullptr));
    QDBusConnection::disconnectFromBus("no-bus");

    // A bus on which nobody serves notifications.
    const DesktopNotifier::Id unserved = client->Post(Sample(), nullptr);
    Settle();
    client->Withdraw(unserved);

    // A server that takes the post and never answers: the post has returned before the
    // server even saw it, and the next one goes out all the same.
    auto server = StartServer("late");
    server->holdPosts = true;
    client->Post(Sample(), nullptr);
    EXPECT_TRUE(server->posts.isEmpty());
    client->Post(Sample(), nullptr);
    EXPECT_TRUE(WaitUntil([&] { return server->posts.size() == 2; }));
    Settle();

    qInstallMessageHandler(previous);
    EXPECT_TRUE(g_printed.isEmpty()) << g_printed.join('\n').toStdString();
}

}  // namespace
