// SPDX-License-Identifier: GPL-3.0-or-later
// The tray icon on a StatusNotifierItem host, as GNOME's AppIndicator extension, KDE and
// gtk-sni-tray are: a private session bus with a watcher and host of the test's own, which
// reads the item's exported menu and sends the clicks the way such a host does.

#include <gtest/gtest.h>

#include <QDBusAbstractAdaptor>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include "ProgramWindows.h"
#include "StartupMessages.h"
#include "StatusNotifierClient.h"
#include "common/PrivateBus.h"

namespace {

using namespace e2e;

const QString kWatcher = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kItem = QStringLiteral("org.kde.StatusNotifierItem");

// The watcher's interface. Its properties are declared, so that they appear in the
// introspection data Qt reads them through.
class WatcherAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
public:
    explicit WatcherAdaptor(QObject* parent) : QDBusAbstractAdaptor(parent) {}
    QStringList items() const { return items_; }
    bool hostRegistered() const { return true; }
    int protocolVersion() const { return 0; }
    QStringList items_;  // the bus name of each registration, as Qt gives it

public slots:
    void RegisterStatusNotifierItem(const QString& service) {
        items_ << service;
        emit StatusNotifierItemRegistered(service);
    }
    void RegisterStatusNotifierHost(const QString&) {}

signals:
    void StatusNotifierItemRegistered(const QString& service);
    void StatusNotifierItemUnregistered(const QString& service);
    void StatusNotifierHostRegistered();
};

// Counts the menu's announcements that entries changed, which hosts showing the menu
// follow without reading it again.
class ChangeCounter : public QObject {
    Q_OBJECT
public:
    int changes = 0;
public slots:
    void Changed() { ++changes; }
};

// The object the adaptor hangs on.
class WatcherObject : public QObject {
public:
    WatcherObject() : adaptor(new WatcherAdaptor(this)) {}
    WatcherAdaptor* adaptor;
};

class StatusNotifierHost : public ::testing::Test {
protected:
    // The desktop the host's panel sits on.
    virtual SessionOptions Desktop() const { return {}; }
    void SetUp() override {
        ASSERT_TRUE(session.Start(Desktop()));
        ASSERT_TRUE(bus.Start()) << bus.Problem().toStdString();
        ASSERT_NO_FATAL_FAILURE(StartWatcher());
    }
    void StartWatcher() {
        watcher = std::make_unique<WatcherObject>();
        ASSERT_TRUE(bus.Connection().registerObject("/StatusNotifierWatcher", watcher.get(),
                                                    QDBusConnection::ExportAdaptors));
        ASSERT_TRUE(bus.Connection().registerService(kWatcher));
    }
    void StopWatcher() {
        bus.Connection().unregisterService(kWatcher);
        bus.Connection().unregisterObject("/StatusNotifierWatcher");
        watcher.reset();
    }
    Program& StartProgram() {
        QProcessEnvironment env;
        env.insert("DBUS_SESSION_BUS_ADDRESS", bus.Address());
        Program& p = session.StartProgram({}, env);
        EXPECT_TRUE(session.WaitForCommandSocket(20000)) << p.Stderr().constData();
        EXPECT_TRUE(session.WaitUntil([&] { return !watcher->adaptor->items_.isEmpty(); }))
            << "the item never registered: " << p.Stderr().constData();
        return p;
    }
    QString Item() const {
        return watcher && !watcher->adaptor->items_.isEmpty() ? watcher->adaptor->items_.last()
                                                              : QString();
    }
    StatusNotifierClient Client() { return StatusNotifierClient(bus.Connection(), Item()); }
    QDBusMessage Call(const QString& path, const QString& interface, const QString& method,
                      const QVariantList& args) {
        return Client().Call(path, interface, method, args);
    }
    QVariant ItemProperty(const QString& name) { return Client().ItemProperty(name); }
    std::vector<MenuEntry> OpenMenu() { return Client().OpenMenu(); }
    void ClickEntry(const QString& label) {
        if (!Client().ClickEntry(label)) ADD_FAILURE() << "no entry " << label.toStdString();
    }
    bool HasStandIn(const Program& p) const {
        for (const WindowInfo& w : session.WindowsOf(p))
            if (w.geometry.size() == QSize(26, 26)) return true;
        return false;
    }
    uint32_t ActiveWindow() const {
        QProcess xdotool;
        xdotool.setProcessEnvironment(session.Env());
        xdotool.start("xdotool", {"getactivewindow"});
        xdotool.waitForFinished(5000);
        return xdotool.readAllStandardOutput().trimmed().toUInt();
    }

