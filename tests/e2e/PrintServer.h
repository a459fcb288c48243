// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A print server of the test's own: a private cupsd with its configuration, spool and
// socket in a folder of the test, running its jobs as user lp (so it needs root). Its
// queues are raw, and each sends its jobs to an AppSocket printer that the test itself
// plays on a free loopback port, so the test receives the very bytes of every job.
//
//     e2e::PrintServer server(session.Root() + "/cups");
//     ASSERT_TRUE(server.Start());
//     ASSERT_TRUE(server.AddQueue("first", true));
//     // start the program with CUPS_SERVER=server.Socket(), print, then
//     ASSERT_TRUE(session.WaitUntil([&] { return server.Jobs("first").size() == 1; }));

#include <gtest/gtest.h>

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <map>
#include <memory>

class QTcpServer;

namespace e2e {

class PrintServer {
public:
    // folder must not exist yet; its parents must let user lp pass.
    explicit PrintServer(const QString& folder);
    ~PrintServer();
    PrintServer(const PrintServer&) = delete;
    PrintServer& operator=(const PrintServer&) = delete;

    // Writes the configuration, starts cupsd and waits until it answers.
    testing::AssertionResult Start();
    // What CUPS_SERVER must name for a client to use this server.
    QString Socket() const { return folder_ + "/cups.sock"; }

    // A raw queue whose printer is a new listener on a free loopback port.
    testing::AssertionResult AddQueue(const QString& name, bool makeDefault);
    testing::AssertionResult RemoveQueue(const QString& name);

    // The jobs the queue's printer received in full, in order of arrival.
    QList<QByteArray> Jobs(const QString& queue) const;
    // The names of the jobs the server has finished, in order.
    QStringList JobNames() const;

    // cupsd's error log, for failure messages.
    QByteArray Log() const;

private:
    // Runs a client of the server; what it said goes to output.
    testing::AssertionResult Run(const QString& program, const QStringList& args,
                                 QByteArray* output = nullptr);

    struct Printer;
    QString folder_;
    QProcess cupsd_;
    std::map<QString, std::unique_ptr<Printer>> printers_;
};

}  // namespace e2e
