// SPDX-License-Identifier: GPL-3.0-or-later
#include "PrintServer.h"

#include <signal.h>
#include <sys/prctl.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

namespace e2e {
namespace {

bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

// An AppSocket printer: every connection is one job, complete when the server has sent
// all and closed its side.
struct PrintServer::Printer {
    QTcpServer listener;
    QList<QByteArray> jobs;

    bool Listen() {
        if (!listener.listen(QHostAddress::LocalHost, 0)) return false;
        QObject::connect(&listener, &QTcpServer::newConnection, &listener, [this] {
            while (QTcpSocket* connection = listener.nextPendingConnection()) {
                auto bytes = std::make_shared<QByteArray>();
                auto finish = [this, connection, bytes] {
                    if (connection->property("done").toBool()) return;
                    connection->setProperty("done", true);
                    *bytes += connection->readAll();
                    jobs.append(*bytes);
                    connection->disconnectFromHost();
                    connection->deleteLater();
                };
                QObject::connect(connection, &QTcpSocket::readyRead, connection,
                                 [connection, bytes] { *bytes += connection->readAll(); });
                QObject::connect(connection, &QTcpSocket::readChannelFinished, connection, finish);
                QObject::connect(connection, &QTcpSocket::disconnected, connection, finish);
            }
        });
        return true;
    }
};

PrintServer::PrintServer(const QString& folder) : folder_(folder) {}

PrintServer::~PrintServer() {
    if (cupsd_.state() != QProcess::NotRunning) {
        cupsd_.terminate();
        if (!cupsd_.waitForFinished(5000)) {
            cupsd_.kill();
            cupsd_.waitForFinished(2000);
        }
    }
    if (!folder_.isEmpty()) QDir(folder_).removeRecursively();
}

testing::AssertionResult PrintServer::Start() {
    for (const char* sub : {"", "/root", "/spool", "/spool/tmp", "/cache", "/state", "/log"}) {
        if (!QDir().mkpath(folder_ + sub))
            return testing::AssertionFailure() << "cannot make " << (folder_ + sub).toStdString();
    }
    const QByteArray f = folder_.toLocal8Bit();
    // Only this socket, no sharing, no web pages; everyone local may do everything.
    // The page log names each finished job: "<id> <name>".
    const QByteArray server = "Listen " + f + "/cups.sock\n" +
                              "LogLevel warn\n"
                              "Browsing No\n"
                              "BrowseLocalProtocols none\n"
                              "WebInterface No\n"
                              "DefaultAuthType None\n"
                              "PageLogFormat %j %{job-name}\n"
                              "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                              "<Policy default>\n  <Limit All>\n    Order deny,allow\n"
                              "  </Limit>\n</Policy>\n";
    const QByteArray files = "ServerRoot " + f + "/root\n" + "RequestRoot " + f + "/spool\n" +
                             "TempDir " + f + "/spool/tmp\n" + "CacheDir " + f + "/cache\n" +
                             "StateDir " + f + "/state\n" + "ErrorLog " + f + "/log/error_log\n" +
                             "AccessLog " + f + "/log/access_log\n" + "PageLog " + f +
                             "/log/page_log\n" + "Printcap " + f + "/state/printcap\n" +
                             "User lp\nGroup lp\nSystemGroup root\n";
    if (!WriteFile(folder_ + "/cupsd.conf", server) ||
        !WriteFile(folder_ + "/cups-files.conf", files))
        return testing::AssertionFailure() << "cannot write the configuration";

    // It dies with the test process, even when that is killed.
    cupsd_.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
    cupsd_.setProcessChannelMode(QProcess::MergedChannels);
    cupsd_.setStandardOutputFile(folder_ + "/log/cupsd.out");
    cupsd_.start("cupsd",
                 {"-f", "-c", folder_ + "/cupsd.conf", "-s", folder_ + "/cups-files.conf"});
    if (!cupsd_.waitForStarted(10000))
        return testing::AssertionFailure()
               << "cupsd does not start: " << cupsd_.errorString().toStdString();
    QDeadlineTimer deadline(30000);
    while (!deadline.hasExpired()) {
        if (cupsd_.state() == QProcess::NotRunning)
            return testing::AssertionFailure()
                   << "cupsd ended: " << ReadFile(folder_ + "/log/cupsd.out").toStdString()
                   << Log().toStdString();
        // lpstat says so either way and ends with 0 either way.
        QByteArray answer;
        if (Run("lpstat", {"-r"}, &answer) && answer.trimmed() == "scheduler is running")
            return testing::AssertionSuccess();
        QThread::msleep(100);
    }
    return testing::AssertionFailure() << "cupsd does not answer: " << Log().toStdString();
}

testing::AssertionResult PrintServer::Run(const QString& program, const QStringList& args,
                                          QByteArray* output) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("CUPS_SERVER", Socket());
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
    const bool finished = process.waitForFinished(30000);
    const QByteArray said = process.readAll();
    if (output) *output = said;
    if (!finished || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return testing::AssertionFailure()
               << program.toStdString() << " " << args.join(' ').toStdString() << ": "
               << process.readAll().toStdString();
    return testing::AssertionSuccess();
}

testing::AssertionResult PrintServer::AddQueue(const QString& name, bool makeDefault) {
    auto printer = std::make_unique<Printer>();
    if (!printer->Listen())
        return testing::AssertionFailure() << "no free port for " << name.toStdString();
    const QString device = QString("socket://127.0.0.1:%1").arg(printer->listener.serverPort());
    printers_[name] = std::move(printer);
    // Raw: the job's bytes go to the printer as the program made them.
    if (auto added = Run("lpadmin", {"-p", name, "-E", "-v", device, "-m", "raw"}); !added)
        return added;
    if (makeDefault) return Run("lpadmin", {"-d", name});
    return testing::AssertionSuccess();
}

testing::AssertionResult PrintServer::RemoveQueue(const QString& name) {
    return Run("lpadmin", {"-x", name});
}

QList<QByteArray> PrintServer::Jobs(const QString& queue) const {
    auto it = printers_.find(queue);
    return it == printers_.end() ? QList<QByteArray>() : it->second->jobs;
}

QStringList PrintServer::JobNames() const {
    QStringList names;
    QStringList ids;
    for (const QByteArray& line : ReadFile(folder_ + "/log/page_log").split('\n')) {
        const qsizetype space = line.indexOf(' ');
        if (space <= 0) continue;
        const QString id = QString::fromUtf8(line.left(space));
        if (ids.contains(id)) continue;  // one line per page
        ids << id;
        names << QString::fromUtf8(line.mid(space + 1));
    }
    return names;
}

QByteArray PrintServer::Log() const {
    return ReadFile(folder_ + "/log/error_log");
}

}  // namespace e2e