    DesktopSession session;
    std::unique_ptr<WatcherObject> watcher;
    PrivateBus bus;  // ends before the watcher object and the program
};

TEST_F(StatusNotifierHost, TheHostShowsTheMenuAndTheAboutBoxGreysItAndComesForward) {
    Program& p = StartProgram();
    ASSERT_TRUE(session.WaitUntil([&] { return NoteWindows(session, p).size() == 1; }));
    EXPECT_FALSE(HasStandIn(p));

    // The tip the host shows.
    const QDBusArgument tip = ItemProperty("ToolTip").value<QDBusArgument>();
    QString iconName, title, text;
    tip.beginStructure();
    tip >> iconName;
    tip.beginArray();
    while (!tip.atEnd()) {
        int w = 0, h = 0;
        QByteArray pixels;
        tip.beginStructure();
        tip >> w >> h >> pixels;
        tip.endStructure();
    }
    tip.endArray();
    tip >> title >> text;
    tip.endStructure();
    EXPECT_EQ(title, QString::fromUtf8("솔마루 쪽지"));
    // The name the host lists the item by; the windows keep the class desktops know.
    EXPECT_EQ(ItemProperty("Title").toString(), QString::fromUtf8("솔마루 쪽지"));
    for (const WindowInfo& w : session.WindowsOf(p, true)) {
        EXPECT_EQ(w.wmInstance, "duduzoz") << w.title.toStdString();
        EXPECT_EQ(w.wmClass, "duduzoz") << w.title.toStdString();
    }

    // The entries in order, those nobody handles greyed.
    std::vector<MenuEntry> menu = OpenMenu();
    EXPECT_EQ(Labels(menu),
              QString::fromUtf8("새 쪽지|—|쪽지 관리하기...|—|쪽지 모두 펼치기|쪽지 모두 "
                                "접기|쪽지 모두 버리기|—|쪽지 꾸러미 불러오기|쪽지 꾸러미 "
                                "저장하기|—|환경 설정|솔마루 쪽지 정보...|—|끝")
                  .split('|'));
    for (const MenuEntry& e : menu) {
        if (e.label == QString::fromUtf8("새 쪽지") || e.label == QString::fromUtf8("끝") ||
            e.label == QString::fromUtf8("솔마루 쪽지 정보...")) {
            EXPECT_TRUE(e.enabled) << e.label.toStdString();
        }
    }

    // With the about box open every entry is greyed, and Activate brings the box forward.
    ChangeCounter counter;
    ASSERT_TRUE(bus.Connection().connect(Item(), Client().MenuPath(), "com.canonical.dbusmenu",
                                         "ItemsPropertiesUpdated", &counter, SLOT(Changed())));
    ClickEntry(QString::fromUtf8("솔마루 쪽지 정보..."));
    ASSERT_TRUE(session.WaitUntil(
        [&] { return TitledWindow(session, p, QString::fromUtf8("솔마루 쪽지 정보")).id != 0; }));
    EXPECT_TRUE(session.WaitUntil([&] { return counter.changes > 0; }))
        << "the host was not told of the greying";
    const WindowInfo about = TitledWindow(session, p, QString::fromUtf8("솔마루 쪽지 정보"));
    for (const MenuEntry& e : OpenMenu()) {
        if (!e.separator) {
            EXPECT_FALSE(e.enabled) << e.label.toStdString();
        }
    }
    const WindowInfo note = NoteWindows(session, p).front();
    ASSERT_TRUE(session.Click(note.geometry.x() + 100, note.geometry.y() + 100));
    ASSERT_TRUE(session.WaitUntil([&] { return ActiveWindow() == note.id; }));
    Call("/StatusNotifierItem", kItem, "Activate", {0, 0});
    EXPECT_TRUE(session.WaitUntil([&] { return ActiveWindow() == about.id; }));
    EXPECT_EQ(NoteWindows(session, p).size(), 1u);  // the notes are left alone
    ASSERT_TRUE(session.KeyPress("Return"));
    ASSERT_TRUE(session.WaitUntil(
        [&] { return TitledWindow(session, p, QString::fromUtf8("솔마루 쪽지 정보")).id == 0; }));

    // Closed, the entries work again.
    ClickEntry(QString::fromUtf8("새 쪽지"));
    EXPECT_TRUE(session.WaitUntil([&] { return NoteWindows(session, p).size() == 2; }));
    // Activate is the left click: it hides the notes.
    Call("/StatusNotifierItem", kItem, "Activate", {0, 0});
    EXPECT_TRUE(session.WaitUntil([&] { return NoteWindows(session, p).empty(); }));
    ClickEntry(QString::fromUtf8("끝"));
    EXPECT_EQ(p.WaitForExit(10000), 0) << p.Stderr().constData();
}

