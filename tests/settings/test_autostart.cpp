// SPDX-License-Identifier: GPL-3.0-or-later
// The autostart entry as the desktop reads it: desktop-file-validate accepts it and
// GLib's launcher (what GNOME's session starts autostart entries with) runs the program
// it names, whatever the program folder's path holds, and passes it over once the
// program is gone.

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include "common/RunTool.h"
#include "platform/Autostart.h"

namespace {

QByteArray WaitForFile(const QString& path, int ms) {
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = file.readAll();
            if (bytes.endsWith('\n')) return bytes;
        }
        QThread::msleep(20);
    }
    return {};
}

TEST(AutostartEntry, StartsTheProgramFromAnyProgramFolder) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString marker = root.filePath("started");
    const QString folders[] = {
        "build.1.5/program", "my notes",
        "솔마루 쪽지",       "q\"uote $HOME `date` back\\slash 'single' #;&|<>*?()~",
        "new\nline\ttab",
    };
    for (const QString& folder : folders) {
        SCOPED_TRACE(folder.toStdString());
        QFile::remove(marker);
        // A stand-in program that says where it was started from.
        const QString programFolder = root.filePath("lib/" + folder);
        ASSERT_TRUE(QDir().mkpath(programFolder));
        const QString program = programFolder + "/duduzoz";
        {
            QFile script(program);
            ASSERT_TRUE(script.open(QIODevice::WriteOnly));
            script.write(QString("#!/bin/sh\nprintf '%s\\n' \"$0\" > '%1'\n").arg(marker).toUtf8());
        }
        QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        // The start-up folder's path with dots and a space too.
        const QString autostart = root.filePath("home.d/.config dir/autostart");
        QString error;
        ASSERT_TRUE(WriteAutostartEntry(autostart, "솔마루 쪽지", program, &error))
            << error.toStdString();
        const QString entry = autostart + "/솔마루 쪽지.desktop";
        ASSERT_TRUE(QFile::exists(entry));

        const ToolRun validate = RunTool("desktop-file-validate", {entry});
        EXPECT_EQ(validate.exitCode, 0) << Describe(validate);
        EXPECT_TRUE(validate.output.trimmed().isEmpty())
            << "hints or warnings: " << Describe(validate);

        const ToolRun launch = RunTool("gio", {"launch", entry});
        ASSERT_EQ(launch.exitCode, 0) << Describe(launch);
        EXPECT_EQ(QString::fromUtf8(WaitForFile(marker, 30000)), program + "\n");

        // Its TryExec names the program file: once that is gone the entry is passed over,
        // even with a command that would still run.
        QFile file(entry);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QByteArray text = file.readAll();
        file.close();
        const qsizetype exec = text.indexOf("\nExec=");
        ASSERT_GE(exec, 0);
        text.replace(exec + 1, text.indexOf('\n', exec + 1) - exec - 1, "Exec=/bin/true");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
        file.close();
        EXPECT_EQ(RunTool("gio", {"launch", entry}).exitCode, 0);
        ASSERT_TRUE(QFile::remove(program));
        const ToolRun gone = RunTool("gio", {"launch", entry});
        EXPECT_NE(gone.exitCode, 0) << Describe(gone);
    }
}

TEST(AutostartEntry, APercentSignInThePathIsWrittenAsTheRulesSay) {
    // A lone '%' would be a field code, which the validator refuses. (GLib's launcher
    // cannot start such a path: it looks for the program before it reads "%%".)
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    ASSERT_TRUE(WriteAutostartEntry(root.path(), "x", "/opt/100% 쪽지/duduzoz"));
    const ToolRun validate = RunTool("desktop-file-validate", {root.filePath("x.desktop")});
    EXPECT_EQ(validate.exitCode, 0) << Describe(validate);
    EXPECT_TRUE(validate.output.trimmed().isEmpty()) << Describe(validate);
}

TEST(AutostartEntry, ANameCannotReachAnotherFolder) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString autostart = root.filePath("autostart");
    ASSERT_TRUE(WriteAutostartEntry(autostart, "../up/x", "/usr/bin/duduzoz"));
    EXPECT_EQ(QDir(autostart).entryList(QDir::Files | QDir::Hidden),
              QStringList{".._up_x.desktop"});
    EXPECT_FALSE(QDir(root.filePath("up")).exists());
}

}  // namespace
