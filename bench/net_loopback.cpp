// Loopback timings of the note receiver: connect to note created for a 1 KB and a
// 65,000-byte note, and 200 notes sent back to back. A measurement, not a test.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <thread>
#include <vector>

#include "app/MainFrame.h"
#include "net/NetDialogs.h"
#include "net/NetworkState.h"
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
    frame.StopNetwork();
    frame.networkReady = 0;
    SetModalServices(nullptr);
    SetSoundPlayer(nullptr);
    return 0;
}