TEST_F(StatusNotifierHost, AWatcherThatGoesAndComesBackTakesTheIconAlong) {
    Program& p = StartProgram();
    ASSERT_TRUE(session.WaitUntil([&] { return NoteWindows(session, p).size() == 1; }));
    StopWatcher();
    // Without a host the stand-in shows the icon and takes the clicks.
    ASSERT_TRUE(session.WaitUntil([&] { return HasStandIn(p); }))
        << DescribeWindows(session.WindowsOf(p));
    ASSERT_NO_FATAL_FAILURE(StartWatcher());
    ASSERT_TRUE(session.WaitUntil([&] { return !watcher->adaptor->items_.isEmpty(); }))
        << "the item did not register with the new watcher";
    EXPECT_TRUE(session.WaitUntil([&] { return !HasStandIn(p); }));
    ClickEntry(QString::fromUtf8("새 쪽지"));
    EXPECT_TRUE(session.WaitUntil([&] { return NoteWindows(session, p).size() == 2; }));
    ASSERT_TRUE(session.SendCommand(32779));
    EXPECT_EQ(p.WaitForExit(10000), 0) << p.Stderr().constData();
}

TEST_F(StatusNotifierHost, WithoutASessionBusTheStandInTakesOver) {
    QProcessEnvironment env;
    env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + session.Root() + "/no-bus");
    Program& p = session.StartProgram({}, env);
    ASSERT_TRUE(session.WaitForCommandSocket(20000)) << p.Stderr().constData();
    EXPECT_TRUE(session.WaitUntil([&] { return HasStandIn(p); }));
    ASSERT_TRUE(session.SendCommand(32866));
    EXPECT_TRUE(session.WaitUntil([&] { return NoteWindows(session, p).size() == 2; }));
    ASSERT_TRUE(session.SendCommand(32779));
    EXPECT_EQ(p.WaitForExit(10000), 0) << p.Stderr().constData();
}

// The order of a login where an X notification area comes first and the panel's watcher
// later (and goes again): the icon moves from the X tray to the host and back, its menu
// working on each.
TEST_F(StatusNotifierHost, AWatcherThatComesAfterAnXTrayTakesTheIconAndGivesItBack) {
    StopWatcher();
    ASSERT_TRUE(session.StartTrayHost());
    QProcessEnvironment env;
    env.insert("DBUS_SESSION_BUS_ADDRESS", bus.Address());
    Program& p = session.StartProgram({}, env);
    ASSERT_TRUE(session.WaitForCommandSocket(20000)) << p.Stderr().constData();
    ASSERT_TRUE(session.WaitUntil([&] { return NoteWindows(session, p).size() == 1; }));
    ASSERT_TRUE(session.WaitUntil([&] { return !session.EmbeddedWindowOf(p).isEmpty(); }))
        << "the icon never docked in the X tray";

    ASSERT_NO_FATAL_FAILURE(StartWatcher());
    ASSERT_TRUE(session.WaitUntil([&] { return !watcher->adaptor->items_.isEmpty(); }))
        << "the item did not register with the watcher that came";
    EXPECT_TRUE(session.WaitUntil([&] { return session.EmbeddedWindowOf(p).isEmpty(); }))
        << "the icon stayed in the X tray as well";
    EXPECT_FALSE(HasStandIn(p));
    ClickEntry(QString::fromUtf8("새 쪽지"));
    ASSERT_TRUE(session.WaitUntil([&] { return NoteWindows(session, p).size() == 2; }));

    // The watcher gone, the X tray embeds the icon again and its right click opens the menu.
    StopWatcher();
    QRect docked;
    ASSERT_TRUE(session.WaitUntil([&] {
        return !(docked = session.EmbeddedWindowOf(p)).isEmpty();
    })) << "the icon did not go back to the X tray";
    EXPECT_FALSE(HasStandIn(p));
    ASSERT_TRUE(session.Click(docked.center().x(), docked.center().y(), 3));
    ASSERT_TRUE(session.WaitUntil([&] { return PopupMenus(session, p).size() == 1; }));
    ASSERT_TRUE(session.KeyPress("Down Return"));
    ASSERT_TRUE(session.WaitUntil([&] { return NoteWindows(session, p).size() == 3; }));
    ASSERT_TRUE(session.SendCommand(32779));
    EXPECT_EQ(p.WaitForExit(10000), 0) << p.Stderr().constData();
}

