// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A session bus of the test's own (dbus-daemon --session), with a connection of the test's
// own to it; ended with the object.
//
//     PrivateBus bus;
//     if (!bus.Start()) GTEST_SKIP() << bus.Problem().toStdString();
//     program environment: DBUS_SESSION_BUS_ADDRESS = bus.Address()

#include <QDBusConnection>
#include <QProcess>
#include <QString>
#include <memory>

class PrivateBus {
public:
    PrivateBus();
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    // Starts the daemon and connects to it; false with Problem() saying why.
    bool Start();
    QString Problem() const { return problem_; }
    QString Address() const { return address_; }
    // The test's own connection (one per bus).
    QDBusConnection& Connection() { return *connection_; }
    // A further connection of its own under name, as another process on the bus would have.
    QDBusConnection Connect(const QString& name);

private:
    QProcess daemon_;
    QString address_;
    QString problem_;
    QString connectionName_;
    QStringList names_;
    std::unique_ptr<QDBusConnection> connection_;
};
