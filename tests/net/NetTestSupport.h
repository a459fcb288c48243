// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QEventLoop>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QFile>
#include <cerrno>
#include <vector>

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "app/MainFrame.h"
#include "net/NetworkState.h"
#include "platform/ModalServices.h"
#include "platform/Sound.h"
#include "platform/SystemInfo.h"

namespace nettest {

// A port nobody listens on right now (127.0.0.1).
inline std::uint16_t FreePort() {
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

// A blocking client socket connected to 127.0.0.1:port, or -1.
inline int ConnectLoopback(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

inline bool SendAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Answers dialogs of type T as they appear: action gets the dialog and ends it.
template <class T>
class DialogAnswer {
public:
    explicit DialogAnswer(std::function<void(T*)> action) : action_(std::move(action)) {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* d = qobject_cast<T*>(w);
                if (d && d->isVisible() && !d->property("answered").toBool()) {
                    d->setProperty("answered", true);
                    ++count;
                    action_(d);
                }
            }
        });
        timer_.start(10);
    }
    void SetAction(std::function<void(T*)> action) { action_ = std::move(action); }
    int count = 0;

private:
    std::function<void(T*)> action_;
    QTimer timer_;
};

// Sends each payload on its own connection, at most window connections open at once,
// without blocking the event loop (the listener's backlog is small). Returns how many
// went out completely.
inline int Burst(std::uint16_t port, const std::vector<std::string>& payloads, int window,
                 int timeoutMs) {
    struct Open {
        int fd;
        std::size_t index, sent;
    };
    std::vector<Open> open;
    std::size_t next = 0;
    int done = 0;
    QElapsedTimer clock;
    clock.start();
    while ((next < payloads.size() || !open.empty()) && clock.elapsed() < timeoutMs) {
        while (next < payloads.size() && static_cast<int>(open.size()) < window) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(port);
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
            open.push_back({fd, next++, 0});
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        for (std::size_t i = 0; i < open.size();) {
            Open& o = open[i];
            const std::string& p = payloads[o.index];
            pollfd pfd{o.fd, POLLOUT, 0};
            bool finished = false;
            if (::poll(&pfd, 1, 0) == 1) {
                const ssize_t n = ::send(o.fd, p.data() + o.sent, p.size() - o.sent, MSG_NOSIGNAL);
                if (n > 0) o.sent += static_cast<std::size_t>(n);
                if (o.sent == p.size()) {
                    ++done;
                    finished = true;
                } else if (n < 0 && errno != EAGAIN && errno != EINPROGRESS) {
                    finished = true;
                }
            }
            if (finished) {
                ::close(o.fd);
                open.erase(open.begin() + static_cast<long>(i));
            } else {
                ++i;
            }
        }
    }
    for (Open& o : open) ::close(o.fd);
    return done;
}

class SilentSounds : public SoundPlayer {
public:
    void Play(const QString&) override {}
    void Stop() override {}
};

// A main frame listening on a free loopback port, with message boxes answered by script.
struct NetFrame {
    explicit NetFrame(int idleMs = 30000) {
        SetSoundPlayer(&sounds);
        SetModalServices(&modal);
        port = FreePort();
        // Each frame starts as on a first run: no notes, addresses or settings of the
        // tests before it.
        for (const char* file : {"duduzoz.dsk", "duduzoz.uip", "duduzoz.env"})
            QFile::remove(DefaultUserFolder() + file);
        frame = std::make_unique<CMainFrame>();
        frame->network = std::make_unique<NetworkState>(port, idleMs);
        frame->network->listenHost = INADDR_LOOPBACK;
        frame->network->api.connectTimeoutMs = 1500;
        ok = frame->Create() && frame->networkReady == 1;
    }
    ~NetFrame() {
        frame->DestroyAllNotes(true);
        frame->StopNetwork();
        frame->networkReady = 0;
        frame.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SetModalServices(nullptr);
        SetSoundPlayer(nullptr);
    }

    SilentSounds sounds;
    ScriptedModalServices modal;
    std::uint16_t port = 0;
    std::unique_ptr<CMainFrame> frame;
    bool ok = false;
};

}  // namespace nettest
