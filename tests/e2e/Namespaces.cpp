// SPDX-License-Identifier: GPL-3.0-or-later
#include "Namespaces.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <cerrno>

namespace e2e {

// Deletes just the namespaces whose "netns add" succeeded, because Add records a name only after
// that.
Namespaces::~Namespaces() {
    for (const QString& name : made_) Ip({"netns", "delete", name});
}

// Returns an empty string on success, else the cause. Tag "A" in process 1234 gives "dzA1234";
// RemoveAbandoned reads the pid back out of that name, so the tag has to be one ASCII letter.
QString Namespaces::Add(const QString& tag, QString* name) {
    if (ip_.isEmpty()) {
        ip_ = QStandardPaths::findExecutable("ip");
        if (ip_.isEmpty()) ip_ = QStandardPaths::findExecutable("ip", {"/usr/sbin", "/sbin"});
        if (ip_.isEmpty()) return "no ip tool";
        RemoveAbandoned();
    }
    *name = "dz" + tag + QString::number(getpid());
    if (!Ip({"netns", "add", *name})) return "ip netns add: " + error_;
    // Recorded before lo is brought up, so the destructor deletes the namespace even if that step
    // fails.
    made_ << *name;
    return Steps({{"-n", *name, "link", "set", "lo", "up"}});
}

// Stops at the first failing step; the steps before it stay applied.
QString Namespaces::Steps(const QList<QStringList>& steps) {
    for (const QStringList& step : steps) {
        if (!Ip(step)) {
            failed_ = true;
            return step.join(' ') + ": " + error_;
        }
    }
    return QString();
}

// setns moves only the calling thread; threads it creates afterwards inherit the namespace.
bool Namespaces::Enter(const QString& name) {
    const int fd =
        ::open(("/var/run/netns/" + name).toLocal8Bit().constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool entered = setns(fd, CLONE_NEWNET) == 0;
    ::close(fd);
    return entered;
}

bool Namespaces::Ip(const QStringList& args) {
    QProcess ip;
    ip.start(ip_, args);
    const bool ok =
        ip.waitForFinished(10000) && ip.exitStatus() == QProcess::NormalExit && ip.exitCode() == 0;
    // Each call overwrites error_, so callers read it before running ip again.
    error_ = QString::fromLocal8Bit(ip.readAllStandardError()).trimmed();
    if (!ok && ip.state() != QProcess::NotRunning) {
        ip.kill();
        ip.waitForFinished(1000);
    }
    return ok;
}

QString Namespaces::Output(const QStringList& args) {
    QProcess ip;
    ip.start(ip_, args);
    ip.waitForFinished(10000);
    return QString::fromLocal8Bit(ip.readAllStandardOutput());
}

void Namespaces::RemoveAbandoned() {
    static const QRegularExpression ours("^dz[A-Za-z]([0-9]+)\\b");
    for (const QString& line : Output({"netns", "list"}).split('\n')) {
        const QRegularExpressionMatch match = ours.match(line);
        if (!match.hasMatch()) continue;
        const pid_t owner = match.captured(1).toInt();
        // Signal 0 only probes the pid. EPERM means the owner lives under another user, so only
        // ESRCH counts as gone.
        if (owner > 0 && kill(owner, 0) != 0 && errno == ESRCH)
            Ip({"netns", "delete", match.captured(0)});
    }
}

}  // namespace e2e
