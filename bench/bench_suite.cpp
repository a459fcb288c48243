// SPDX-License-Identifier: GPL-3.0-or-later
// The whole benchmark of the program against the bare Qt program, run by scripts/bench.
//
// Every figure is the median of `runs` runs; the program and the bare program take turns
// (program run, bare run, program run, ...), each under an X server of its own (and
// openbox where focus matters) with fresh user folders and a session bus of its own. Only
// what can be seen from outside is used: X events of the root window, /proc, the command
// socket, TCP and callgrind's counts, so that any build of the program can be measured.
// Prints one table.
//     bench_suite --program P --bare B --save S [--runs N] [--instruction-runs N]
//                 [--idle-seconds S] [--keys K] [--only LIST] [--keep]

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "BenchText.h"
#include "ResidentMemory.h"
#include "note/StateFile.h"
#include "platform/Cp949.h"
#include "platform/SafeSave.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kNewNoteCommand = 32866;
constexpr std::uint16_t kNotePort = 2999;

double MsBetween(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

void Sleep(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

[[noreturn]] void Fail(const std::string& what) {
    throw std::runtime_error(what);
}

// ---- Processes ---------------------------------------------------------------------

// Everything started, so that a failure or a signal ends it all.
std::vector<pid_t> g_children;

void KillChild(pid_t pid, int graceMs = 2000) {
    if (pid <= 0) return;
    kill(-pid, SIGTERM);
    for (int waited = 0; waited < graceMs; waited += 10) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) {
            kill(-pid, SIGKILL);  // what it may have left in its group
            g_children.erase(std::remove(g_children.begin(), g_children.end(), pid),
                             g_children.end());
            return;
        }
        Sleep(10);
    }
    kill(-pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    g_children.erase(std::remove(g_children.begin(), g_children.end(), pid), g_children.end());
}

void KillAll() {
    while (!g_children.empty()) KillChild(g_children.back(), 500);
}

void OnSignal(int) {
    for (pid_t pid : g_children) kill(-pid, SIGKILL);
    _exit(2);
}

// Starts args in a process group of its own; its output goes to log (or nowhere).
pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& env,
            const QString& log = QString(), int passFd = -1) {
    const QByteArray logPath = QFile::encodeName(log.isEmpty() ? "/dev/null" : log);
    const pid_t pid = fork();
    if (pid < 0) Fail("fork failed");
    if (pid == 0) {
        setpgid(0, 0);
        const int null = open("/dev/null", O_RDWR);
        const int out = open(logPath.constData(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        dup2(null, 0);
        dup2(out >= 0 ? out : null, 1);
        dup2(out >= 0 ? out : null, 2);
        for (int fd = 3; fd < 1024; ++fd)
            if (fd != passFd) close(fd);
        std::vector<char*> argv, envp;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        execvpe(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    setpgid(pid, pid);
    g_children.push_back(pid);
    return pid;
}

bool Alive(pid_t pid) {
    return waitpid(pid, nullptr, WNOHANG) == 0;
}

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString Tail(const QString& path) {
    const QByteArray bytes = ReadAll(path);
    return QString::fromLocal8Bit(bytes.right(1500));
}

// Reads from fd, a pipe a starting server writes one line into once it is ready, until
// that line is in; empty when the writer ended or timeoutMs passed first.
std::string ReadReadyLine(int fd, int timeoutMs) {
    std::string line;
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (line.find('\n') == std::string::npos && Clock::now() < end) {
        pollfd pf{fd, POLLIN, 0};
        if (poll(&pf, 1, 100) <= 0) continue;
        char buffer[256];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        line.append(buffer, std::size_t(n));
    }
    const std::size_t newline = line.find('\n');
    return newline == std::string::npos ? std::string() : line.substr(0, newline);
}

// The CPU time a process has used, user and system, all its threads, in ms: what
// /proc/<pid>/stat gives as utime + stime, read to the nanosecond instead of in ticks of
// 10 ms. NAN once it is gone.
double CpuMs(pid_t pid) {
    clockid_t clock;
    timespec t{};
    if (clock_getcpuclockid(pid, &clock) != 0 || clock_gettime(clock, &t) != 0) return NAN;
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Summed over all threads of the process.
struct TaskCounters {
    double cpuMs = 0;
    long long switches = 0;
};

TaskCounters Counters(pid_t pid) {
    TaskCounters t;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    const QStringList ids = tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    if (ids.isEmpty()) Fail("the process " + std::to_string(pid) + " is gone");
    t.cpuMs = CpuMs(pid);
    for (const QString& id : ids) {
        for (const QByteArray& line : ReadAll(tasks.filePath(id + "/status")).split('\n'))
            if (line.startsWith("voluntary_ctxt_switches:") ||
                line.startsWith("nonvoluntary_ctxt_switches:"))
                t.switches += line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
    }
    return t;
}

// Finds a process's first quiet second, from a thread of its own that samples its CPU
// time every 2 ms: a second in which it used less than 1 ms of CPU, so that an idle
// timer's wake-up (a tenth of that) does not count as work. In ticks the last 10 ms of
// start-up would go unseen, and a quiet second could begin before the last window is
// mapped.
class QuietWatch {
public:
    explicit QuietWatch(pid_t pid) : pid_(pid), thread_([this] { Sample(); }) {}
    ~QuietWatch() {
        stop_ = true;
        thread_.join();
    }
    QuietWatch(const QuietWatch&) = delete;
    QuietWatch& operator=(const QuietWatch&) = delete;

    // The moment the quiet second began, once it has passed.
    std::optional<Clock::time_point> QuietSince() const {
        if (!found_) return std::nullopt;
        return Clock::time_point(Clock::duration(since_.load()));
    }

private:
    static constexpr double kQuietCpuMs = 1;

    void Sample() {
        std::vector<std::pair<Clock::time_point, double>> samples;
        std::size_t first = 0;  // the first sample that may begin the quiet second
        while (!stop_) {
            const double cpu = CpuMs(pid_);
            if (std::isnan(cpu)) return;
            const Clock::time_point now = Clock::now();
            samples.emplace_back(now, cpu);
            for (; now - samples[first].first >= std::chrono::seconds(1); ++first) {
                if (cpu - samples[first].second < kQuietCpuMs) {
                    since_ = samples[first].first.time_since_epoch().count();
                    found_ = true;
                    return;
                }
            }
            Sleep(2);
        }
    }

    const pid_t pid_;
    std::atomic<Clock::rep> since_{0};
    std::atomic<bool> found_{false}, stop_{false};
    std::thread thread_;
};

// ---- X -------------------------------------------------------------------------------

struct Size {
    int width, height;
    std::string Name() const { return std::to_string(width) + "x" + std::to_string(height); }
};

// A watcher of the root window's children: which are mapped, their sizes, and when
// each map came.
class XWatch {
public:
    struct Window {
        int x = 0, y = 0, width = 0, height = 0;
        bool mapped = false;
        bool overrideRedirect = false;
    };
    struct MapEvent {
        Clock::time_point at;
        xcb_window_t window;
        bool overrideRedirect;
        bool mapped;  // false: unmapped or destroyed
    };

    explicit XWatch(const std::string& display) {
        c_ = xcb_connect(display.c_str(), nullptr);
        if (xcb_connection_has_error(c_)) Fail("cannot connect to X server " + display);
        root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(c_, root_, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(c_);
    }
    ~XWatch() { xcb_disconnect(c_); }
    XWatch(const XWatch&) = delete;
    XWatch& operator=(const XWatch&) = delete;

    xcb_connection_t* connection() const { return c_; }
    xcb_window_t root() const { return root_; }

    // Reads events until done() holds; false when timeoutMs passed first.
    bool WaitUntil(const std::function<bool()>& done, double timeoutMs) {
        const Clock::time_point end =
            Clock::now() + std::chrono::microseconds(static_cast<long long>(timeoutMs * 1000));
        for (;;) {
            Drain();
            if (done()) return true;
            const Clock::time_point now = Clock::now();
            if (now >= end) return false;
            pollfd p{xcb_get_file_descriptor(c_), POLLIN, 0};
            const int wait = static_cast<int>(std::min<double>(20, MsBetween(now, end) + 1));
            poll(&p, 1, wait);
            if (xcb_connection_has_error(c_)) Fail("the X server went away");
        }
    }
    void Pump(int ms) {
        WaitUntil([] { return false; }, ms);
    }

    int CountMapped(int width, int height) const {
        int n = 0;
        for (const auto& [id, w] : windows_)
            n += w.mapped && !w.overrideRedirect && w.width == width && w.height == height;
        return n;
    }
    int CountMapped(bool overrideRedirect) const {
        int n = 0;
        for (const auto& [id, w] : windows_)
            n += w.mapped && w.overrideRedirect == overrideRedirect;
        return n;
    }
    const std::map<xcb_window_t, Window>& windows() const { return windows_; }
    const std::vector<MapEvent>& events() const { return events_; }

    xcb_atom_t Atom(const char* name) {
        xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(
            c_, xcb_intern_atom(c_, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
        const xcb_atom_t atom = r ? r->atom : 0;
        std::free(r);
        return atom;
    }

    // openbox is up once it has taken a window of ours in hand (it announces itself
    // before its event loop runs).
    bool WaitForWindowManager(int ms) {
        const xcb_atom_t wmState = Atom("WM_STATE");
        const xcb_window_t probe = xcb_generate_id(c_);
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, probe, root_, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        bool managed = false;
        for (int waited = 0; waited < ms && !managed; waited += 50) {
            xcb_map_window(c_, probe);
            xcb_flush(c_);
            Pump(50);
            xcb_get_property_reply_t* r = xcb_get_property_reply(
                c_, xcb_get_property(c_, 0, probe, wmState, XCB_ATOM_ANY, 0, 0), nullptr);
            managed = r && r->type != XCB_ATOM_NONE;
            std::free(r);
        }
        xcb_destroy_window(c_, probe);
        xcb_flush(c_);
        Pump(100);
        return managed;
    }

    xcb_keycode_t Keycode(xcb_keysym_t keysym) {
        const xcb_setup_t* setup = xcb_get_setup(c_);
        const int count = setup->max_keycode - setup->min_keycode + 1;
        xcb_get_keyboard_mapping_reply_t* r = xcb_get_keyboard_mapping_reply(
            c_, xcb_get_keyboard_mapping(c_, setup->min_keycode, static_cast<uint8_t>(count)),
            nullptr);
        if (!r) Fail("no keyboard mapping");
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(r);
        xcb_keycode_t code = 0;
        for (int i = 0; i < count && !code; ++i)
            for (int j = 0; j < r->keysyms_per_keycode; ++j)
                if (syms[i * r->keysyms_per_keycode + j] == keysym)
                    code = static_cast<xcb_keycode_t>(setup->min_keycode + i);
        std::free(r);
        if (!code) Fail("no key for a keysym");
        return code;
    }

    void Fake(uint8_t type, uint8_t detail, int x = 0, int y = 0) {
        xcb_test_fake_input(c_, type, detail, XCB_CURRENT_TIME, root_, static_cast<int16_t>(x),
                            static_cast<int16_t>(y), 0);
        xcb_flush(c_);
    }

private:
    void Drain() {
        while (xcb_generic_event_t* e = xcb_poll_for_event(c_)) {
            const Clock::time_point at = Clock::now();
            switch (e->response_type & 0x7f) {
                case XCB_CREATE_NOTIFY: {
                    auto* ev = reinterpret_cast<xcb_create_notify_event_t*>(e);
                    if (ev->parent == root_)
                        windows_[ev->window] = Window{
                            ev->x, ev->y, ev->width, ev->height, false, ev->override_redirect != 0};
                    break;
                }
                case XCB_CONFIGURE_NOTIFY: {
                    auto* ev = reinterpret_cast<xcb_configure_notify_event_t*>(e);
                    if (auto it = windows_.find(ev->window); it != windows_.end()) {
                        it->second.x = ev->x;
                        it->second.y = ev->y;
                        it->second.width = ev->width;
                        it->second.height = ev->height;
                        it->second.overrideRedirect = ev->override_redirect != 0;
                    }
                    break;
                }
                case XCB_MAP_NOTIFY: {
                    auto* ev = reinterpret_cast<xcb_map_notify_event_t*>(e);
                    if (auto it = windows_.find(ev->window); it != windows_.end()) {
                        it->second.mapped = true;
                        it->second.overrideRedirect = ev->override_redirect != 0;
                        events_.push_back({at, ev->window, ev->override_redirect != 0, true});
                    }
                    break;
                }
                case XCB_UNMAP_NOTIFY: {
                    auto* ev = reinterpret_cast<xcb_unmap_notify_event_t*>(e);
                    if (auto it = windows_.find(ev->window); it != windows_.end()) {
                        it->second.mapped = false;
                        events_.push_back({at, ev->window, it->second.overrideRedirect, false});
                    }
                    break;
                }
                case XCB_DESTROY_NOTIFY: {
                    auto* ev = reinterpret_cast<xcb_destroy_notify_event_t*>(e);
                    if (auto it = windows_.find(ev->window); it != windows_.end()) {
                        if (it->second.mapped)
                            events_.push_back({at, ev->window, it->second.overrideRedirect, false});
                        windows_.erase(it);
                    }
                    break;
                }
                case XCB_REPARENT_NOTIFY: {
                    // A window taken into a window manager's frame is no longer the root's.
                    auto* ev = reinterpret_cast<xcb_reparent_notify_event_t*>(e);
                    if (ev->parent != root_) windows_.erase(ev->window);
                    break;
                }
                default:
                    break;
            }
            std::free(e);
        }
    }

    xcb_connection_t* c_ = nullptr;
    xcb_window_t root_ = 0;
    std::map<xcb_window_t, Window> windows_;
    std::vector<MapEvent> events_;
};

// An X server of its own (and openbox on it, when asked), ended with the object.
class Display {
public:
    Display(const QString& folder, Size size, bool windowManager) {
        int p[2];
        if (pipe(p) != 0) Fail("pipe failed");
        const std::vector<std::string> env = {"PATH=" + std::string(getenv("PATH"))};
        server_ = Spawn({"Xvfb", "-displayfd", std::to_string(p[1]), "-screen", "0",
                         size.Name() + "x24", "-dpi", "96", "-nolisten", "tcp", "-noreset"},
                        env, folder + "/xvfb.log", p[1]);
        close(p[1]);
        // Xvfb writes the number and then a newline; the pipe stays open until both are
        // in, or the second write fails and the server ends.
        const std::string number = ReadReadyLine(p[0], 30000);
        close(p[0]);
        if (number.empty()) Fail("Xvfb did not start: " + Tail(folder + "/xvfb.log").toStdString());
        name_ = ":" + number;
        watch_.emplace(name_);
        if (windowManager) {
            wm_ = Spawn({"openbox", "--sm-disable"},
                        {"DISPLAY=" + name_, env[0], "HOME=" + folder.toStdString()},
                        folder + "/openbox.log");
            if (!watch_->WaitForWindowManager(20000))
                Fail("openbox did not start: " + Tail(folder + "/openbox.log").toStdString());
        }
    }
    ~Display() {
        watch_.reset();
        KillChild(wm_);
        KillChild(server_);
    }
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    const std::string& name() const { return name_; }
    XWatch& watch() { return *watch_; }

private:
    pid_t server_ = -1, wm_ = -1;
    std::string name_;
    std::optional<XWatch> watch_;
};

// ---- The session bus ----------------------------------------------------------------

// A session bus of one run's own, ended with the object: without one, each Qt program
// that finds no bus would try to start one, and with a bus shared between runs, each
// would find what the runs before it left there.
class SessionBus {
public:
    // Listens at socketPath; env is that of the daemon and of what it activates.
    SessionBus(const QString& folder, const QString& socketPath,
               const std::vector<std::string>& env) {
        int p[2];
        if (pipe(p) != 0) Fail("pipe failed");
        daemon_ = Spawn({"dbus-daemon", "--session", "--nofork", "--nopidfile",
                         "--address=unix:path=" + socketPath.toStdString(),
                         "--print-address=" + std::to_string(p[1])},
                        env, folder + "/dbus.log", p[1]);
        close(p[1]);
        // The address comes once the bus listens.
        address_ = ReadReadyLine(p[0], 30000);
        close(p[0]);
        if (address_.empty())
            Fail("dbus-daemon did not start: " + Tail(folder + "/dbus.log").toStdString());
    }
    ~SessionBus() { KillChild(daemon_); }
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;

    const std::string& address() const { return address_; }

private:
    pid_t daemon_ = -1;
    std::string address_;
};

// ---- User folders and the programs --------------------------------------------------

struct Options {
    std::string program, bare, save;
    int runs = 3;
    int instructionRuns = 3;  // callgrind is slow, and its counts vary little
    int idleSeconds = 10;
    int keys = 200;
    int keyIntervalMs = 15;
};

std::string g_root;  // the folder all runs' folders go in
int g_serial = 0;

// Fresh user folders and a session bus for one run of one program.
class Run {
public:
    explicit Run(const std::string& what) {
        folder_ = QString::fromStdString(g_root) +
                  QStringLiteral("/%1-%2").arg(++g_serial).arg(QString::fromStdString(what));
        for (const QString& d : {Home(), Config(), Data() + "/duduzoz", Runtime()})
            QDir().mkpath(d);
        chmod(QFile::encodeName(Runtime()).constData(), 0700);
        bus_.emplace(folder_, Runtime() + "/bus", UserEnv());
    }
    QString Folder() const { return folder_; }
    QString Home() const { return folder_ + "/home"; }
    QString Config() const { return folder_ + "/config"; }
    QString Data() const { return folder_ + "/data"; }
    QString Runtime() const { return folder_ + "/runtime"; }
    QString StateFile() const { return Data() + "/duduzoz/duduzoz.dsk"; }
    QString Log() const { return folder_ + "/output.log"; }

    // The environment of a program of this run on display.
    std::vector<std::string> Env(const std::string& display) const {
        std::vector<std::string> env = UserEnv();
        env.push_back("DISPLAY=" + display);
        env.push_back("QT_QPA_PLATFORM=xcb");
        env.push_back("DBUS_SESSION_BUS_ADDRESS=" + bus_->address());
        return env;
    }

    // Stored notes of 240 x 210 laid out as the bare program lays out its windows.
    void StoreNotes(int count, const std::string& cp949Text) const {
        std::vector<NoteRecord> notes(count);
        for (int i = 0; i < count; ++i) {
            const QRect r = BenchNoteRect(i);
            notes[i].rect = RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
            notes[i].colorIndex = i % 4;
            notes[i].font.lfHeight = -12;
            notes[i].font.lfCharSet = 129;
            notes[i].font.SetFaceBytes("\xB1\xBC\xB8\xB2");
            notes[i].text = cp949Text;
        }
        if (!SafeSave(StateFile(), SerializeStateFile(512, 384, notes)))
            Fail("cannot store notes in " + StateFile().toStdString());
    }

    [[noreturn]] void Failed(const std::string& what) const {
        Fail(what + " (" + folder_.toStdString() + "); its output ends:\n" +
             Tail(Log()).toStdString());
    }

private:
    std::vector<std::string> UserEnv() const {
        return {
            "HOME=" + Home().toStdString(),
            "XDG_CONFIG_HOME=" + Config().toStdString(),
            "XDG_DATA_HOME=" + Data().toStdString(),
            "XDG_RUNTIME_DIR=" + Runtime().toStdString(),
            "LANG=C.UTF-8",
            "PATH=" + std::string(getenv("PATH")),
        };
    }

    QString folder_;
    std::optional<SessionBus> bus_;
};

// A started program, ended with the object.
class Process {
public:
    Process(const Run& run, const std::string& display, const std::vector<std::string>& args)
        : run_(run), pid_(Spawn(args, run.Env(display), run.Log())) {}
    ~Process() { KillChild(pid_); }
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    pid_t pid() const { return pid_; }
    void Check() const {
        if (!Alive(pid_)) run_.Failed("the program ended early");
    }
    // Sends the process signal and waits until it has ended, killing it after graceMs; its
    // wait status.
    int End(int signal, int graceMs) {
        kill(pid_, signal);
        int status = 0;
        for (int waited = 0; waitpid(pid_, &status, WNOHANG) != pid_; waited += 10) {
            if (waited >= graceMs) {
                kill(pid_, SIGKILL);
                waitpid(pid_, &status, 0);
                break;
            }
            Sleep(10);
        }
        g_children.erase(std::remove(g_children.begin(), g_children.end(), pid_), g_children.end());
        kill(-pid_, SIGKILL);  // what it may have left in its group
        pid_ = -1;
        return status;
    }

private:
    const Run& run_;
    pid_t pid_;
};

// Sends one command number through the program's command socket; false when nobody listens.
bool SendCommand(const Run& run, int command) {
    const QByteArray path = QFile::encodeName(run.Runtime() + "/duduzoz/command");
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= static_cast<int>(sizeof address.sun_path)) Fail("socket path too long");
    std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    const std::string line = std::to_string(command) + "\n";
    ok = ok && write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    close(fd);
    return ok;
}

// The program is up once its command socket takes a connection: waits for it.
void WaitForCommandSocket(XWatch& x, const Run& run, const Process& p) {
    const QByteArray path = QFile::encodeName(run.Runtime() + "/duduzoz/command");
    const bool up = x.WaitUntil(
        [&] {
            p.Check();
            struct stat st {};
            if (stat(path.constData(), &st) != 0 || !S_ISSOCK(st.st_mode)) return false;
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
            const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
            close(fd);  // an empty connection is no command
            return ok;
        },
        30000);
    if (!up) run.Failed("the command socket did not open");
}

// Whether something listens on TCP port `port` (of this network namespace).
bool Listening(std::uint16_t port) {
    char hex[8];
    std::snprintf(hex, sizeof hex, ":%04X", port);
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        for (const QByteArray& line : ReadAll(table).split('\n')) {
            const QList<QByteArray> f = line.simplified().split(' ');
            if (f.size() > 3 && f[1].endsWith(hex) && f[3] == "0A") return true;
        }
    }
    return false;
}

template <typename T>
T Median(std::vector<T> v) {
    if (v.empty()) Fail("no figures");
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// ---- The table ----------------------------------------------------------------------

struct Row {
    std::string measure, unit;
    double program = NAN, bare = NAN;
    std::string note;
};
std::vector<Row> g_rows;

void AddRow(const std::string& measure, const std::string& unit, double program, double bare,
            const std::string& note = std::string()) {
    g_rows.push_back({measure, unit, program, bare, note});
    std::fprintf(stderr, "  %s: %.3f | %.3f %s\n", measure.c_str(), program, bare, unit.c_str());
}

std::string Cell(double v) {
    if (std::isnan(v)) return "-";
    char b[32];
    std::snprintf(b, sizeof b,
                  std::fabs(v) >= 100  ? "%.0f"
                  : std::fabs(v) >= 10 ? "%.1f"
                                       : "%.2f",
                  v);
    return b;
}

void PrintTable(const Options& o) {
    std::printf("\nmedian of %d runs; program: %s\n\n", o.runs, o.program.c_str());
    std::printf("%-48s %-7s %10s %10s %7s\n", "measure", "unit", "program", "bare", "ratio");
    std::printf("%s\n", std::string(86, '-').c_str());
    for (const Row& r : g_rows) {
        const bool bareMissing = std::isnan(r.bare) || r.bare == 0;
        const double ratio = bareMissing || r.unit == "ratio" ? NAN : r.program / r.bare;
        std::printf("%-48s %-7s %10s %10s %7s%s%s\n", r.measure.c_str(), r.unit.c_str(),
                    Cell(r.program).c_str(), Cell(r.bare).c_str(), Cell(ratio).c_str(),
                    r.note.empty() ? "" : "  ", r.note.c_str());
    }
    std::fflush(stdout);
}

// ---- Measurements -------------------------------------------------------------------

std::string Cp949Text(const QString& text) {
    return ToCp949(text, true);
}

// The command line of a start-up run: the program, which finds `count` stored notes, or
// the bare program with `count` windows.
std::vector<std::string> StartCommand(const Options& o, bool ours, int count) {
    return ours ? std::vector<std::string>{o.program}
                : std::vector<std::string>{o.bare, std::to_string(count)};
}

// Waits until `count` windows of 240 x 210 are mapped.
void WaitAllMapped(XWatch& x, const Run& run, const Process& p, int count, double timeoutMs) {
    const bool shown = x.WaitUntil(
        [&] {
            p.Check();
            return x.CountMapped(240, 210) >= count;
        },
        timeoutMs);
    if (!shown)
        run.Failed(std::to_string(x.CountMapped(240, 210)) + " of " + std::to_string(count) +
                   " windows were mapped");
}

// Start-up: from the start until `count` windows of 240 x 210 are mapped, and until the
// program has used no CPU for a second. With idleMs, the wake-ups a second over that much
// idle time that follows, too.
struct StartFigures {
    double shownMs = 0;
    double quietMs = 0;
    double wakeupsPerSecond = NAN;
};

StartFigures StartUp(const Options& o, bool ours, int count, int idleMs) {
    Run run(std::string(ours ? "program" : "bare") + "-start-" + std::to_string(count));
    if (ours) run.StoreNotes(count, Cp949Text(BenchNoteText()));
    Display display(run.Folder(), {1024, 768}, false);
    XWatch& x = display.watch();
    const Clock::time_point start = Clock::now();
    Process p(run, display.name(), StartCommand(o, ours, count));
    const QuietWatch cpu(p.pid());
    StartFigures f;
    WaitAllMapped(x, run, p, count, 120000);
    const Clock::time_point mapped = Clock::now();
    f.shownMs = MsBetween(start, mapped);
    std::optional<Clock::time_point> quiet;
    const bool settled = x.WaitUntil(
        [&] {
            p.Check();
            quiet = cpu.QuietSince();
            return quiet.has_value();
        },
        60000);
    if (!settled) run.Failed("still busy a minute after all windows were mapped");
    f.quietMs = MsBetween(start, *quiet);
    if (idleMs > 0) {
        // Idle from 2 s after the windows were mapped, or from the end of the quiet second
        // when that is later.
        x.Pump(static_cast<int>(std::max(0.0, 2000 - MsBetween(mapped, Clock::now()))));
        const TaskCounters a = Counters(p.pid());
        x.Pump(idleMs);
        const TaskCounters b = Counters(p.pid());
        f.wakeupsPerSecond = double(b.switches - a.switches) * 1000.0 / idleMs;
    }
    return f;
}

void MeasureStartUp(const Options& o) {
    std::map<int, std::pair<double, double>> medians;
    for (int count : {1, 50, 200, 1000}) {
        std::fprintf(stderr, "start-up with %d notes\n", count);
        std::vector<double> ours, bare, ourQuiet, bareQuiet, ourWake, bareWake;
        const int idle = count == 200 ? o.idleSeconds * 1000 : 0;
        for (int r = 0; r < o.runs; ++r) {
            const StartFigures a = StartUp(o, true, count, idle);
            const StartFigures b = StartUp(o, false, count, idle);
            ours.push_back(a.shownMs);
            bare.push_back(b.shownMs);
            ourQuiet.push_back(a.quietMs);
            bareQuiet.push_back(b.quietMs);
            ourWake.push_back(a.wakeupsPerSecond);
            bareWake.push_back(b.wakeupsPerSecond);
        }
        AddRow("start-up, " + std::to_string(count) + " notes: all mapped", "ms", Median(ours),
               Median(bare));
        AddRow("start-up, " + std::to_string(count) + " notes: start to quiet", "ms",
               Median(ourQuiet), Median(bareQuiet), "(then a second with < 1 ms of CPU)");
        medians[count] = {Median(ours), Median(bare)};
        if (idle)
            AddRow("idle wake-ups, 200 notes", "1/s", Median(ourWake), Median(bareWake),
                   "(context switches, all threads, " + std::to_string(o.idleSeconds) + " s)");
    }
    // Linear start-up costs the same for each further note.
    AddRow("start-up per further note, 1 to 1,000", "ms",
           (medians[1000].first - medians[1].first) / 999,
           (medians[1000].second - medians[1].second) / 999);
}

// The instructions of start-up, from the start until all `count` windows are mapped,
// counted by callgrind, in millions.
//
// The bench sees "all mapped" from outside, on the X server, as in the timed runs, and
// ends the program at that moment with SIGUSR1: neither program handles it (the program
// saves on SIGTERM), so the process ends there and callgrind writes its count, which runs
// from the first instruction to that end. After the last map it takes in the start-up
// work the program goes on with until the signal lands, more the later it lands: runs of
// one build mostly agree to a twentieth of a percent, and now and then, on a busy
// machine, one counts a percent more, which the median of three runs leaves out; the row
// gives the spread. Stopping the count from outside instead (callgrind_control's dump or
// toggle, through vgdb) lands just as late; a dump inside the program after each
// xcb_map_window would mark every window's map, and which of them completes the notes
// only the X server's watcher knows.
double StartInstructions(const Options& o, bool ours, int count) {
    Run run(std::string(ours ? "program" : "bare") + "-instructions-" + std::to_string(count));
    if (ours) run.StoreNotes(count, Cp949Text(BenchNoteText()));
    Display display(run.Folder(), {1024, 768}, false);
    XWatch& x = display.watch();
    const QString out = run.Folder() + "/callgrind.out";
    std::vector<std::string> command = {"valgrind", "--tool=callgrind",
                                        "--callgrind-out-file=" + out.toStdString()};
    for (const std::string& a : StartCommand(o, ours, count)) command.push_back(a);
    Process p(run, display.name(), command);
    WaitAllMapped(x, run, p, count, 30 * 60000);
    const int status = p.End(SIGUSR1, 60000);
    if (!WIFSIGNALED(status) || WTERMSIG(status) != SIGUSR1)
        run.Failed("the program did not end on SIGUSR1");
    for (const QByteArray& line : ReadAll(out).split('\n'))
        if (line.startsWith("summary:")) return line.mid(8).trimmed().toDouble() / 1e6;
    run.Failed("callgrind wrote no count to " + out.toStdString());
}

void MeasureInstructions(const Options& o) {
    std::map<int, std::pair<double, double>> medians;
    for (int count : {200, 1000}) {
        std::fprintf(stderr, "start-up instructions with %d notes\n", count);
        std::vector<double> ours, bare;
        for (int r = 0; r < o.instructionRuns; ++r) {
            ours.push_back(StartInstructions(o, true, count));
            bare.push_back(StartInstructions(o, false, count));
            std::fprintf(stderr, "    run %d: %.3f | %.3f M\n", r + 1, ours.back(), bare.back());
        }
        // The widest spread of the two programs' runs, against their median.
        double spread = 0;
        for (const std::vector<double>* v : {&ours, &bare})
            spread = std::max(spread, (*std::max_element(v->begin(), v->end()) -
                                       *std::min_element(v->begin(), v->end())) /
                                          Median(*v));
        char note[96];
        std::snprintf(note, sizeof note,
                      "(callgrind, start to all mapped; %d runs, spread %.2f %%)",
                      o.instructionRuns, spread * 100);
        AddRow("start-up, " + std::to_string(count) + " notes: instructions", "M", Median(ours),
               Median(bare), note);
        medians[count] = {Median(ours), Median(bare)};
    }
    AddRow("start-up instructions per note, 200 to 1,000", "M",
           (medians[1000].first - medians[200].first) / 800,
           (medians[1000].second - medians[200].second) / 800);
}

// Memory with no note and after 20 new notes made one after the other through the command
// socket, and the time from each command to the opening animation's first frame (the
// map of an override-redirect window).
struct MemoryFigures {
    double startKb = 0, afterKb = 0, firstFrameMs = NAN;
};

MemoryFigures ProgramMemory(const Options& o, Size size) {
    Run run("program-memory-" + size.Name());
    Display display(run.Folder(), size, false);
    XWatch& x = display.watch();
    Process p(run, display.name(), {o.program});
    WaitForCommandSocket(x, run, p);
    x.Pump(1500);
    MemoryFigures f;
    f.startKb = double(ResidentKb(p.pid()));
    std::vector<double> frames;
    for (int i = 0; i < 20; ++i) {
        const int notesBefore = x.CountMapped(false);
        const std::size_t seen = x.events().size();
        const Clock::time_point sent = Clock::now();
        if (!SendCommand(run, kNewNoteCommand)) run.Failed("the command socket took no command");
        // The note is there and no overlay is left on the screen.
        const bool made = x.WaitUntil(
            [&] {
                p.Check();
                return x.CountMapped(false) > notesBefore && x.CountMapped(true) == 0;
            },
            20000);
        if (!made) run.Failed("new note " + std::to_string(i + 1) + " did not appear");
        for (std::size_t e = seen; e < x.events().size(); ++e) {
            if (x.events()[e].overrideRedirect && x.events()[e].mapped) {
                frames.push_back(MsBetween(sent, x.events()[e].at));
                break;
            }
        }
        x.Pump(100);
    }
    x.Pump(1500);
    f.afterKb = double(ResidentKb(p.pid()));
    if (frames.size() != 20)
        run.Failed("only " + std::to_string(frames.size()) + " of 20 new notes were animated");
    f.firstFrameMs = Median(frames);
    return f;
}

double BareMemory(const Options& o, Size size, int count) {
    Run run("bare-memory-" + size.Name() + "-" + std::to_string(count));
    Display display(run.Folder(), size, false);
    XWatch& x = display.watch();
    Process p(run, display.name(), {o.bare, std::to_string(count)});
    const bool shown = x.WaitUntil(
        [&] {
            p.Check();
            return x.CountMapped(240, 210) >= count;
        },
        60000);
    if (!shown) run.Failed("the bare windows were not mapped");
    x.Pump(1500);
    return double(ResidentKb(p.pid()));
}

// Waits until a process whose windows are all mapped has used no CPU for a second.
void WaitSettled(XWatch& x, const Run& run, const Process& p) {
    const QuietWatch cpu(p.pid());
    const bool settled = x.WaitUntil(
        [&] {
            p.Check();
            return cpu.QuietSince().has_value();
        },
        60000);
    if (!settled) run.Failed("still busy a minute after its window was mapped");
}

// The memory of the program with one stored note, or of the bare program with one window,
// once start-up has settled: all mapped, and a second that used no CPU after that.
double SettledMemory(const Options& o, bool ours, Size size) {
    Run run(std::string(ours ? "program" : "bare") + "-one-note-" + size.Name());
    if (ours) run.StoreNotes(1, Cp949Text(BenchNoteText()));
    Display display(run.Folder(), size, false);
    XWatch& x = display.watch();
    Process p(run, display.name(), StartCommand(o, ours, 1));
    WaitAllMapped(x, run, p, 1, 60000);
    WaitSettled(x, run, p);
    return double(ResidentKb(p.pid()));
}

// The program started on a state file of no note, once settled: as every start that finds
// no note, it makes its one new note and plays that note's sound. Also whether it has
// loaded the sound module and print support by then.
struct EmptyStateFigures {
    double kb = 0;
    bool sound = false, print = false;
};

EmptyStateFigures EmptyStateMemory(const Options& o, Size size) {
    Run run("program-empty-state-" + size.Name());
    run.StoreNotes(0, std::string());
    Display display(run.Folder(), size, false);
    XWatch& x = display.watch();
    Process p(run, display.name(), {o.program});
    WaitForCommandSocket(x, run, p);
    WaitAllMapped(x, run, p, 1, 60000);
    WaitSettled(x, run, p);
    EmptyStateFigures f;
    f.kb = double(ResidentKb(p.pid()));
    const QByteArray maps = ReadAll(QStringLiteral("/proc/%1/maps").arg(p.pid()));
    f.sound = maps.contains("duduzoz-sound");
    f.print = maps.contains("libQt6PrintSupport");
    return f;
}

// Which of the sound module and print support runs had loaded, for a row's note.
std::string LoadedNote(const std::vector<EmptyStateFigures>& runs) {
    int sound = 0, print = 0;
    for (const EmptyStateFigures& f : runs) {
        sound += f.sound;
        print += f.print;
    }
    const auto of = [&](int n) { return std::to_string(n) + " of " + std::to_string(runs.size()); };
    return "(one new note; sound module loaded in " + of(sound) + " runs, print support in " +
           of(print) + "; bare: no window)";
}

void MeasureMemory(const Options& o) {
    std::map<std::string, MemoryFigures> program;
    std::map<std::string, std::pair<double, double>> bare;
    const std::vector<Size> sizes = {{1024, 768}, {3840, 2160}};
    for (Size size : sizes) {
        std::fprintf(stderr, "memory and first frame at %s\n", size.Name().c_str());
        std::vector<double> start, after, frame, bareStart, bareAfter, one, bareOne, empty;
        std::vector<EmptyStateFigures> emptyRuns;
        for (int r = 0; r < o.runs; ++r) {
            emptyRuns.push_back(EmptyStateMemory(o, size));
            empty.push_back(emptyRuns.back().kb);
            const MemoryFigures m = ProgramMemory(o, size);
            start.push_back(m.startKb);
            after.push_back(m.afterKb);
            frame.push_back(m.firstFrameMs);
            bareStart.push_back(BareMemory(o, size, 0));
            bareAfter.push_back(BareMemory(o, size, 20));
            one.push_back(SettledMemory(o, true, size));
            bareOne.push_back(SettledMemory(o, false, size));
        }
        program[size.Name()] = {Median(start), Median(after), Median(frame)};
        bare[size.Name()] = {Median(bareStart), Median(bareAfter)};
        const std::string s = ", " + size.Name();
        AddRow("RSS with no note" + s, "MiB", Median(start) / 1024, Median(bareStart) / 1024);
        AddRow("RSS, a state file of no note" + s, "MiB", Median(empty) / 1024,
               Median(bareStart) / 1024, LoadedNote(emptyRuns));
        AddRow("RSS with one note, settled" + s, "MiB", Median(one) / 1024, Median(bareOne) / 1024,
               "(bare: 1 window)");
        AddRow("RSS after 20 new notes" + s, "MiB", Median(after) / 1024, Median(bareAfter) / 1024,
               "(bare: 20 windows)");
        AddRow("new-note command to first frame" + s, "ms", Median(frame), NAN,
               "(median of 20 notes)");
    }
    const MemoryFigures& small = program["1024x768"];
    const MemoryFigures& big = program["3840x2160"];
    AddRow("first frame, 3840x2160 / 1024x768", "ratio", big.firstFrameMs / small.firstFrameMs,
           NAN);
    AddRow("RSS after 20 new notes, 3840x2160 / 1024x768", "ratio", big.afterKb / small.afterKb,
           bare["3840x2160"].second / bare["1024x768"].second);
}

// CPU per key typed into the one note (or window), whose text is `text`: the note is
// clicked, then `keys` keys go to it one by one.
double Typing(const Options& o, bool ours, const QString& text) {
    const std::string cp949 = Cp949Text(text);
    Run run(std::string(ours ? "program" : "bare") + "-typing-" + std::to_string(cp949.size()));
    std::vector<std::string> args;
    if (ours) {
        run.StoreNotes(1, cp949);
        args = {o.program};
    } else {
        const QString file = run.Folder() + "/text.txt";
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly) || f.write(text.toUtf8()) < 0) Fail("cannot write text");
        f.close();
        args = {o.bare, "1", file.toStdString()};
    }
    Display display(run.Folder(), {1024, 768}, true);
    XWatch& x = display.watch();
    Process p(run, display.name(), args);
    // Under openbox the mapped children of the root are frames; a frameless window's
    // frame has its size.
    std::optional<XWatch::Window> window;
    const bool shown = x.WaitUntil(
        [&] {
            p.Check();
            for (const auto& [id, w] : x.windows())
                if (w.mapped && !w.overrideRedirect && w.width == 240 && w.height == 210)
                    window = w;
            return window.has_value();
        },
        30000);
    if (!shown) run.Failed("the window was not mapped");
    x.Pump(1500);
    const int cx = window->x + window->width / 2, cy = window->y + window->height / 2;
    x.Fake(XCB_MOTION_NOTIFY, 0, cx, cy);
    x.Pump(50);
    x.Fake(XCB_BUTTON_PRESS, 1);
    x.Fake(XCB_BUTTON_RELEASE, 1);
    x.Pump(1000);
    const xcb_keycode_t key = x.Keycode(0x78);  // "x"
    const TaskCounters a = Counters(p.pid());
    for (int i = 0; i < o.keys; ++i) {
        x.Fake(XCB_KEY_PRESS, key);
        x.Fake(XCB_KEY_RELEASE, key);
        x.Pump(o.keyIntervalMs);
    }
    x.Pump(300);
    const TaskCounters b = Counters(p.pid());
    p.Check();
    if (ours) {
        // Every key reached the note: the saved text has grown by as many bytes.
        std::size_t saved = 0;
        x.WaitUntil(
            [&] {
                const QByteArray bytes = ReadAll(run.StateFile());
                const StateFileContents c =
                    ParseStateFile(std::string_view(bytes.constData(), std::size_t(bytes.size())));
                saved = c.notes.size() == 1 ? c.notes[0].text.size() : 0;
                return saved == cp949.size() + std::size_t(o.keys);
            },
            15000);
        if (saved != cp949.size() + std::size_t(o.keys))
            run.Failed("the note holds " + std::to_string(saved) + " bytes after typing, not " +
                       std::to_string(cp949.size() + std::size_t(o.keys)));
    }
    return (b.cpuMs - a.cpuMs) / o.keys;
}

void MeasureTyping(const Options& o) {
    // Lines of the stored notes' kind until the note holds 1 KB, and 60 KB.
    const auto textOf = [](std::size_t bytes) {
        QString text;
        const QString line = BenchNoteText().section(u'\n', 0, 0);
        for (int i = 0; Cp949Text(text).size() < bytes; ++i)
            text += line + QString::number(i) + u'\n';
        return text;
    };
    const QString small = textOf(1024), big = textOf(60 * 1024);
    std::vector<double> perKb;
    for (const QString* text : {&small, &big}) {
        const std::size_t bytes = Cp949Text(*text).size();
        std::fprintf(stderr, "typing with %zu bytes\n", bytes);
        std::vector<double> ours, bare;
        for (int r = 0; r < o.runs; ++r) {
            ours.push_back(Typing(o, true, *text));
            bare.push_back(Typing(o, false, *text));
        }
        AddRow("CPU per key, " + std::to_string((bytes + 512) / 1024) + " KB of text", "ms",
               Median(ours), Median(bare), "(" + std::to_string(o.keys) + " keys)");
        perKb.push_back(Median(ours));
        perKb.push_back(Median(bare));
    }
    AddRow("CPU per key, 60 KB / 1 KB", "ratio", perKb[2] / perKb[0], perKb[3] / perKb[1]);
}

// The save of 1,000 notes, in bench_save's process: the program's writer against the
// disk's floor, interleaved there.
void MeasureSave(const Options& o) {
    std::fprintf(stderr, "save of 1,000 notes\n");
    std::vector<double> saves, floors;
    for (int r = 0; r < o.runs; ++r) {
        const QString out = QString::fromStdString(g_root) + "/save.out";
        QFile::remove(out);
        const std::vector<std::string> env = {"PATH=" + std::string(getenv("PATH")),
                                              "LANG=C.UTF-8"};
        const pid_t pid = Spawn({o.save, "30"}, env, out);
        int status = 0;
        waitpid(pid, &status, 0);
        g_children.erase(std::remove(g_children.begin(), g_children.end(), pid), g_children.end());
        QList<QByteArray> f;
        for (const QByteArray& line : ReadAll(out).split('\n'))
            if (line.startsWith("save ")) f = line.simplified().split(' ');
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || f.size() < 4 || f[0] != "save")
            Fail("bench_save failed: " + ReadAll(out).toStdString());
        saves.push_back(f[1].toDouble());
        floors.push_back(f[3].toDouble());
    }
    AddRow("save of 1,000 unchanged notes of 1 KB", "ms", Median(saves), Median(floors),
           "(bare: the same bytes saved crash-safe)");
}

// Receive: from the sender's close until the note's window is mapped; the program is
// started afresh for each note.
double Receive(const Options& o, std::size_t size) {
    Run run("program-receive-" + std::to_string(size));
    Display display(run.Folder(), {1024, 768}, false);
    XWatch& x = display.watch();
    Process p(run, display.name(), {o.program});
    WaitForCommandSocket(x, run, p);
    if (!x.WaitUntil([&] { return Listening(kNotePort); }, 20000))
        run.Failed("nothing listens on port 2999");
    x.Pump(1000);
    std::string stream(size, 'x');
    for (std::size_t i = 80; i < stream.size(); i += 82) stream[i - 1] = '\r', stream[i] = '\n';
    stream += "v.o.l.k.a.m.i.r.e.sbench";

    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(kNotePort);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        run.Failed("cannot connect to port 2999");
    }
    std::size_t done = 0;
    while (done < stream.size()) {
        const ssize_t n = send(fd, stream.data() + done, stream.size() - done, MSG_NOSIGNAL);
        if (n <= 0) break;
        done += std::size_t(n);
    }
    const int before = x.CountMapped(false);
    const std::size_t seen = x.events().size();
    const Clock::time_point closed = Clock::now();
    close(fd);
    if (done != stream.size()) run.Failed("the note could not be sent");
    // The note's window is the first one mapped afterwards that is not an overlay.
    const bool arrived = x.WaitUntil(
        [&] {
            p.Check();
            return x.CountMapped(false) > before;
        },
        20000);
    if (!arrived) run.Failed("the received note did not appear");
    for (std::size_t e = seen; e < x.events().size(); ++e)
        if (!x.events()[e].overrideRedirect && x.events()[e].mapped)
            return MsBetween(closed, x.events()[e].at);
    run.Failed("no map of the received note");
}

void MeasureReceive(const Options& o) {
    for (std::size_t size : {std::size_t(1024), std::size_t(65000)}) {
        std::fprintf(stderr, "receive of %zu bytes\n", size);
        std::vector<double> ms;
        for (int r = 0; r < o.runs; ++r) ms.push_back(Receive(o, size));
        AddRow("receive " + std::to_string(size) + " bytes: close to note mapped", "ms", Median(ms),
               NAN, "(loopback TCP; no bare figure)");
    }
}

constexpr const char* kAllParts = "startup,memory,typing,save,receive,instructions";

int Usage() {
    std::fprintf(stderr,
                 "usage: bench_suite --program P --bare B --save S [--runs N] "
                 "[--instruction-runs N] [--idle-seconds S] [--keys K] [--only %s] [--keep]\n",
                 kAllParts);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    std::string only = kAllParts;
    bool keep = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--keep") {
            keep = true;
            continue;
        }
        if (i + 1 >= argc) return Usage();
        const std::string v = argv[++i];
        if (a == "--program")
            o.program = v;
        else if (a == "--bare")
            o.bare = v;
        else if (a == "--save")
            o.save = v;
        else if (a == "--runs")
            o.runs = std::max(1, std::atoi(v.c_str()));
        else if (a == "--instruction-runs")
            o.instructionRuns = std::max(1, std::atoi(v.c_str()));
        else if (a == "--idle-seconds")
            o.idleSeconds = std::max(1, std::atoi(v.c_str()));
        else if (a == "--keys")
            o.keys = std::clamp(std::atoi(v.c_str()), 1, 3000);
        else if (a == "--only")
            only = v;
        else
            return Usage();
    }
    if (o.program.empty() || o.bare.empty() || o.save.empty()) return Usage();
    const QStringList parts = QString::fromStdString(only).split(u',');
    const QStringList known = QString::fromStdString(kAllParts).split(u',');
    for (const QString& part : parts)
        if (!known.contains(part)) {
            std::fprintf(stderr, "bench_suite: --only knows %s, not '%s'\n", kAllParts,
                         part.toLocal8Bit().constData());
            return 2;
        }
    for (const std::string* path : {&o.program, &o.bare, &o.save})
        if (access(path->c_str(), X_OK) != 0) {
            std::fprintf(stderr, "bench_suite: %s is not a program\n", path->c_str());
            return 2;
        }
    signal(SIGINT, OnSignal);
    signal(SIGTERM, OnSignal);
    signal(SIGHUP, OnSignal);
    signal(SIGPIPE, SIG_IGN);
    char rootTemplate[] = "/tmp/duduzoz-bench-XXXXXX";
    if (!mkdtemp(rootTemplate)) return 1;
    g_root = rootTemplate;

    int status = 0;
    try {
        const auto wanted = [&](const char* part) { return parts.contains(part); };
        if (wanted("startup")) MeasureStartUp(o);
        if (wanted("memory")) MeasureMemory(o);
        if (wanted("typing")) MeasureTyping(o);
        if (wanted("save")) MeasureSave(o);
        if (wanted("receive")) MeasureReceive(o);
        if (wanted("instructions")) MeasureInstructions(o);
        PrintTable(o);
    } catch (const std::exception& e) {
        KillAll();
        std::fprintf(stderr, "bench_suite: %s\n", e.what());
        std::fprintf(stderr, "bench_suite: the folders of the runs are kept in %s\n",
                     g_root.c_str());
        return 1;
    }
    KillAll();
    if (keep)
        std::fprintf(stderr, "bench_suite: the folders of the runs are in %s\n", g_root.c_str());
    else
        QDir(QString::fromStdString(g_root)).removeRecursively();
    return status;
}
