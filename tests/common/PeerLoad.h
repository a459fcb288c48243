// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Peers of the note port written from the wire format, as a busy office and a hostile
// peer would be: many senders at once, peers that hold connections without sending,
// peers that connect and close. Plain sockets and poll, no event loop: run them on a
// thread of their own while the receiving program (or main frame) runs. Sockets are made
// on the calling thread, so a thread that has joined a network namespace reaches the
// program inside it.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace peerload {

using Clock = std::chrono::steady_clock;

inline sockaddr_in Ipv4(const char* dotted, std::uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    inet_pton(AF_INET, dotted, &a.sin_addr);
    return a;
}

// A non-blocking socket whose connection to `to` is under way (from `from` when given),
// or -1.
inline int StartConnect(const sockaddr_in& to, const char* from = nullptr) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (from) {
        const sockaddr_in local = Ipv4(from, 0);
        ::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local);
    }
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0 &&
        errno != EINPROGRESS) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// How one sender's connection went.
enum class Outcome {
    Closed,    // everything went out and the receiver closed in order
    Reset,     // the receiver (or its kernel) reset the connection
    NotSent,   // the connection failed before every byte went out
    NoAnswer,  // still open when the time was up
};

// Every stream on its own connection, all opened at once; each sender writes its stream
// once connected, shuts its sending side and waits for the receiver to close. Returns
// one outcome per stream.
inline std::vector<Outcome> SendAtOnce(const sockaddr_in& to,
                                       const std::vector<std::string>& streams, int timeoutMs,
                                       const char* from = nullptr) {
    struct Sender {
        int fd;
        std::size_t sent = 0;
        bool shut = false;
    };
    std::vector<Outcome> outcomes(streams.size(), Outcome::NoAnswer);
    std::vector<Sender> senders;
    for (std::size_t i = 0; i < streams.size(); ++i) senders.push_back({StartConnect(to, from)});
    for (std::size_t i = 0; i < senders.size(); ++i)
        if (senders[i].fd < 0) outcomes[i] = Outcome::NotSent;
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::size_t open = 0;
    for (const Sender& s : senders) open += s.fd >= 0;
    while (open > 0 && Clock::now() < end) {
        std::vector<pollfd> fds;
        std::vector<std::size_t> index;
        for (std::size_t i = 0; i < senders.size(); ++i) {
            if (senders[i].fd < 0) continue;
            fds.push_back(
                {senders[i].fd, static_cast<short>(senders[i].shut ? POLLIN : POLLOUT), 0});
            index.push_back(i);
        }
        if (::poll(fds.data(), fds.size(), 50) <= 0) continue;
        for (std::size_t k = 0; k < fds.size(); ++k) {
            if (!fds[k].revents) continue;
            const std::size_t i = index[k];
            Sender& s = senders[i];
            const std::string& stream = streams[i];
            bool done = false;
            if (!s.shut) {
                const ssize_t n =
                    ::send(s.fd, stream.data() + s.sent, stream.size() - s.sent, MSG_NOSIGNAL);
                if (n > 0) s.sent += static_cast<std::size_t>(n);
                if (n < 0 && errno != EAGAIN && errno != EINTR) {
                    outcomes[i] = Outcome::NotSent;
                    done = true;
                } else if (s.sent == stream.size()) {
                    ::shutdown(s.fd, SHUT_WR);
                    s.shut = true;
                }
            } else {
                char byte;
                const ssize_t n = ::recv(s.fd, &byte, 1, 0);
                if (n == 0) {
                    outcomes[i] = Outcome::Closed;
                    done = true;
                } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
                    outcomes[i] = errno == ECONNRESET ? Outcome::Reset : Outcome::NotSent;
                    done = true;
                }
            }
            if (done) {
                ::close(s.fd);
                s.fd = -1;
                --open;
            }
        }
    }
    for (Sender& s : senders)
        if (s.fd >= 0) ::close(s.fd);
    return outcomes;
}

// Connections that are opened and closed at once, `count` of them, one after another.
inline int ConnectAndClose(const sockaddr_in& to, int count) {
    int made = 0;
    for (int i = 0; i < count; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) continue;
        made += ::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0;
        ::close(fd);
    }
    return made;
}

// Peers that hold connections: `silent` ones that never send and `slow` ones that send
// one byte of a text every `slowEveryMs`; a connection the receiver drops is opened again
// at once. Runs on a thread of its own until stopped (or destroyed).
class HoldingPeers {
public:
    HoldingPeers(const sockaddr_in& to, int silent, int slow, int slowEveryMs = 1000,
                 std::function<void()> enterThread = {})
        : to_(to), silent_(silent), slow_(slow), everyMs_(slowEveryMs) {
        thread_ = std::thread([this, enterThread] {
            if (enterThread) enterThread();
            Run();
        });
    }
    ~HoldingPeers() { Stop(); }
    void Stop() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }
    // Connections that are established right now, and how often one was dropped.
    int Connected() const { return connected_; }
    int Dropped() const { return dropped_; }

private:
    struct Peer {
        int fd = -1;
        bool slow = false;
        bool up = false;
        Clock::time_point nextByte;
    };
    void Open(Peer& p) {
        p.fd = StartConnect(to_);
        p.up = false;
        p.nextByte = Clock::now() + std::chrono::milliseconds(everyMs_);
    }
    void Run() {
        std::vector<Peer> peers(static_cast<std::size_t>(silent_ + slow_));
        for (std::size_t i = 0; i < peers.size(); ++i) {
            peers[i].slow = static_cast<int>(i) >= silent_;
            Open(peers[i]);
        }
        while (!stop_) {
            std::vector<pollfd> fds;
            for (Peer& p : peers) {
                if (p.fd < 0) Open(p);
                fds.push_back({p.fd, static_cast<short>(p.up ? POLLIN : POLLOUT), 0});
            }
            ::poll(fds.data(), fds.size(), 20);
            const auto now = Clock::now();
            int up = 0;
            for (std::size_t i = 0; i < peers.size(); ++i) {
                Peer& p = peers[i];
                bool lost = (fds[i].revents & (POLLERR | POLLHUP)) != 0;
                if (!lost && !p.up && (fds[i].revents & POLLOUT)) {
                    int error = 0;
                    socklen_t length = sizeof error;
                    getsockopt(p.fd, SOL_SOCKET, SO_ERROR, &error, &length);
                    p.up = error == 0;
                    lost = error != 0;
                }
                if (!lost && p.up && (fds[i].revents & POLLIN)) {
                    char byte;
                    lost = ::recv(p.fd, &byte, 1, MSG_DONTWAIT) <= 0;
                }
                if (!lost && p.up && p.slow && now >= p.nextByte) {
                    lost = ::send(p.fd, "s", 1, MSG_NOSIGNAL | MSG_DONTWAIT) < 0 && errno != EAGAIN;
                    p.nextByte = now + std::chrono::milliseconds(everyMs_);
                }
                if (lost) {
                    ::close(p.fd);
                    p.fd = -1;
                    ++dropped_;
                } else {
                    up += p.up;
                }
            }
            connected_ = up;
        }
        for (Peer& p : peers)
            if (p.fd >= 0) ::close(p.fd);
    }

    sockaddr_in to_;
    int silent_, slow_, everyMs_;
    std::atomic<bool> stop_{false};
    std::atomic<int> connected_{0};
    std::atomic<int> dropped_{0};
    std::thread thread_;
};

}  // namespace peerload
