// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestEnv.h"

#include <QDir>
#include <cstdlib>
#include <memory>

namespace testenv {
namespace {
std::unique_ptr<QTemporaryDir>& Holder() {
    static std::unique_ptr<QTemporaryDir> dir;
    return dir;
}
}  // namespace

void IsolateUserFolders() {
    Holder() = std::make_unique<QTemporaryDir>();
    const QString root = Holder()->path();
    const struct {
        const char* var;
        const char* sub;
    } folders[] = {{"HOME", "home"},
                   {"XDG_CONFIG_HOME", "home/.config"},
                   {"XDG_DATA_HOME", "home/.local/share"},
                   {"XDG_RUNTIME_DIR", "run"}};
    for (const auto& f : folders) {
        const QString path = root + "/" + f.sub;
        QDir().mkpath(path);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        setenv(f.var, path.toLocal8Bit().constData(), 1);
    }
    // No print server: a test never prints on the machine's printers.
    setenv("CUPS_SERVER", (root + "/no-cups.sock").toLocal8Bit().constData(), 1);
}

QString Root() {
    return Holder() ? Holder()->path() : QString();
}

}  // namespace testenv
