// SPDX-License-Identifier: GPL-3.0-or-later
#include "DesktopSession.h"

#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

namespace e2e {
namespace {

template <typename T>
using XcbReply = std::unique_ptr<T, decltype(&std::free)>;

template <typename T>
XcbReply<T> Own(T* reply) {
    return XcbReply<T>(reply, &std::free);
}

// Children the session starts die with the test process, even when it is killed.
void DieWithParent(QProcess& process) {
    process.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
}

void EndProcess(QProcess& process, int graceMs) {
    if (process.state() == QProcess::NotRunning) return;
    process.terminate();
    if (!process.waitForFinished(graceMs)) {
        process.kill();
        process.waitForFinished(2000);
    }
}

void Pause(int ms) {
    if (QCoreApplication::instance()) {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    } else {
        QThread::msleep(ms);
    }
}

QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool HasSanitizerReport(const QByteArray& text) {
    return text.contains("ERROR: AddressSanitizer") || text.contains("ERROR: LeakSanitizer") ||
           text.contains("runtime error:");
}

int ConnectUnix(const QString& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    if (name.size() >= static_cast<int>(sizeof(address.sun_path))) {
        errno = ENAMETOOLONG;
        return -1;
    }
    std::memcpy(address.sun_path, name.constData(), name.size());
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        const int error = errno;
        close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

// Connects to the socket at path and writes all of bytes; *fd is the open connection.
testing::AssertionResult ConnectAndSend(const QString& path, const QByteArray& bytes, int* fd) {
    *fd = ConnectUnix(path);
    if (*fd < 0) {
        return testing::AssertionFailure()
               << "cannot connect to " << path.toStdString() << ": " << std::strerror(errno);
    }
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = send(*fd, bytes.constData() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int error = errno;
            close(*fd);
            *fd = -1;
            return testing::AssertionFailure() << "command socket write: " << std::strerror(error);
        }
        sent += n;
    }
    return testing::AssertionSuccess();
}

constexpr char kRootTemplate[] = "/tmp/dz-e2e-XXXXXX";
constexpr char kOwnerFile[] = "owner.pid";
constexpr char kBusLauncher[] = "/usr/libexec/at-spi-bus-launcher";

// A test process that a sanitizer or a signal ended ran no destructor: its folder stays
// behind. Remove those whose test process is gone (its helpers died with it).
void RemoveAbandonedRoots() {
    QDir tmp("/tmp");
    const QStringList names = tmp.entryList({"dz-e2e-*"}, QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        const QString path = tmp.filePath(name);
        const qint64 pid = ReadFile(path + "/" + kOwnerFile).trimmed().toLongLong();
        if (pid > 0 && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
            QDir(path).removeRecursively();
        }
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Program

Program::~Program() {
    if (process_) EndProcess(*process_, 5000);
}

bool Program::Running() const {
    return process_ && process_->state() != QProcess::NotRunning;
}

int Program::WaitForExit(int ms) {
    if (!pid_) return -1;
    if (process_->state() != QProcess::NotRunning) process_->waitForFinished(ms);
    if (process_->state() != QProcess::NotRunning) return -1;
    // On a crash QProcess keeps the signal number as the exit code.
    if (process_->exitStatus() == QProcess::CrashExit) return 128 + process_->exitCode();
    return process_->exitCode();
}

void Program::Terminate() {
    if (Running()) process_->terminate();
}

void Program::Kill() {
    if (Running()) process_->kill();
}

QByteArray Program::Stdout() const {
    return ReadFile(stdoutPath_);
}
QByteArray Program::Stderr() const {
    return ReadFile(stderrPath_);
}

// ---------------------------------------------------------------------------------------
// DesktopSession

DesktopSession::DesktopSession() = default;

DesktopSession::~DesktopSession() {
    // The newest copy first: a second copy may be waiting on the first.
    for (auto it = programs_.rbegin(); it != programs_.rend(); ++it) {
        if ((*it)->process_) EndProcess(*(*it)->process_, 5000);
        ReportProgram(**it);
    }
    programs_.clear();
    StopHelpers();
}

QString DesktopSession::Root() const {
    return root_ ? root_->path() : QString();
}
QString DesktopSession::Home() const {
    return Root() + "/home";
}
QString DesktopSession::ConfigHome() const {
    return Root() + "/home/.config";
}
QString DesktopSession::DataHome() const {
    return Root() + "/home/.local/share";
}
QString DesktopSession::RuntimeDir() const {
    return Root() + "/run";
}

QProcessEnvironment DesktopSession::Env() const {
    QProcessEnvironment env;
    env.insert("DISPLAY", display_);
    env.insert("HOME", Home());
    env.insert("XDG_CONFIG_HOME", ConfigHome());
    env.insert("XDG_DATA_HOME", DataHome());
    env.insert("XDG_RUNTIME_DIR", RuntimeDir());
    if (waylandDisplay_.isEmpty()) {
        env.insert("QT_QPA_PLATFORM", "xcb");
    } else {
        // As a Wayland desktop exports it.
        env.insert("WAYLAND_DISPLAY", waylandDisplay_);
        env.insert("QT_QPA_PLATFORM", "wayland");
    }
    if (!swaySocket_.isEmpty()) env.insert("SWAYSOCK", swaySocket_);
    if (!sessionBus_.isEmpty()) env.insert("DBUS_SESSION_BUS_ADDRESS", sessionBus_);
    if (!systemBus_.isEmpty()) env.insert("DBUS_SYSTEM_BUS_ADDRESS", systemBus_);
    if (!xauthority_.isEmpty()) env.insert("XAUTHORITY", xauthority_);
    env.insert("PATH", "/usr/local/bin:/usr/bin:/bin");
    env.insert("LANG", "C.UTF-8");
    const QProcessEnvironment own = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"}) {
        if (own.contains(name)) env.insert(name, own.value(name));
    }
    return env;
}

testing::AssertionResult DesktopSession::Start(const SessionOptions& options) {
    if (root_) return testing::AssertionFailure() << "session already started";
    options_ = options;

    RemoveAbandonedRoots();
    // Under /tmp, not $TMPDIR: the command socket's path must stay short.
    root_ = std::make_unique<QTemporaryDir>(kRootTemplate);
    if (!root_->isValid()) return testing::AssertionFailure() << "no temporary folder";
    QFile owner(Root() + "/" + kOwnerFile);
    if (owner.open(QIODevice::WriteOnly)) owner.write(QByteArray::number(getpid()));
    owner.close();
    for (const QString& dir : {Home(), ConfigHome(), DataHome(), RuntimeDir()}) {
        if (!QDir().mkpath(dir))
            return testing::AssertionFailure() << "cannot make " << dir.toStdString();
    }
    QFile::setPermissions(RuntimeDir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    using Desktop = SessionOptions::Desktop;
    const Desktop desktop = options.desktop;
    if (auto result = desktop == Desktop::Weston ? StartWeston(false) : StartXvfb(); !result)
        return result;
    if (desktop == Desktop::WestonOnX11 || desktop == Desktop::Sway) {
        if (auto result = desktop == Desktop::Sway ? StartSway() : StartWeston(true); !result)
            return result;
    }
    if (desktop == Desktop::GnomeShell) {
        if (auto result = StartGnomeShell(); !result) return result;
    }
    if (desktop == Desktop::Xfce) {
        if (auto result = StartBus(false, &sessionBus_); !result) return result;
    }

    const QByteArray displayName = display_.toLatin1();
    int screenNumber = 0;
    connection_ = xcb_connect(displayName.constData(), &screenNumber);
    if (xcb_connection_has_error(connection_)) {
        return testing::AssertionFailure() << "cannot connect to " << displayName.constData();
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection_));
    for (int i = 0; i < screenNumber; ++i) xcb_screen_next(&screens);
    rootWindow_ = screens.data->root;

    if (desktop == Desktop::Openbox) {
        if (auto result = StartHelper("openbox", {"--sm-disable"}); !result) return result;
    }
    if (desktop == Desktop::Xfce) {
        // Without its compositor, which would only cost time under Xvfb.
        if (auto result = StartHelper("xfwm4", {"--compositor=off", "--sm-client-disable"});
            !result)
            return result;
    }
    if (desktop != Desktop::NoWindowManager) {
        if (auto result = WaitForWindowManager(30000); !result) return result;
    }
    if (options.trayHost) {
        if (auto result = StartTrayHost(); !result) return result;
    }
    if (options.accessibilityBus) {
        if (sessionBus_.isEmpty()) {
            if (auto result = StartBus(false, &sessionBus_); !result) return result;
        }
        if (auto result = StartAccessibilityBus(); !result) return result;
    }

    // What is on the screen now belongs to the session, not to the test.
    auto tree =
        Own(xcb_query_tree_reply(connection_, xcb_query_tree(connection_, rootWindow_), nullptr));
    if (tree) {
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        sessionWindows_.assign(children, children + xcb_query_tree_children_length(tree.get()));
    }
    return testing::AssertionSuccess();
}

testing::AssertionResult DesktopSession::StartXvfb() {
    // Xvfb picks a free display and writes its number to the descriptor -displayfd
    // names; its standard output is that descriptor.
    auto xvfb = std::make_unique<QProcess>();
    DieWithParent(*xvfb);
    xvfb->setProcessEnvironment(Env());
    xvfb->setStandardErrorFile(Root() + "/xvfb.log");
    const QString screen = QString("%1x%2x24").arg(options_.width).arg(options_.height);
    xvfb->start("Xvfb", {"-displayfd", "1", "-screen", "0", screen, "-dpi", "96", "-nolisten",
                         "tcp", "-noreset"});
    if (!xvfb->waitForStarted(10000)) {
        return testing::AssertionFailure()
               << "Xvfb does not start: " << xvfb->errorString().toStdString();
    }
    QByteArray number;
    QDeadlineTimer deadline(20000);
    while (!number.contains('\n') && !deadline.hasExpired() && xvfb->state() == QProcess::Running) {
        xvfb->waitForReadyRead(100);
        number += xvfb->readAllStandardOutput();
    }
    helpers_.push_back(std::move(xvfb));
    if (!number.contains('\n')) {
        return testing::AssertionFailure()
               << "Xvfb gave no display number: " << ReadFile(Root() + "/xvfb.log").toStdString();
    }
    display_ = ":" + QString::fromLatin1(number.trimmed());

    return testing::AssertionSuccess();
}

testing::AssertionResult DesktopSession::StartWeston(bool onX11) {
    // With its X window manager and XWayland, which it starts on the first free display
    // once the first X client connects. On X11 its window covers the screen of Xvfb.
    waylandDisplay_ = "wayland-dz";
    const QString backend = onX11 ? "x11-backend.so" : "headless-backend.so";
    if (auto result = StartHelper(
            "weston", {"--backend=" + backend, "--use-pixman", "--xwayland",
                       "--socket=" + waylandDisplay_, QString("--width=%1").arg(options_.width),
                       QString("--height=%1").arg(options_.height), "--idle-time=0"});
        !result) {
        return result;
    }
    // The display is the one its log names.
    const QString log = Root() + "/weston.log";
    QString found;
    WaitUntil(
        [&] {
            const QByteArray text = ReadFile(log);
            const qsizetype at = text.indexOf("xserver listening on display :");
            if (at < 0) return false;
            const QByteArray rest = text.mid(at + 29);
            const qsizetype end = rest.indexOf('\n');
            if (end < 0) return false;
            found = QString::fromLatin1(rest.left(end)).trimmed();
            return true;
        },
        20000);
    if (found.isEmpty())
        return testing::AssertionFailure()
               << "weston started no XWayland: " << ReadFile(log).toStdString();
    if (onX11) return NestIn(found);
    display_ = found;
    return testing::AssertionSuccess();
}

testing::AssertionResult DesktopSession::StartSway() {
    // Sway refuses to run as root: then it runs as nobody, in a folder of its own (its
    // runtime folder) inside the session's, which nobody may pass through but not read.
    const QString dir = Root() + "/sway";
    if (!QDir().mkpath(dir))
        return testing::AssertionFailure() << "cannot make " << dir.toStdString();
    const bool asRoot = geteuid() == 0;
    uid_t uid = geteuid();
    gid_t gid = getegid();
    if (asRoot) {
        const passwd* nobody = getpwnam("nobody");
        const group* nogroup = getgrnam("nogroup");
        if (!nobody || !nogroup) return testing::AssertionFailure() << "no user nobody";
        uid = nobody->pw_uid;
        gid = nogroup->gr_gid;
        if (chmod(QFile::encodeName(Root()).constData(), 0711) != 0 ||
            chown(QFile::encodeName(dir).constData(), uid, gid) != 0) {
            return testing::AssertionFailure()
                   << "cannot hand " << dir.toStdString() << " to nobody: " << std::strerror(errno);
        }
    }
    chmod(QFile::encodeName(dir).constData(), 0700);
    // Sway's defaults otherwise: ordinary windows tile, floating ones are centred.
    QFile config(dir + "/config");
    if (!config.open(QIODevice::WriteOnly))
        return testing::AssertionFailure() << "cannot write " << config.fileName().toStdString();
    QString outputs = "xwayland enable\n";
    for (int i = 0; i < options_.outputs; ++i) {
        outputs += QString("output X11-%1 resolution %2x%3 position %4 0\n")
                       .arg(i + 1)
                       .arg(options_.width)
                       .arg(options_.height)
                       .arg(i * options_.width);
    }
    config.write(outputs.toUtf8());
    config.close();

    QProcessEnvironment env;
    env.insert("DISPLAY", display_);  // Xvfb: its window, pointer and keyboard
    env.insert("XDG_RUNTIME_DIR", dir);
    env.insert("HOME", dir);
    env.insert("WLR_BACKENDS", "x11");
    env.insert("WLR_X11_OUTPUTS", QString::number(std::max(1, options_.outputs)));
    env.insert("WLR_RENDERER", "pixman");
    env.insert("PATH", "/usr/local/bin:/usr/bin:/bin");
    env.insert("LANG", "C.UTF-8");
    QProcess* started = nullptr;
    // The user first, then the signal: a change of user clears it.
    if (auto result = StartHelper(
            "sway", {"-c", config.fileName()}, env, &started,
            [asRoot, uid, gid] {
                if (asRoot && (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0))
                    _exit(127);
                prctl(PR_SET_PDEATHSIG, SIGKILL);
            });
        !result)
        return result;
    const qint64 pid = started->processId();
    QProcess& sway = *started;

    // Its IPC socket, its Wayland socket and the X display its XWayland listens on: the
    // one whose lock file holds Sway's process id.
    QString xDisplay;
    const bool ready = WaitUntil(
        [&] {
            if (sway.state() != QProcess::Running) return false;
            const QDir own(dir);
            const QStringList ipc = own.entryList({"sway-ipc.*.sock"}, QDir::System);
            const QStringList wayland = own.entryList({"wayland-?"}, QDir::System);
            if (ipc.isEmpty() || wayland.isEmpty()) return false;
            swaySocket_ = own.filePath(ipc.front());
            waylandDisplay_ = own.filePath(wayland.front());
            for (const QString& lock :
                 QDir("/tmp").entryList({".X*-lock"}, QDir::Hidden | QDir::Files)) {
                const QByteArray owner = ReadFile("/tmp/" + lock).replace('\0', ' ').trimmed();
                if (owner.toLongLong() == pid) xDisplay = ":" + lock.mid(2, lock.size() - 7);
            }
            return !xDisplay.isEmpty();
        },
        20000);
    if (!ready)
        return testing::AssertionFailure()
               << "sway did not come up: " << ReadFile(Root() + "/sway.log").toStdString();
    // Its XWayland lets in only its own user; and starts when the first client comes.
    if (asRoot) {
        if (auto result = Swaymsg({"exec", "xhost +si:localuser:root"}); !result) return result;
    }
    return NestIn(xDisplay);
}

testing::AssertionResult DesktopSession::StartBus(bool system, QString* address) {
    QStringList args{"--nofork", "--nopidfile", "--print-address=1"};
    if (system) {
        // A system bus as a desktop shell meets it: anyone may own and call anything. The
        // services it would find there (logind, accounts) are missing, as in a container.
        QFile config(Root() + "/system-bus.conf");
        if (!config.open(QIODevice::WriteOnly))
            return testing::AssertionFailure()
                   << "cannot write " << config.fileName().toStdString();
        config.write(QString("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus "
                             "Configuration 1.0//EN\"\n"
                             " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                             "<busconfig><type>system</type>"
                             "<listen>unix:path=%1/system-bus</listen><auth>EXTERNAL</auth>"
                             "<policy context=\"default\"><allow user=\"*\"/><allow own=\"*\"/>"
                             "<allow send_destination=\"*\" eavesdrop=\"true\"/>"
                             "<allow eavesdrop=\"true\"/></policy></busconfig>\n")
                         .arg(Root())
                         .toUtf8());
        config.close();
        args.prepend("--config-file=" + config.fileName());
    } else {
        args.prepend("--session");
    }
    auto bus = std::make_unique<QProcess>();
    DieWithParent(*bus);
    bus->setProcessEnvironment(Env());
    bus->setStandardErrorFile(Root() + (system ? "/system-bus.log" : "/session-bus.log"));
    bus->setStandardInputFile(QProcess::nullDevice());
    bus->start("dbus-daemon", args);
    if (!bus->waitForStarted(10000))
        return testing::AssertionFailure()
               << "dbus-daemon does not start: " << bus->errorString().toStdString();
    QProcess& daemon = *bus;
    helpers_.push_back(std::move(bus));
    QByteArray line;
    WaitUntil(
        [&] {
            line += daemon.readAllStandardOutput();
            return line.contains('\n') || daemon.state() != QProcess::Running;
        },
        20000);
    if (!line.contains('\n')) return testing::AssertionFailure() << "dbus-daemon gave no address";
    *address = QString::fromLatin1(line.left(line.indexOf('\n'))).trimmed();
    return testing::AssertionSuccess();
}

testing::AssertionResult DesktopSession::StartAccessibilityBus() {
    if (!QFileInfo::exists(kBusLauncher))
        return testing::AssertionFailure() << kBusLauncher << " is missing (at-spi2-core)";
    if (auto result = StartHelper(kBusLauncher, {"--launch-immediately"}); !result) return result;
    QDBusConnection bus = QDBusConnection::connectToBus(sessionBus_, "accessibility-bus");
    const QDBusMessage ask = QDBusMessage::createMethodCall("org.a11y.Bus", "/org/a11y/bus",
                                                            "org.a11y.Bus", "GetAddress");
    QString error;
    WaitUntil(
        [&] {
            const QDBusMessage reply = bus.call(ask, QDBus::Block, 2000);
            if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
                accessibilityBus_ = reply.arguments().first().toString();
            else
                error = reply.errorMessage();
            return !accessibilityBus_.isEmpty();
        },
        20000);
    QDBusConnection::disconnectFromBus("accessibility-bus");
    if (accessibilityBus_.isEmpty())
        return testing::AssertionFailure()
               << "the accessibility bus did not come up: " << error.toStdString();
    return testing::AssertionSuccess();
}

testing::AssertionResult DesktopSession::StartGnomeShell() {
    // As in a home the shell has seen before: it watches the folder for entries to come.
    QDir().mkpath(DataHome() + "/applications");
    if (auto result = StartBus(true, &systemBus_); !result) return result;
    if (auto result = StartBus(false, &sessionBus_); !result) return result;
    QProcessEnvironment env = Env();
    env.insert("MUTTER_DEBUG_DUMMY_MODE_SPECS",
               QString("%1x%2").arg(options_.width).arg(options_.height));
    env.insert("XDG_SESSION_TYPE", "wayland");
    env.insert("XDG_CURRENT_DESKTOP", "GNOME");
    env.remove("QT_QPA_PLATFORM");
    QProcess* started = nullptr;
    if (auto result =
            StartHelper("gnome-shell", {"--nested", "--wayland", "--unsafe-mode"}, env, &started);
        !result)
        return result;
    const qint64 pid = started->processId();
    QProcess& shell = *started;

    // Its Xwayland: the lowest display whose lock file holds the shell's process id, and
    // the cookie mutter wrote into the runtime folder.
    QString xDisplay;
    const bool ready = WaitUntil(
        [&] {
            if (shell.state() != QProcess::Running) return false;
            const QStringList auth =
                QDir(RuntimeDir())
                    .entryList({".mutter-Xwaylandauth.*"}, QDir::Hidden | QDir::Files);
            if (auth.isEmpty() || QFileInfo(RuntimeDir() + "/" + auth.front()).size() == 0)
                return false;
            int lowest = -1;
            for (const QString& lock :
                 QDir("/tmp").entryList({".X*-lock"}, QDir::Hidden | QDir::Files)) {
                const QByteArray owner = ReadFile("/tmp/" + lock).replace('\0', ' ').trimmed();
                const int number = lock.mid(2, lock.size() - 7).toInt();
                if (owner.toLongLong() == pid && (lowest < 0 || number < lowest)) lowest = number;
            }
            if (lowest < 0) return false;
            xDisplay = ":" + QString::number(lowest);
            xauthority_ = RuntimeDir() + "/" + auth.front();
            return true;
        },
        30000);
    if (!ready)
        return testing::AssertionFailure() << "gnome-shell did not come up: "
                                           << ReadFile(Root() + "/gnome-shell.log").toStdString();
    // This process's own connections show the cookie too.
    qputenv("XAUTHORITY", QFile::encodeName(xauthority_));
    return NestIn(xDisplay);
}

testing::AssertionResult DesktopSession::StartXfcePanel() {
    if (options_.desktop != SessionOptions::Desktop::Xfce)
        return testing::AssertionFailure() << "not an Xfce session";
    if (panel_) return testing::AssertionFailure() << "xfce4-panel runs already";
    // Debian's default layout, where xfconf looks for the panel's channel: no question of
    // which layout to take at the first start.
    const QString channel = ConfigHome() + "/xfce4/xfconf/xfce-perchannel-xml/xfce4-panel.xml";
    if (!QFileInfo::exists(channel)) {
        QDir().mkpath(QFileInfo(channel).path());
        if (!QFile::copy("/etc/xdg/xfce4/panel/default.xml", channel))
            return testing::AssertionFailure() << "no default panel layout in /etc/xdg/xfce4/panel";
    }
    if (auto result = StartHelper("xfce4-panel", {"--disable-wm-check"}); !result) return result;
    panel_ = helpers_.back().get();
    const uint32_t selection = Atom("_NET_SYSTEM_TRAY_S0");
    QDBusConnection bus = QDBusConnection::connectToBus(sessionBus_, "desktop-session");
    const QString watcher = "org.kde.StatusNotifierWatcher";
    const bool ready = WaitUntil(
        [&] {
            auto owner = Own(xcb_get_selection_owner_reply(
                connection_, xcb_get_selection_owner(connection_, selection), nullptr));
            if (!owner || owner->owner == XCB_NONE) return false;
            QDBusMessage get = QDBusMessage::createMethodCall(
                watcher, "/StatusNotifierWatcher", "org.freedesktop.DBus.Properties", "Get");
            get << watcher << "IsStatusNotifierHostRegistered";
            const QDBusMessage reply = bus.call(get, QDBus::Block, 2000);
            return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
                   reply.arguments().first().value<QDBusVariant>().variant().toBool();
        },
        30000);
    QDBusConnection::disconnectFromBus("desktop-session");
    if (ready) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "xfce4-panel took no notification area: "
                                       << ReadFile(Root() + "/xfce4-panel.log").toStdString();
}

void DesktopSession::KillXfcePanel() {
    if (!panel_) return;
    panel_->kill();
    panel_->waitForFinished(5000);
    std::erase_if(helpers_, [&](const auto& helper) { return helper.get() == panel_; });
    panel_ = nullptr;
}

testing::AssertionResult DesktopSession::NestIn(const QString& display) {
    hostDisplay_ = display_;
    const QByteArray hostName = hostDisplay_.toLatin1();
    hostConnection_ = xcb_connect(hostName.constData(), nullptr);
    if (xcb_connection_has_error(hostConnection_))
        return testing::AssertionFailure() << "cannot connect to " << hostName.constData();
    hostRoot_ = xcb_setup_roots_iterator(xcb_get_setup(hostConnection_)).data->root;
    display_ = display;
    // Until the compositor lets the session in.
    const QByteArray name = display.toLatin1();
    const bool open = WaitUntil(
        [&] {
            xcb_connection_t* c = xcb_connect(name.constData(), nullptr);
            const bool connected = !xcb_connection_has_error(c);
            xcb_disconnect(c);
            return connected;
        },
        20000);
    if (open) return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << "the compositor's XWayland " << name.constData() << " lets nobody in";
}

testing::AssertionResult DesktopSession::Swaymsg(const QStringList& args, QByteArray* output) {
    if (swaySocket_.isEmpty()) return testing::AssertionFailure() << "no Sway in this session";
    QProcess process;
    process.setProcessEnvironment(Env());
    process.setStandardInputFile(QProcess::nullDevice());
    process.start("swaymsg", QStringList{"-s", swaySocket_} + args);
    if (!process.waitForFinished(20000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        process.kill();
        process.waitForFinished(1000);
        return testing::AssertionFailure()
               << "swaymsg " << args.join(' ').toStdString()
               << " failed: " << process.readAllStandardOutput().toStdString()
               << process.readAllStandardError().toStdString();
    }
    if (output) *output = process.readAllStandardOutput();
    return testing::AssertionSuccess();
}

xcb_connection_t* DesktopSession::ScreenConnection() const {
    return hostConnection_ ? hostConnection_ : connection_;
}

uint32_t DesktopSession::ScreenRoot() const {
    return hostConnection_ ? hostRoot_ : rootWindow_;
}

testing::AssertionResult DesktopSession::StartHelper(const QString& program,
                                                     const QStringList& args) {
    return StartHelper(program, args, Env());
}

testing::AssertionResult DesktopSession::StartHelper(const QString& program,
                                                     const QStringList& args,
                                                     const QProcessEnvironment& env,
                                                     QProcess** started,
                                                     std::function<void()> childSetup) {
    auto process = std::make_unique<QProcess>();
    if (childSetup)
        process->setChildProcessModifier(std::move(childSetup));
    else
        DieWithParent(*process);
    process->setProcessEnvironment(env);
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->setStandardOutputFile(Root() + "/" + QFileInfo(program).fileName() + ".log");
    process->setStandardInputFile(QProcess::nullDevice());
    process->start(program, args);
    if (!process->waitForStarted(10000)) {
        return testing::AssertionFailure()
               << program.toStdString()
               << " does not start: " << process->errorString().toStdString();
    }
    if (started) *started = process.get();
    helpers_.push_back(std::move(process));
    return testing::AssertionSuccess();
}

testing::AssertionResult DesktopSession::WaitForWindowManager(int ms) {
    const uint32_t check = Atom("_NET_SUPPORTING_WM_CHECK");
    auto supportingWindow = [&](xcb_window_t window) -> xcb_window_t {
        auto reply = Own(xcb_get_property_reply(
            connection_, xcb_get_property(connection_, 0, window, check, XCB_ATOM_WINDOW, 0, 1),
            nullptr));
        if (!reply || xcb_get_property_value_length(reply.get()) < 4) return 0;
        return *static_cast<xcb_window_t*>(xcb_get_property_value(reply.get()));
    };
    // A running manager names a window of its own that names itself again.
    const bool running = WaitUntil(
        [&] {
            const xcb_window_t window = supportingWindow(rootWindow_);
            return window != 0 && supportingWindow(window) == window;
        },
        ms);
    if (!running) {
        return testing::AssertionFailure()
               << "openbox did not start: " << ReadFile(Root() + "/openbox.log").toStdString();
    }
    // openbox announces itself before its event loop runs, and map requests that come in
    // between are lost: ask again until it has taken a window of ours in hand. Only then
    // may a test map windows of its own.
    const xcb_window_t probe = xcb_generate_id(connection_);
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, probe, rootWindow_, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
    const uint32_t wmState = Atom("WM_STATE");
    const bool managing = WaitUntil(
        [&] {
            auto reply = Own(xcb_get_property_reply(
                connection_, xcb_get_property(connection_, 0, probe, wmState, XCB_ATOM_ANY, 0, 0),
                nullptr));
            if (reply && reply->type != XCB_ATOM_NONE) return true;
            xcb_map_window(connection_, probe);
            xcb_flush(connection_);
            return false;
        },
        ms);
    xcb_destroy_window(connection_, probe);
    xcb_flush(connection_);
    if (managing) return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << "openbox manages no window: " << ReadFile(Root() + "/openbox.log").toStdString();
}

testing::AssertionResult DesktopSession::StartTrayHost() {
    if (trayer_) return testing::AssertionFailure() << "trayer runs already";
    if (auto result = StartHelper("trayer", {"--edge", "bottom", "--align", "right", "--widthtype",
                                             "request", "--heighttype", "pixel", "--height", "32",
                                             "--SetDockType", "true", "--transparent", "false"});
        !result) {
        return result;
    }
    trayer_ = helpers_.back().get();
    return WaitForTrayHost(30000);
}

void DesktopSession::StopTrayHost() {
    if (!trayer_) return;
    EndProcess(*trayer_, 3000);
    std::erase_if(helpers_, [&](const auto& helper) { return helper.get() == trayer_; });
    trayer_ = nullptr;
}

testing::AssertionResult DesktopSession::WaitForTrayHost(int ms) {
    // The session's display has the one screen 0.
    const uint32_t selection = Atom("_NET_SYSTEM_TRAY_S0");
    const qint64 trayerPid = trayer_->processId();
    // The tray owns its selection and its window is managed, so the screen's available
    // area is settled before the program looks at it.
    const bool ready = WaitUntil(
        [&] {
            auto owner = Own(xcb_get_selection_owner_reply(
                connection_, xcb_get_selection_owner(connection_, selection), nullptr));
            if (!owner || owner->owner == XCB_NONE) return false;
            for (const WindowInfo& window : AllWindows(false)) {
                if (window.pid == trayerPid && !window.overrideRedirect) return true;
            }
            return false;
        },
        ms);
    if (ready) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "trayer did not take the notification area: "
                                       << ReadFile(Root() + "/trayer.log").toStdString();
}

void DesktopSession::KillDisplay() {
    if (connection_) {
        xcb_disconnect(connection_);
        connection_ = nullptr;
    }
    if (helpers_.empty()) return;
    QProcess& server = *helpers_.front();  // Xvfb is started first
    server.kill();
    server.waitForFinished(5000);
}

void DesktopSession::StopHelpers() {
    for (xcb_connection_t** c : {&connection_, &hostConnection_}) {
        if (*c) xcb_disconnect(*c);
        *c = nullptr;
    }
    // trayer and openbox before the server they are clients of.
    for (auto it = helpers_.rbegin(); it != helpers_.rend(); ++it) EndProcess(**it, 3000);
    helpers_.clear();
    trayer_ = nullptr;
    panel_ = nullptr;
}

Program& DesktopSession::StartProgram(const QStringList& args, const QProcessEnvironment& overrides,
                                      const QStringList& prefix) {
    programs_.push_back(std::unique_ptr<Program>(new Program));
    Program& program = *programs_.back();
    const int number = ++programCount_;
    program.stdoutPath_ = QString("%1/program-%2.stdout").arg(Root()).arg(number);
    program.stderrPath_ = QString("%1/program-%2.stderr").arg(Root()).arg(number);

    const QString path = program_.isEmpty() ? qEnvironmentVariable("DUDUZOZ_PROGRAM") : program_;
    if (path.isEmpty() || !root_) {
        ADD_FAILURE() << (root_ ? "DUDUZOZ_PROGRAM is not set" : "session not started");
        return program;
    }
    QProcessEnvironment env = Env();
    for (const QString& key : overrides.keys()) env.insert(key, overrides.value(key));

    program.process_ = std::make_unique<QProcess>();
    QProcess& process = *program.process_;
    DieWithParent(process);
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(Home());
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(program.stdoutPath_);
    process.setStandardErrorFile(program.stderrPath_);
    if (prefix.isEmpty()) {
        process.start(path, args);
    } else {
        process.start(prefix.front(), prefix.mid(1) + QStringList{path} + args);
    }
    if (!process.waitForStarted(10000)) {
        ADD_FAILURE() << "cannot start " << (prefix + QStringList{path}).join(' ').toStdString()
                      << ": " << process.errorString().toStdString();
        return program;
    }
    program.pid_ = process.processId();
    return program;
}

void DesktopSession::ReportProgram(Program& program) {
    if (!program.pid_) return;
    const QByteArray out = program.Stdout();
    const QByteArray err = program.Stderr();
    if (HasSanitizerReport(err)) {
        ADD_FAILURE() << "sanitizer report from the program (pid " << program.pid_ << "):\n"
                      << err.toStdString();
    } else if (testing::Test::HasFailure() && (!out.isEmpty() || !err.isEmpty())) {
        std::cerr << "--- program (pid " << program.pid_ << ") stdout:\n"
                  << out.toStdString() << "--- stderr:\n"
                  << err.toStdString() << "---\n";
    }
}

testing::AssertionResult DesktopSession::SendToCommandSocket(const QByteArray& bytes) {
    int fd = -1;
    if (testing::AssertionResult sent = ConnectAndSend(CommandSocketPath(), bytes, &fd); !sent)
        return sent;
    close(fd);
    return testing::AssertionSuccess();
}

testing::AssertionResult DesktopSession::AskCommandSocket(const QByteArray& bytes,
                                                          QByteArray* answer) {
    answer->clear();
    int fd = -1;
    if (testing::AssertionResult sent = ConnectAndSend(CommandSocketPath(), bytes, &fd); !sent)
        return sent;
    const bool closed = WaitUntil([&] {
        char buf[32];
        const ssize_t n = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
        if (n > 0) answer->append(buf, n);
        return n == 0 || (n < 0 && errno != EAGAIN);
    });
    close(fd);
    if (closed) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "the command socket kept the connection open";
}

testing::AssertionResult DesktopSession::SendCommand(unsigned id) {
    return SendToCommandSocket(QByteArray::number(id) + '\n');
}

testing::AssertionResult DesktopSession::WaitForCommandSocket(int ms) {
    int lastError = 0;
    const bool listening = WaitUntil(
        [&] {
            const int fd = ConnectUnix(CommandSocketPath());
            if (fd < 0) {
                lastError = errno;
                return false;
            }
            close(fd);
            return true;
        },
        ms);
    if (listening) return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << CommandSocketPath().toStdString() << " does not listen: " << std::strerror(lastError);
}

bool DesktopSession::WaitUntil(const std::function<bool()>& predicate, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        if (predicate()) return true;
        if (deadline.hasExpired()) return false;
        Pause(50);
    }
}

uint32_t DesktopSession::Atom(const char* name) const {
    auto reply = Own(xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 0, std::strlen(name), name), nullptr));
    return reply ? reply->atom : uint32_t(XCB_ATOM_NONE);
}

QString DesktopSession::AtomName(uint32_t atom) const {
    auto reply =
        Own(xcb_get_atom_name_reply(connection_, xcb_get_atom_name(connection_, atom), nullptr));
    if (!reply) return QString();
    return QString::fromLatin1(xcb_get_atom_name_name(reply.get()),
                               xcb_get_atom_name_name_length(reply.get()));
}

WindowInfo DesktopSession::Describe(uint32_t client) const {
    WindowInfo info;
    auto attributes = Own(xcb_get_window_attributes_reply(
        connection_, xcb_get_window_attributes(connection_, client), nullptr));
    auto geometry =
        Own(xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, client), nullptr));
    auto origin = Own(xcb_translate_coordinates_reply(
        connection_, xcb_translate_coordinates(connection_, client, rootWindow_, 0, 0), nullptr));
    if (!attributes || !geometry || !origin) return info;  // gone meanwhile
    info.id = client;
    info.mapped = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    info.overrideRedirect = attributes->override_redirect;
    info.geometry = QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);

    auto property = [&](uint32_t name, uint32_t type) {
        return Own(xcb_get_property_reply(
            connection_, xcb_get_property(connection_, 0, client, name, type, 0, 4096), nullptr));
    };
    auto bytes = [](const XcbReply<xcb_get_property_reply_t>& reply) {
        if (!reply) return QByteArray();
        return QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())),
                          xcb_get_property_value_length(reply.get()));
    };
    auto atoms = [&](const char* name) {
        QStringList names;
        auto reply = property(Atom(name), XCB_ATOM_ATOM);
        if (!reply || reply->format != 32) return names;
        const auto* values = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
        const int count = xcb_get_property_value_length(reply.get()) / 4;
        for (int i = 0; i < count; ++i) names << AtomName(values[i]);
        return names;
    };

    const QList<QByteArray> wmClass =
        bytes(property(XCB_ATOM_WM_CLASS, XCB_ATOM_STRING)).split('\0');
    if (wmClass.size() >= 1) info.wmInstance = QString::fromLatin1(wmClass[0]);
    if (wmClass.size() >= 2) info.wmClass = QString::fromLatin1(wmClass[1]);
    const QByteArray netName = bytes(property(Atom("_NET_WM_NAME"), Atom("UTF8_STRING")));
    info.title = !netName.isEmpty()
                     ? QString::fromUtf8(netName)
                     : QString::fromLatin1(bytes(property(XCB_ATOM_WM_NAME, XCB_ATOM_ANY)));
    info.netWmState = atoms("_NET_WM_STATE");
    info.netWmType = atoms("_NET_WM_WINDOW_TYPE");
    const QByteArray pid = bytes(property(Atom("_NET_WM_PID"), XCB_ATOM_CARDINAL));
    if (pid.size() >= 4) info.pid = *reinterpret_cast<const uint32_t*>(pid.constData());
    return info;
}

