// SPDX-License-Identifier: GPL-3.0-or-later
// The tray icon under GNOME Shell (gnome-shell --nested in a window on Xvfb, the program
// on mutter's Xwayland as GNOME starts it) with the AppIndicator extension enabled after
// the program started: the icon comes into the top bar, its menu works, through D-Bus and
// through the shell's own menu, and no start the shell begins for a click is left
// spinning.

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>

#include "ProgramWindows.h"
#include "StartupMessages.h"
#include "StatusNotifierClient.h"

namespace {

using namespace e2e;

const QString kExtension = QStringLiteral("ubuntu-appindicators@ubuntu.com");
// The shell reads new desktop entries and enables extensions in its own time, slower on a
// machine busy with other tests.
constexpr int kShellMs = 60000;

// What the shell's JavaScript makes of code, as JSON; empty when it fails.
QJsonValue Eval(const QDBusConnection& bus, const QString& code) {
    QDBusMessage call = QDBusMessage::createMethodCall("org.gnome.Shell", "/org/gnome/Shell",
                                                       "org.gnome.Shell", "Eval");
    call << code;
    const QDBusMessage reply = bus.call(call, QDBus::Block, 10000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() < 2 ||
        !reply.arguments().at(0).toBool())
        return {};
    return QJsonDocument::fromJson("[" + reply.arguments().at(1).toString().toUtf8() + "]")
        .array()
        .at(0);
}

// The screen rectangle of the top bar's icon for the program's item, or of the entry
// with that label in its open menu; empty when it is not there.
QRect ShellRect(const QDBusConnection& bus, qint64 pid, const QString& entry = {}) {
    const QString find = QString(
                             "const k = Object.keys(Main.panel.statusArea).find(k => k.startsWith("
                             "'appindicator-') && k.includes('-%1-')); const icon = k && "
                             "Main.panel.statusArea[k]; ")
                             .arg(pid);
    const QString actor = entry.isEmpty()
                              ? QString("icon")
                              : QString(
                                    "icon && icon.menu.isOpen && icon.menu._getMenuItems().find("
                                    "i => i.label && i.label.text === '%1')")
                                    .arg(entry);
    const QJsonArray r =
        Eval(bus, find + "const a = " + actor +
                      "; a ? [...a.get_transformed_position(), ...a.get_transformed_size()] : []")
            .toArray();
    if (r.size() != 4) return {};
    return QRect(r[0].toInt(), r[1].toInt(), r[2].toInt(), r[3].toInt());
}

bool HasStandIn(const DesktopSession& s, const Program& p) {
    for (const WindowInfo& w : s.WindowsOf(p))
        if (IsTrayStandIn(w)) return true;
    return false;
}

TEST(GnomeShell,
     TheAppIndicatorExtensionEnabledLateShowsTheIconAndItsMenuAndLeavesNoStartSpinning) {
    if (QStandardPaths::findExecutable("gnome-shell").isEmpty())
        GTEST_SKIP() << "gnome-shell is not installed";
    if (!QDir("/usr/share/gnome-shell/extensions/" + kExtension).exists())
        GTEST_SKIP() << "gnome-shell-extension-appindicator is not installed";
    DesktopSession session;
    if (auto started = session.Start({.desktop = SessionOptions::Desktop::GnomeShell}); !started)
        GTEST_SKIP() << "GNOME Shell does not start here: " << started.message();
    StartupMessages startup(session.Display());
    ASSERT_TRUE(startup.Watching());
    QDBusConnection bus = QDBusConnection::connectToBus(session.SessionBusAddress(), "gnome-test");
    ASSERT_TRUE(bus.isConnected());
    // The desktop entry as the package installs it, its Exec naming the program file (the
    // shell takes no entry whose program it cannot find), for the shell to name the
    // windows by.
    const QString desktopEntry = "io.github.duduzoz.duduzoz.desktop";
    QFile source(qEnvironmentVariable("DUDUZOZ_SOURCE_DIR") + "/packaging/duduzoz.desktop");
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    QFile installed(session.DataHome() + "/applications/" + desktopEntry);
    ASSERT_TRUE(installed.open(QIODevice::WriteOnly));
    installed.write(source.readAll().replace(
        "\nExec=duduzoz\n",
        "\nExec=" + QFile::encodeName(qEnvironmentVariable("DUDUZOZ_PROGRAM")) + "\n"));
    installed.close();
    ASSERT_TRUE(session.WaitUntil(
        [&] {
            return Eval(bus, "imports.gi.Shell.AppSystem.get_default().lookup_app('" +
                                 desktopEntry + "') !== null")
                .toBool();
        },
        kShellMs))
        << "the shell never read the desktop entry";

    Program& program = session.StartProgram();
    ASSERT_TRUE(session.WaitForCommandSocket(20000)) << program.Stderr().constData();
    ASSERT_TRUE(session.WaitUntil([&] { return NoteWindows(session, program).size() == 1; }));
    // The shell has no notification area of its own.
    EXPECT_TRUE(session.WaitUntil([&] { return HasStandIn(session, program); }));
    // The shell finds the program's desktop entry by its windows' class.
    const QJsonValue apps =
        Eval(bus, QString("const t = imports.gi.Shell.WindowTracker.get_default(); "
                          "[...new Set(global.get_window_actors().map(a => a.meta_window)"
                          ".filter(w => w.get_pid() == %1).map(w => t.get_window_app(w)"
                          ".get_name()))].join('|')")
                      .arg(program.Pid()));
    EXPECT_EQ(apps.toString().toStdString(), "솔마루 쪽지");
    QDBusMessage enable = QDBusMessage::createMethodCall(
        "org.gnome.Shell", "/org/gnome/Shell", "org.gnome.Shell.Extensions", "EnableExtension");
    enable << kExtension;
    const QDBusMessage enabled = bus.call(enable, QDBus::Block, 10000);
    ASSERT_EQ(enabled.type(), QDBusMessage::ReplyMessage) << enabled.errorMessage().toStdString();

    QString item;
    ASSERT_TRUE(session.WaitUntil(
        [&] {
            item = RegisteredItemOf(bus, program.Pid());
            return !item.isEmpty();
        },
        kShellMs))
        << "the item never registered with the extension";
    EXPECT_TRUE(session.WaitUntil([&] { return !HasStandIn(session, program); }));
    QRect icon;
    ASSERT_TRUE(session.WaitUntil([&] { return !(icon = ShellRect(bus, program.Pid())).isEmpty(); },
                                  kShellMs))
        << "no icon in the top bar";

    // The menu as the extension reads it, and a click on its first entry.
    const StatusNotifierClient client(bus, item);
    EXPECT_EQ(Labels(client.OpenMenu()),
              QString::fromUtf8("새 쪽지|—|쪽지 관리하기...|—|쪽지 모두 펼치기|쪽지 모두 접기|쪽지 "
                                "모두 버리기|—|쪽지 꾸러미 불러오기|쪽지 꾸러미 저장하기|—|환경 "
                                "설정|솔마루 쪽지 정보...|—|끝")
                  .split('|'));
    ASSERT_TRUE(client.ClickEntry(QString::fromUtf8("새 쪽지")));
    ASSERT_TRUE(session.WaitUntil([&] { return NoteWindows(session, program).size() == 2; }));

    // The same through the shell: a click on the icon opens the menu the shell draws, and
    // a click on its entry makes a note.
    ASSERT_TRUE(session.Click(icon.center().x(), icon.center().y()));
    QRect entry;
    ASSERT_TRUE(session.WaitUntil(
        [&] {
            return !(entry = ShellRect(bus, program.Pid(), QString::fromUtf8("새 쪽지"))).isEmpty();
        },
        kShellMs))
        << "the shell opened no menu";
    session.Screenshot().save(session.Root() + "/gnome-menu.png");
    ASSERT_TRUE(session.Click(entry.center().x(), entry.center().y()));
    ASSERT_TRUE(session.WaitUntil([&] { return NoteWindows(session, program).size() == 3; }));

    // Each start the shell began for those clicks the program completed, and none is left.
    auto unfinished = [&] {
        QSet<QByteArray> begun;
        for (const QByteArray& m : startup.Received()) {
            if (m.startsWith("new:")) begun << StartupMessages::IdOf(m);
            if (m.startsWith("remove:")) begun.remove(StartupMessages::IdOf(m));
        }
        return begun;
    };
    EXPECT_TRUE(session.WaitUntil([&] {
        return unfinished().isEmpty() &&
               std::any_of(startup.Received().begin(), startup.Received().end(),
                           [](const QByteArray& m) { return m.startsWith("new:"); });
    })) << "still running: "
        << QByteArrayList(unfinished().values()).join(", ").toStdString();
    EXPECT_TRUE(session.WaitUntil([&] {
        return Eval(bus,
                    "imports.gi.Shell.WindowTracker.get_default().get_startup_sequences()."
                    "length")
                   .toInt(-1) == 0;
    }));

    ASSERT_TRUE(session.SendCommand(32779));  // 끝
    EXPECT_EQ(program.WaitForExit(10000), 0) << program.Stderr().constData();
}

}  // namespace
