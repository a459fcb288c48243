// SPDX-License-Identifier: GPL-3.0-or-later
#include "PrivateBus.h"

#include <QDBusError>
#include <QDeadlineTimer>

PrivateBus::PrivateBus() {
    static int count = 0;
    connectionName_ = QStringLiteral("private-bus-%1").arg(++count);
}

PrivateBus::~PrivateBus() {
    connection_.reset();
    for (const QString& name : names_) QDBusConnection::disconnectFromBus(name);
    QDBusConnection::disconnectFromBus(connectionName_);
    if (daemon_.state() != QProcess::NotRunning) {
        daemon_.terminate();
        if (!daemon_.waitForFinished(3000)) daemon_.kill();
        daemon_.waitForFinished(3000);
    }
}

bool PrivateBus::Start() {
    daemon_.setProgram(QStringLiteral("dbus-daemon"));
    daemon_.setArguments({"--session", "--nofork", "--nopidfile", "--print-address=1"});
    daemon_.setStandardInputFile(QProcess::nullDevice());
    daemon_.start();
    if (!daemon_.waitForStarted(10000)) {
        problem_ = "dbus-daemon does not start: " + daemon_.errorString();
        return false;
    }
    const QDeadlineTimer deadline(10000);
    while (!daemon_.canReadLine() && !deadline.hasExpired() && daemon_.state() == QProcess::Running)
        daemon_.waitForReadyRead(100);
    address_ = QString::fromLatin1(daemon_.readLine()).trimmed();
    if (address_.isEmpty()) {
        problem_ = "dbus-daemon gave no address";
        return false;
    }
    connection_ =
        std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address_, connectionName_));
    if (!connection_->isConnected()) {
        problem_ = "cannot connect to the bus: " + connection_->lastError().message();
        return false;
    }
    return true;
}

QDBusConnection PrivateBus::Connect(const QString& name) {
    const QString full = connectionName_ + "-" + name;
    names_ << full;
    return QDBusConnection::connectToBus(address_, full);
}