bool DesktopSession::IsSessionWindow(const WindowInfo& window) const {
    for (const auto& helper : helpers_) {
        if (window.pid != 0 && window.pid == helper->processId()) return true;
    }
    return window.wmInstance.startsWith("OPENBOX", Qt::CaseInsensitive) ||
           window.wmClass == "trayer";
}

std::vector<WindowInfo> DesktopSession::Windows(bool includeUnmapped) const {
    std::vector<WindowInfo> result = AllWindows(includeUnmapped);
    std::erase_if(result, [&](const WindowInfo& window) {
        return IsSessionWindow(window) || std::find(sessionWindows_.begin(), sessionWindows_.end(),
                                                    window.topLevel) != sessionWindows_.end();
    });
    return result;
}

std::vector<WindowInfo> DesktopSession::AllWindows(bool includeUnmapped) const {
    std::vector<WindowInfo> result;
    if (!connection_) return result;
    const uint32_t wmState = Atom("WM_STATE");
    auto hasProperty = [&](xcb_window_t window, uint32_t name) {
        auto reply = Own(xcb_get_property_reply(
            connection_, xcb_get_property(connection_, 0, window, name, XCB_ATOM_ANY, 0, 0),
            nullptr));
        return reply && reply->type != XCB_ATOM_NONE;
    };
    auto children = [&](xcb_window_t window) {
        std::vector<xcb_window_t> list;
        auto tree =
            Own(xcb_query_tree_reply(connection_, xcb_query_tree(connection_, window), nullptr));
        if (tree) {
            const xcb_window_t* ids = xcb_query_tree_children(tree.get());
            list.assign(ids, ids + xcb_query_tree_children_length(tree.get()));
        }
        return list;
    };
    // The client inside a window manager frame is the descendant that carries WM_STATE.
    std::function<xcb_window_t(xcb_window_t, int)> findClient = [&](xcb_window_t window,
                                                                    int depth) -> xcb_window_t {
        if (hasProperty(window, wmState)) return window;
        if (depth == 0) return XCB_NONE;
        for (xcb_window_t child : children(window)) {
            if (xcb_window_t client = findClient(child, depth - 1)) return client;
        }
        return XCB_NONE;
    };

    for (xcb_window_t top : children(rootWindow_)) {
        xcb_window_t client = findClient(top, 3);
        // Unmanaged windows (pop-ups, withdrawn windows) count when they name their class.
        if (client == XCB_NONE && hasProperty(top, XCB_ATOM_WM_CLASS)) client = top;
        if (client == XCB_NONE) continue;
        WindowInfo info = Describe(client);
        info.topLevel = top;
        if (info.id == 0) continue;
        if (!includeUnmapped && !info.mapped) continue;
        result.push_back(std::move(info));
    }
    return result;
}

