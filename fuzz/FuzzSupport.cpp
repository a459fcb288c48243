// SPDX-License-Identifier: GPL-3.0-or-later
#include "FuzzSupport.h"

#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <cerrno>

// Leaks that belong to system libraries, not to the program.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig\nleak:libglib\nleak:libgobject\nleak:libdbus\nleak:libxcb\n"
           "leak:libX11\nleak:libpulse\nleak:libgstreamer\nleak:libQt6Multimedia\n";
}

namespace fuzz {

namespace {

const QString kPrefix = QStringLiteral("duduzoz-fuzz-");

// This run's folder, made on first use; folders of runs that were killed go.
const QString& RunFolder() {
    static const QString folder = [] {
        QDir temp(QDir::tempPath());
        for (const QString& old : temp.entryList({kPrefix + "*"}, QDir::Dirs)) {
            bool ok = false;
            const pid_t pid = old.mid(kPrefix.size()).toInt(&ok);
            if (ok && pid != getpid() && kill(pid, 0) != 0 && errno == ESRCH)
                QDir(temp.filePath(old)).removeRecursively();
        }
        const QString path = temp.filePath(kPrefix + QString::number(getpid()));
        QDir(path).removeRecursively();
        for (const char* sub : {"home", "config", "data", "runtime"})
            QDir().mkpath(path + "/" + sub);
        QFile::setPermissions(path + "/runtime",
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        std::atexit([] { QDir(RunFolder()).removeRecursively(); });
        return path;
    }();
    return folder;
}

}  // namespace

void StartGuiApplication() {
    if (QCoreApplication::instance()) return;
    const QByteArray folder = QFile::encodeName(RunFolder());
    setenv("HOME", folder + "/home", 1);
    setenv("XDG_CONFIG_HOME", folder + "/config", 1);
    setenv("XDG_DATA_HOME", folder + "/data", 1);
    setenv("XDG_RUNTIME_DIR", folder + "/runtime", 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    auto* app = new QApplication(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    (void)app;
}

QString PutFile(const char* name, std::string_view bytes) {
    const QString path = RunFolder() + "/" + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes.data(), static_cast<qint64>(bytes.size())) != qint64(bytes.size()))
        std::abort();
    return path;
}

}  // namespace fuzz
