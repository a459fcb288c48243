// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Runs a command-line tool from a test and keeps what it printed.

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <string>

struct ToolRun {
    int exitCode = -1;  // -1 when it did not start, crashed or did not end in time
    QByteArray output;  // stdout and stderr together
};

inline ToolRun RunTool(const QString& program, const QStringList& args,
                       const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment(),
                       int timeoutMs = 200000) {
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
    ToolRun run;
    if (!process.waitForStarted(30000)) {
        run.output = QString("cannot start %1: %2").arg(program, process.errorString()).toUtf8();
        return run;
    }
    const bool ended = process.waitForFinished(timeoutMs);
    run.output = process.readAll();
    if (!ended) {
        process.kill();
        process.waitForFinished(5000);
        run.output +=
            QString("\n(%1 did not end within %2 ms)").arg(program).arg(timeoutMs).toUtf8();
        return run;
    }
    if (process.exitStatus() == QProcess::NormalExit) run.exitCode = process.exitCode();
    return run;
}

// The exit code and the output, for failure messages.
inline std::string Describe(const ToolRun& run) {
    return QString("exit %1:\n%2")
        .arg(run.exitCode)
        .arg(QString::fromUtf8(run.output))
        .toStdString();
}