std::vector<WindowInfo> DesktopSession::WindowsOf(const Program& program,
                                                  bool includeUnmapped) const {
    std::vector<WindowInfo> result;
    if (!program.Pid()) return result;
    for (WindowInfo& window : Windows(includeUnmapped)) {
        if (window.pid == program.Pid()) result.push_back(std::move(window));
    }
    return result;
}

QRect DesktopSession::EmbeddedWindowOf(const Program& program) const {
    if (!connection_ || !program.Pid()) return {};
    std::function<QRect(xcb_window_t, int)> search = [&](xcb_window_t window, int depth) -> QRect {
        auto tree =
            Own(xcb_query_tree_reply(connection_, xcb_query_tree(connection_, window), nullptr));
        if (!tree) return {};
        const xcb_window_t* ids = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
            const WindowInfo info = Describe(ids[i]);
            if (info.pid == program.Pid() && info.mapped && info.geometry.width() <= 48 &&
                info.geometry.height() <= 48)
                return info.geometry;
            if (depth < 6) {
                if (const QRect found = search(ids[i], depth + 1); !found.isEmpty()) return found;
            }
        }
        return {};
    };
    // Inside the top-level windows of other clients only: the program's own stand-in sits
    // in a window manager's frame.
    for (const WindowInfo& top : AllWindows(false)) {
        if (top.pid == program.Pid()) continue;
        if (const QRect found = search(top.topLevel, 0); !found.isEmpty()) return found;
    }
    return {};
}