// GNOME's extension begins a startup notification for a click and hands its id to the
// item as an activation token: the item completes it, or a busy pointer spins until the
// desktop gives up.
TEST_F(StatusNotifierHost, AnActivationTokenCompletesItsStartupNotification) {
    StartupMessages startup(session.Display());
    ASSERT_TRUE(startup.Watching());
    Program& p = StartProgram();
    ASSERT_TRUE(session.WaitUntil([&] { return NoteWindows(session, p).size() == 1; }));
    const QString token = QStringLiteral("panel/duduzoz/7-1-host id_TIME42");
    Call("/StatusNotifierItem", kItem, "ProvideXdgActivationToken", {token});
    Call("/StatusNotifierItem", kItem, "Activate", {0, 0});
    EXPECT_TRUE(session.WaitUntil([&] { return NoteWindows(session, p).empty(); }));
    EXPECT_TRUE(session.WaitUntil([&] {
        return startup.Received().contains("remove: ID=\"panel/duduzoz/7-1-host id_TIME42\"");
    })) << startup.Received().join(" | ").toStdString();
    ASSERT_TRUE(session.SendCommand(32779));
    EXPECT_EQ(p.WaitForExit(10000), 0) << p.Stderr().constData();
}

// Sway's bar is a Wayland surface: XWayland knows no pointer over it, so where the menu
// opens comes from the host's ContextMenu, which gives the click's place on the desktop.
class StatusNotifierHostOnSway : public StatusNotifierHost {
protected:
    SessionOptions Desktop() const override {
        return {.desktop = SessionOptions::Desktop::Sway, .outputs = 2};
    }
    void SetUp() override {
        if (QStandardPaths::findExecutable("sway").isEmpty())
            GTEST_SKIP() << "sway is not installed";
        StatusNotifierHost::SetUp();
    }
};

TEST_F(StatusNotifierHostOnSway, TheMenuOpensWhereTheHostSaysOnTheOutputThatHoldsIt) {
    Program& p = StartProgram();
    ASSERT_TRUE(session.WaitUntil([&] { return NoteWindows(session, p).size() == 1; }));
    // The pointer last seen by XWayland: over the note, on the first output.
    const WindowInfo note = NoteWindows(session, p).front();
    ASSERT_LT(note.geometry.right(), 1024);
    ASSERT_TRUE(session.MoveMouse(note.geometry.center().x(), note.geometry.center().y()));
    ASSERT_TRUE(session.WaitUntil([&] { return session.Window(note.id).id != 0; }));

    // A right click on the bar at the bottom of the second output.
    const QPoint click(1024 + 1000, 760);
    Client().ContextMenu(click.x(), click.y());
    std::vector<WindowInfo> menus;
    ASSERT_TRUE(session.WaitUntil([&] { return (menus = PopupMenus(session, p)).size() == 1; }))
        << DescribeWindows(session.WindowsOf(p));
    const QRect menu = menus.front().geometry;
    EXPECT_TRUE(QRect(1024, 0, 1024, 768).contains(menu)) << menu.x() << "," << menu.y();
    // At the click, moved only as far as the output's edges make it.
    EXPECT_TRUE(menu.adjusted(0, 0, 1, 1).contains(click)) << menu.x() << "," << menu.y();
    ASSERT_TRUE(session.SendCommand(32779));
    EXPECT_EQ(p.WaitForExit(10000), 0) << p.Stderr().constData();
}

}  // namespace

#include "test_status_notifier.moc"
