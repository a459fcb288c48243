// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SystemInfo.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QScreen>
#include <QStandardPaths>

#include <chrono>
#include <climits>
#include <cmath>
#include <vector>

namespace {

QString CutToBuffer(QString value, int maxChars) {
    if (maxChars <= 0) return {};
    if (value.size() > maxChars - 1) value.truncate(maxChars - 1);
    return value;
}

QString XdgFolder(const char* var, const char* belowHome) {
    const QString value = QString::fromLocal8Bit(qgetenv(var));
    if (!value.isEmpty() && QDir::isAbsolutePath(value)) return QDir::cleanPath(value);
    return QDir::cleanPath(QDir::homePath() + "/" + belowHome);
}

QScreen* Primary() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance())
               ? QGuiApplication::primaryScreen()
               : nullptr;
}

}  // namespace

std::uint32_t GetTickCount() {
    using namespace std::chrono;
    const auto ms = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    return static_cast<std::uint32_t>(ms);  // wraps like the Windows counter
}

QString LoginName(int maxChars) {
    QString name;
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buf(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd pw{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_name)
        name = QString::fromLocal8Bit(found->pw_name);
    if (name.isEmpty()) name = QString::fromLocal8Bit(qgetenv("USER"));
    return CutToBuffer(name, maxChars);
}

QString ComputerName() {
    char buf[HOST_NAME_MAX + 1] = {};
    if (gethostname(buf, sizeof buf - 1) != 0) return {};
    return QString::fromLocal8Bit(buf);
}

QString ProgramFolder() {
    QString dir;
    if (QCoreApplication::instance()) {
        dir = QCoreApplication::applicationDirPath();
    } else {
        dir = QFileInfo(QFile::symLinkTarget("/proc/self/exe")).absolutePath();
    }
    while (dir.size() > 1 && dir.endsWith(u'/')) dir.chop(1);
    return dir;
}

QString XdgConfigHome() {
    return XdgFolder("XDG_CONFIG_HOME", ".config");
}
QString XdgDataHome() {
    return XdgFolder("XDG_DATA_HOME", ".local/share");
}

QString DefaultUserFolder() {
    const QString base = XdgDataHome();
    const QString folder = base + "/duduzoz";
    QDir().mkpath(base);
    // The notes are the user's own: the folder is made for the user alone.
    ::mkdir(QFile::encodeName(folder).constData(), 0700);
    return folder + "/";
}

QString HomeFolder() {
    QString home = QDir::homePath();
    if (!home.endsWith(u'/')) home += u'/';
    return home;
}

QSize PrimaryScreenSize() {
    QScreen* s = Primary();
    return s ? s->size() : QSize();
}

bool ClipboardHasText() {
    const QClipboard* clipboard = QGuiApplication::clipboard();
    const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
    return data && data->hasText() && !data->text().isEmpty();
}

QString SelectedText() {
    const QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) return {};
    if (clipboard->supportsSelection()) {
        const QString selected = clipboard->text(QClipboard::Selection);
        if (!selected.isEmpty()) return selected;
    }
    return clipboard->text(QClipboard::Clipboard);
}

QRect PrimaryScreenAvailable() {
    QScreen* s = Primary();
    return s ? s->availableGeometry() : QRect();
}

QSize VirtualScreenSize() {
    QScreen* s = Primary();
    return s ? s->virtualSize() : QSize();
}

int ScreenLogicalDpiY() {
    QScreen* s = Primary();
    if (!s) return 96;
    const int dpi = static_cast<int>(std::lround(s->logicalDotsPerInchY()));
    return dpi > 0 ? dpi : 96;
}

int MulDiv(int a, int b, int c) {
    if (c == 0) return -1;
    long long num = static_cast<long long>(a) * b;
    long long div = c;
    if (div < 0) {
        num = -num;
        div = -div;
    }
    const long long r = (num >= 0 ? num + div / 2 : num - div / 2) / div;
    if (r > INT_MAX || r < -INT_MAX) return -1;
    return static_cast<int>(r);
}

void KeepDBusFromAutolaunching() {
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) return;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus"))) return;
    if (!QStandardPaths::findExecutable(QStringLiteral("dbus-launch")).isEmpty()) return;
    qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
}