WindowInfo DesktopSession::Window(uint32_t id) const {
    return connection_ ? Describe(id) : WindowInfo();
}

QImage DesktopSession::Screenshot() const {
    xcb_connection_t* c = ScreenConnection();
    if (!c) return QImage();
    auto image = Own(xcb_get_image_reply(c,
                                         xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, ScreenRoot(),
                                                       0, 0, options_.width, options_.height, ~0u),
                                         nullptr));
    const int bytesPerLine = options_.width * 4;
    if (!image || image->depth != 24 ||
        xcb_get_image_data_length(image.get()) < bytesPerLine * options_.height) {
        return QImage();
    }
    // Depth 24 at 32 bits per pixel, least significant byte first: RGB32 as it is, once
    // the unused byte is set.
    QImage result(options_.width, options_.height, QImage::Format_RGB32);
    const uint8_t* data = xcb_get_image_data(image.get());
    for (int y = 0; y < options_.height; ++y) {
        const auto* source = reinterpret_cast<const uint32_t*>(data + y * bytesPerLine);
        auto* line = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < options_.width; ++x) line[x] = 0xff000000u | source[x];
    }
    return result;
}

QRgb DesktopSession::PixelAt(int x, int y) const {
    xcb_connection_t* c = ScreenConnection();
    if (!c || x < 0 || y < 0 || x >= options_.width || y >= options_.height) return 0;
    auto image = Own(xcb_get_image_reply(
        c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, ScreenRoot(), x, y, 1, 1, ~0u), nullptr));
    if (!image || xcb_get_image_data_length(image.get()) < 4) return 0;
    uint32_t value;
    std::memcpy(&value, xcb_get_image_data(image.get()), 4);
    return 0xff000000u | value;
}

