// SPDX-License-Identifier: GPL-3.0-or-later
// Loopback timings of the note receiver: connect to note created for a 1 KB and a
// 65,000-byte note, 200 notes sent back to back, notes per second from 300 senders that
// connect at once, the delay of a good note while 100 peers hold connections, and the
// resident memory after 10,000 failed connections and 1,000 received notes against the
// bare Qt program with as many windows. A measurement, not a test.
//     net_loopback
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <thread>
#include <vector>

#include <signal.h>
#include <sys/wait.h>

#include <QFile>
#include <QProcess>
#include <chrono>
#include <future>

#include "PeerLoad.h"
#include "ResidentMemory.h"
#include "app/MainFrame.h"
#include "net/NetDialogs.h"
#include "net/NetworkState.h"
#include "note/Animation.h"
#include "platform/ModalServices.h"
#include "platform/Sound.h"

namespace {

class Silent : public SoundPlayer {
public:
    void Play(const QString&) override {}
    void Stop() override {}
};

std::uint16_t FreePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

void SendNote(std::uint16_t port, const std::string& stream) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
        std::size_t done = 0;
        while (done < stream.size()) {
            const ssize_t n = ::send(fd, stream.data() + done, stream.size() - done, MSG_NOSIGNAL);
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
    }
    ::close(fd);
}

// Milliseconds from the sender's connect until `count` more notes exist.
double Measure(CMainFrame& frame, std::uint16_t port, const std::string& stream, int count) {
    const int before = static_cast<int>(frame.allNotes.size());
    QElapsedTimer clock;
    clock.start();
    std::thread sender([&] {
        for (int i = 0; i < count; ++i) SendNote(port, stream);
    });
    while (static_cast<int>(frame.allNotes.size()) < before + count)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    sender.join();
    return ms;
}

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point from, Clock::time_point to = Clock::now()) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

