// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up with 200 stored notes under Xvfb, against a bare Qt program of ours.
//
// For each program: the time from its start until all 200 windows of 240 x 210 are
// mapped, its resident memory 10 s later, and the CPU it used in the last 9 of those
// seconds (idle: only the one-second tick should run). Each program runs `runs` times,
// alternating, each time with fresh user folders; the medians are reported.
//     bench_startup [runs]

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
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
constexpr int kNotes = 200;

pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& env,
            int outFd = -1) {
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(outFd >= 0 ? outFd : null, 1);
        dup2(null, 2);
        std::vector<char*> argv, envp;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        execvpe(argv[0], argv.data(), env.empty() ? environ : envp.data());
        _exit(127);
    }
    return pid;
}

// Mapped top-level windows of 240 x 210 (no window manager runs: they are the root's).
int MappedNotes(xcb_connection_t* c, xcb_window_t root) {
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
    if (!tree) return 0;
    const int n = xcb_query_tree_children_length(tree);
    xcb_window_t* children = xcb_query_tree_children(tree);
    std::vector<xcb_get_window_attributes_cookie_t> attrs(n);
    std::vector<xcb_get_geometry_cookie_t> geoms(n);
    for (int i = 0; i < n; ++i) {
        attrs[i] = xcb_get_window_attributes(c, children[i]);
        geoms[i] = xcb_get_geometry(c, children[i]);
    }
    int count = 0;
    for (int i = 0; i < n; ++i) {
        xcb_get_window_attributes_reply_t* a =
            xcb_get_window_attributes_reply(c, attrs[i], nullptr);
        xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, geoms[i], nullptr);
        if (a && g && a->map_state == XCB_MAP_STATE_VIEWABLE && g->width == 240 && g->height == 210)
            ++count;
        free(a);
        free(g);
    }
    free(tree);
    return count;
}

// User and system CPU of the process so far, in milliseconds.
double CpuMs(pid_t pid) {
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    const QByteArray stat = f.readAll();
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    const double ticks = fields.value(11).toDouble() + fields.value(12).toDouble();
    return ticks * 1000.0 / sysconf(_SC_CLK_TCK);
}

struct Figures {
    double shownMs = -1;
    long rssKb = -1;
    double idleCpuMs = -1;
};