testing::AssertionResult DesktopSession::Xdotool(const QStringList& args) {
    if (display_.isEmpty()) return testing::AssertionFailure() << "session not started";
    QProcess process;
    QProcessEnvironment env = Env();
    if (!hostDisplay_.isEmpty()) env.insert("DISPLAY", hostDisplay_);
    process.setProcessEnvironment(env);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start("xdotool", args);
    if (!process.waitForFinished(20000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        process.kill();
        process.waitForFinished(1000);
        return testing::AssertionFailure() << "xdotool " << args.join(' ').toStdString()
                                           << " failed: " << process.errorString().toStdString()
                                           << " " << process.readAllStandardError().toStdString();
    }
    return testing::AssertionSuccess();
}

QStringList DesktopSession::MoveArgs(int x, int y) const {
    auto move = [](int x, int y) {
        return QStringList{"mousemove", "--sync", QString::number(x), QString::number(y)};
    };
    // Weston's X11 window follows the pointer by its relative motion, clamped at the
    // screen's edges: from both far corners its pointer is where Xvfb's is.
    if (options_.desktop == SessionOptions::Desktop::WestonOnX11 && buttonsHeld_ == 0 &&
        QPoint(x, y) != QPoint(0, 0)) {
        return QStringList{"mousemove",
                           QString::number(options_.width - 1),
                           QString::number(options_.height - 1),
                           "mousemove",
                           "0",
                           "0"} +
               move(x, y);
    }
    // xdotool's --sync waits for a motion that never comes when the pointer is there
    // already.
    if (xcb_connection_t* c = ScreenConnection()) {
        xcb_query_pointer_reply_t* reply =
            xcb_query_pointer_reply(c, xcb_query_pointer(c, ScreenRoot()), nullptr);
        const bool there = reply && reply->root_x == x && reply->root_y == y;
        std::free(reply);
        if (there) return {};
    }
    return move(x, y);
}

testing::AssertionResult DesktopSession::MoveMouse(int x, int y) {
    const QStringList args = MoveArgs(x, y);
    return args.isEmpty() ? testing::AssertionSuccess() : Xdotool(args);
}

testing::AssertionResult DesktopSession::Click(int x, int y, int button) {
    return Xdotool(MoveArgs(x, y) + QStringList{"click", QString::number(button)});
}

testing::AssertionResult DesktopSession::DoubleClick(int x, int y, int button) {
    // Well inside Qt's double-click interval.
    return Xdotool(MoveArgs(x, y) +
                   QStringList{"click", "--repeat", "2", "--delay", "60", QString::number(button)});
}

testing::AssertionResult DesktopSession::MouseDown(int button) {
    ++buttonsHeld_;
    return Xdotool({"mousedown", QString::number(button)});
}

testing::AssertionResult DesktopSession::MouseUp(int button) {
    buttonsHeld_ = std::max(0, buttonsHeld_ - 1);
    return Xdotool({"mouseup", QString::number(button)});
}

testing::AssertionResult DesktopSession::KeyPress(const QString& keys) {
    QStringList args{"key", "--delay", "30", "--"};
    args += keys.split(' ', Qt::SkipEmptyParts);
    return Xdotool(args);
}

testing::AssertionResult DesktopSession::TypeText(const QString& text) {
    // Runs of characters the keymap holds go through xdotool type, the others as
    // keysyms through xdotool key once each has a keycode.
    auto plain = [](char32_t c) { return c < 0x100; };
    const std::u32string chars = text.toStdU32String();
    std::size_t i = 0;
    while (i < chars.size()) {
        std::size_t end = i;
        const bool typed = plain(chars[i]);
        while (end < chars.size() && plain(chars[end]) == typed) ++end;
        const QString run = QString::fromStdU32String(chars.substr(i, end - i));
        if (typed) {
            if (auto result = Xdotool({"type", "--delay", "30", "--", run}); !result) return result;
        } else {
            QStringList args{"key", "--delay", "30", "--"};
            for (char32_t c : chars.substr(i, end - i)) {
                if (auto result = BindKeysym(0x01000000u | c); !result) return result;
                args << QString("U%1").arg(static_cast<uint>(c), 4, 16, QChar('0')).toUpper();
            }
            if (auto result = Xdotool(args); !result) return result;
        }
        i = end;
    }
    return testing::AssertionSuccess();
}

testing::AssertionResult DesktopSession::BindKeysym(uint32_t keysym) {
    if (!connection_) return testing::AssertionFailure() << "session not started";
    const xcb_setup_t* setup = xcb_get_setup(connection_);
    const xcb_keycode_t low = setup->min_keycode;
    const int count = setup->max_keycode - low + 1;
    auto map = Own(xcb_get_keyboard_mapping_reply(
        connection_, xcb_get_keyboard_mapping(connection_, low, count), nullptr));
    if (!map) return testing::AssertionFailure() << "no keyboard mapping";
    const int per = map->keysyms_per_keycode;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map.get());
    int spare = -1;
    for (int k = 0; k < count; ++k) {
        bool empty = true;
        for (int j = 0; j < per; ++j) {
            if (syms[k * per + j] == keysym) return testing::AssertionSuccess();
            empty = empty && syms[k * per + j] == 0;
        }
        // The highest empty keycode: the low ones belong to real keys.
        if (empty) spare = k;
    }
    if (spare < 0) return testing::AssertionFailure() << "no spare keycode";
    const std::vector<xcb_keysym_t> binding(per, keysym);
    xcb_change_keyboard_mapping(connection_, 1, low + spare, per, binding.data());
    xcb_flush(connection_);
    return testing::AssertionSuccess();
}

}  // namespace e2e