void Spin(const std::function<bool()>& done, int limitMs = 600000) {
    const auto start = Clock::now();
    while (!done() && MsSince(start) < limitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Notes a second from `count` senders that connect at once with a 1 KB note each.
double BurstRate(CMainFrame& frame, std::uint16_t port, int count) {
    std::vector<std::string> streams;
    for (int i = 0; i < count; ++i)
        streams.push_back(std::to_string(i) + std::string(1024, 'b') + "v.o.l.k.a.m.i.r.e.sb");
    const int before = static_cast<int>(frame.allNotes.size());
    const auto start = Clock::now();
    auto sending = std::async(std::launch::async, [port, streams] {
        return peerload::SendAtOnce(peerload::Ipv4("127.0.0.1", port), streams, 600000);
    });
    Spin([&] { return static_cast<int>(frame.allNotes.size()) >= before + count; });
    const double seconds = MsSince(start) / 1000;
    int closed = 0;
    for (peerload::Outcome o : sending.get()) closed += o == peerload::Outcome::Closed;
    if (closed != count) std::printf("  (%d of %d senders closed in order)\n", closed, count);
    return count / seconds;
}

// Milliseconds from a good sender's close until its note exists, while 50 silent peers
// and 50 that send a byte a second hold connections (and connect again when dropped).
std::vector<double> DelaysPastHolders(CMainFrame& frame, std::uint16_t port, int runs) {
    const sockaddr_in to = peerload::Ipv4("127.0.0.1", port);
    peerload::HoldingPeers holders(to, 50, 50, 1000);
    Spin([&] { return holders.Connected() == 100 && holders.Dropped() >= 50; }, 30000);
    std::vector<double> delays;
    for (int i = 0; i < runs; ++i) {
        const int before = static_cast<int>(frame.allNotes.size());
        auto closedAt = std::async(std::launch::async, [port] {
            SendNote(port, std::string(1024, 'g') + "v.o.l.k.a.m.i.r.e.sgood");
            return Clock::now();
        });
        Spin([&] { return static_cast<int>(frame.allNotes.size()) > before; }, 60000);
        delays.push_back(MsSince(closedAt.get()));
        // The next run starts once the holders have churned again.
        const int dropped = holders.Dropped();
        Spin([&] { return holders.Dropped() > dropped + 10; }, 5000);
    }
    return delays;
}

// The bare program with `count` windows: its resident memory once it has settled.
long BareResidentKb(int count) {
    QProcess bare;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    bare.setProcessEnvironment(env);
    bare.start(BARE_NOTES_PATH, {QString::number(count)});
    if (!bare.waitForStarted()) return -1;
    long last = -1, now = 0;
    for (int i = 0; i < 40 && now != last; ++i) {
        last = now;
        QThread::msleep(500);
        now = ResidentKb(static_cast<pid_t>(bare.processId()));
    }
    bare.kill();
    bare.waitForFinished();
    return now;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    QTemporaryDir home;
    setenv("HOME", qPrintable(home.path()), 1);
    setenv("XDG_CONFIG_HOME", qPrintable(home.path() + "/config"), 1);
    setenv("XDG_DATA_HOME", qPrintable(home.path() + "/data"), 1);
    setenv("XDG_RUNTIME_DIR", qPrintable(home.path()), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    Silent silent;
    SetSoundPlayer(&silent);
    ScriptedModalServices modal;
    SetModalServices(&modal);

    const std::uint16_t port = FreePort();
    CMainFrame frame;
    frame.network = std::make_unique<NetworkState>(port);
    frame.network->listenHost = INADDR_LOOPBACK;
    if (!frame.Create() || frame.networkReady != 1) {
        std::fprintf(stderr, "no network\n");
        return 1;
    }
    // Notices are answered at once, as a person pressing Enter would.
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<CReceivedNoteDlg*>(w); d && d->isVisible()) d->EndDialog(2);
    });
    answer.start(1);

    const std::string tail = "v.o.l.k.a.m.i.r.e.sbench";
    for (std::size_t size : {std::size_t(1024), std::size_t(65000)}) {
        std::vector<double> runs;
        for (int i = 0; i < 15; ++i)
            runs.push_back(Measure(frame, port, std::string(size, 'x') + tail, 1));
        std::printf("connect to note, %6zu bytes: median %.2f ms (min %.2f, max %.2f)\n", size,
                    Median(runs), *std::min_element(runs.begin(), runs.end()),
                    *std::max_element(runs.begin(), runs.end()));
        frame.DestroyAllNotes(true);
    }
    const double burst = Measure(frame, port, std::string(1024, 'y') + tail, 200);
    std::printf("200 notes of 1 KB back to back: %.1f ms (%.2f ms a note)\n", burst, burst / 200);
    frame.DestroyAllNotes(true);

    // 300 senders at once, with the opening animation as users see it, then without.
    std::printf("300 senders at once, animation on: %.1f notes/s\n", BurstRate(frame, port, 300));
    frame.DestroyAllNotes(true);
    const int armed = animationDelay;
    animationDelay = -1;
    std::printf("300 senders at once, animation off: %.1f notes/s\n", BurstRate(frame, port, 300));
    frame.DestroyAllNotes(true);
    animationDelay = armed;

    const std::vector<double> delays = DelaysPastHolders(frame, port, 21);
    std::printf(
        "good 1 KB note past 50 silent + 50 slow peers, close to note: median %.1f ms "
        "(min %.1f, max %.1f)\n",
        Median(delays), *std::min_element(delays.begin(), delays.end()),
        *std::max_element(delays.begin(), delays.end()));
    frame.DestroyAllNotes(true);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // Memory: 10,000 failed connections, then 1,000 received notes (no animation).
    animationDelay = -1;
    const long before = ResidentKb(getpid());
    auto flood = std::async(std::launch::async, [port] {
        return peerload::ConnectAndClose(peerload::Ipv4("127.0.0.1", port), 10000);
    });
    Spin([&] {
        return flood.wait_for(std::chrono::seconds(0)) == std::future_status::ready &&
               frame.network->receiver->OpenCount() == 0;
    });
    for (int i = 0; i < 50; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const long afterFailures = ResidentKb(getpid());
    std::printf("RSS: %ld kB before, %ld kB after %d failed connections (%zu messages shown)\n",
                before, afterFailures, flood.get(),
                static_cast<std::size_t>(modal.messages().size()));
    Measure(frame, port, std::string(1024, 'm') + tail, 1000);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const long afterNotes = ResidentKb(getpid());
    const long bare = BareResidentKb(static_cast<int>(frame.allNotes.size()));
    std::printf(
        "RSS with %d notes after 1,000 received: %ld kB; bare Qt program with as many "
        "windows: %ld kB (%.2f x)\n",
        static_cast<int>(frame.allNotes.size()), afterNotes, bare,
        static_cast<double>(afterNotes) / static_cast<double>(bare));
    frame.DestroyAllNotes(true);
    frame.StopNetwork();
    frame.networkReady = 0;
    SetModalServices(nullptr);
    SetSoundPlayer(nullptr);
    return 0;
}