Figures Measure(xcb_connection_t* c, xcb_window_t root, const std::string& display,
                const std::vector<std::string>& args, const QString& folder, bool storedNotes) {
    const QString home = folder + "/home", config = folder + "/config", data = folder + "/data",
                  runtime = folder + "/runtime";
    for (const QString& d : {home, config, data + "/duduzoz", runtime}) QDir().mkpath(d);
    chmod(QFile::encodeName(runtime).constData(), 0700);
    if (storedNotes) {
        std::string text = ToCp949(BenchNoteText(), true);
        std::vector<NoteRecord> notes(kNotes);
        for (int i = 0; i < kNotes; ++i) {
            const int x = (i % 20) * 39, y = (i / 20) * 55;
            notes[i].rect = RECT{x, y, x + 240, y + 210};
            notes[i].colorIndex = i % 4;
            notes[i].font.lfHeight = -12;
            notes[i].font.lfCharSet = 129;
            notes[i].font.SetFaceBytes("\xB1\xBC\xB8\xB2");
            notes[i].text = text;
        }
        SafeSave(data + "/duduzoz/duduzoz.dsk", SerializeStateFile(512, 384, notes));
    }
    const std::vector<std::string> env = {
        "DISPLAY=" + display,
        "HOME=" + home.toStdString(),
        "XDG_CONFIG_HOME=" + config.toStdString(),
        "XDG_DATA_HOME=" + data.toStdString(),
        "XDG_RUNTIME_DIR=" + runtime.toStdString(),
        "QT_QPA_PLATFORM=xcb",
        "LANG=C.UTF-8",
        std::string("PATH=") + (getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin"),
    };
    Figures f;
    const Clock::time_point start = Clock::now();
    const pid_t pid = Spawn(args, env);
    while (Clock::now() - start < std::chrono::seconds(60)) {
        if (MappedNotes(c, root) >= kNotes) {
            f.shownMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (f.shownMs >= 0) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const double cpu0 = CpuMs(pid);
        std::this_thread::sleep_for(std::chrono::seconds(9));
        f.idleCpuMs = CpuMs(pid) - cpu0;
        f.rssKb = ResidentKb(pid);
    }
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    return f;
}

template <typename T>
T Median(std::vector<T> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? T{} : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    char rootTemplate[] = "/tmp/duduzoz-bench-XXXXXX";
    const QString root = QString::fromLocal8Bit(mkdtemp(rootTemplate));

    // Xvfb picks a free display and writes its number to the pipe.
    int p[2];
    if (pipe(p) != 0) return 1;
    const pid_t x = fork();
    if (x == 0) {
        close(p[0]);
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 2);
        const std::string fd = std::to_string(p[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-dpi",
               "96", "-nolisten", "tcp", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(p[1]);
    // The number comes with a newline after it: closing the pipe before the newline is in
    // makes Xvfb's second write fail, and the server end.
    std::string number;
    while (number.find('\n') == std::string::npos) {
        char buffer[32];
        const ssize_t n = read(p[0], buffer, sizeof buffer);
        if (n <= 0) break;
        number.append(buffer, std::size_t(n));
    }
    close(p[0]);
    if (number.find('\n') == std::string::npos) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    std::string display = ":" + number.substr(0, number.find('\n'));
    {
        xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
        if (xcb_connection_has_error(c)) return 1;
        const xcb_window_t rootWindow = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;

        std::vector<double> duduzozMs, bareMs, duduzozCpu, bareCpu;
        std::vector<long> duduzozKb, bareKb;
        for (int r = 0; r < runs; ++r) {
            const Figures bare =
                Measure(c, rootWindow, display, {BARE_NOTES_PATH, std::to_string(kNotes)},
                        root + QStringLiteral("/bare-%1").arg(r), false);
            const Figures ours = Measure(c, rootWindow, display, {DUDUZOZ_PROGRAM_PATH},
                                         root + QStringLiteral("/duduzoz-%1").arg(r), true);
            std::printf(
                "run %d: bare %.0f ms %ld KB %.0f ms CPU idle | duduzoz %.0f ms %ld KB "
                "%.0f ms CPU idle\n",
                r + 1, bare.shownMs, bare.rssKb, bare.idleCpuMs, ours.shownMs, ours.rssKb,
                ours.idleCpuMs);
            std::fflush(stdout);
            bareMs.push_back(bare.shownMs);
            bareKb.push_back(bare.rssKb);
            bareCpu.push_back(bare.idleCpuMs);
            duduzozMs.push_back(ours.shownMs);
            duduzozKb.push_back(ours.rssKb);
            duduzozCpu.push_back(ours.idleCpuMs);
        }
        const double bm = Median(bareMs), om = Median(duduzozMs);
        const long bk = Median(bareKb), ok = Median(duduzozKb);
        std::printf("\nmedian of %d runs, %d windows:\n", runs, kNotes);
        std::printf("  all shown:   bare %.0f ms, duduzoz %.0f ms  (%.2f x)\n", bm, om, om / bm);
        std::printf("  RSS at +10s: bare %ld KB, duduzoz %ld KB  (%.2f x)\n", bk, ok,
                    double(ok) / double(bk));
        std::printf("  CPU in 9 s idle: bare %.0f ms, duduzoz %.0f ms\n", Median(bareCpu),
                    Median(duduzozCpu));
        xcb_disconnect(c);
        kill(x, SIGTERM);
        waitpid(x, nullptr, 0);
    }
    QDir(root).removeRecursively();
    return 0;
}
