// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Network namespaces of a test's own, each with its loopback up, so that the real program
// can listen on its real port; removed again on destruction. Named after the test
// process, so that parallel runs never meet, and the ones a killed run left behind are
// told apart and removed by the next run.

#include <QList>
#include <QString>
#include <QStringList>

namespace e2e {

class Namespaces {
public:
    ~Namespaces();

    // Makes dz<tag><pid>; empty when it stands, otherwise why it cannot be made here.
    QString Add(const QString& tag, QString* name);
    // Runs each ip command; empty when all went well. A failure here is a fault, not a
    // reason to skip.
    QString Steps(const QList<QStringList>& steps);
    bool SetUpFailed() const { return failed_; }

    // The command that runs a program inside the namespace.
    QStringList Exec(const QString& name) const { return {ip_, "netns", "exec", name}; }

    // Moves the calling thread into the namespace: the sockets it makes afterwards are
    // the namespace's.
    static bool Enter(const QString& name);

    bool Ip(const QStringList& args);
    QString Error() const { return error_; }

private:
    QString Output(const QStringList& args);
    void RemoveAbandoned();

    QString ip_;
    QString error_;
    QStringList made_;
    bool failed_ = false;
};

}  // namespace e2e
