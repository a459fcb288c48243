// SPDX-License-Identifier: GPL-3.0-or-later
#include "XRequestCounter.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace e2e {
namespace {

constexpr int kMaxFds = 16;

bool Bind(int fd, const QByteArray& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= static_cast<int>(sizeof address.sun_path)) return false;
    std::memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));
    return bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
}

int Connect(const QByteArray& path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(),
                std::min(static_cast<size_t>(path.size()), sizeof address.sun_path - 1));
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
        return fd;
    if (fd >= 0) close(fd);
    return -1;
}

// A lock file whose process has ended, as a test that crashed leaves it.
bool LeftByTheDead(const QString& lock) {
    QFile file(lock);
    if (!file.open(QIODevice::ReadOnly)) return false;
    bool ok = false;
    const qint64 pid = file.readAll().trimmed().toLongLong(&ok);
    return ok && pid > 0 && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

// Splits what a client sends into its requests: the set-up first, then requests whose
// length (in 4-byte units, 0 for a BIG-REQUESTS length in the next word) is in bytes 2-3.
class RequestParser {
public:
    // The number of requests that begin in these bytes.
    uint64_t Feed(const unsigned char* data, size_t size) {
        uint64_t begun = 0;
        while (size > 0) {
            if (skip_ > 0) {
                const size_t n = std::min<uint64_t>(skip_, size);
                skip_ -= n;
                data += n;
                size -= n;
                continue;
            }
            header_.push_back(*data++);
            --size;
            if (!setupDone_) {
                if (header_.size() == 1) order_ = header_[0];  // 'l' or 'B'
                if (header_.size() < 12) continue;
                const uint64_t name = Word16(6), auth = Word16(8);
                skip_ = Pad4(name) + Pad4(auth);
                setupDone_ = true;
                header_.clear();
                continue;
            }
            if (header_.size() < 4) continue;
            uint64_t units = Word16(2);
            if (units == 0) {
                if (header_.size() < 8) continue;
                units = Word32(4);
                if (units < 2) units = 2;  // malformed; the server closes such a client
            }
            ++begun;
            skip_ = units * 4 - header_.size();
            header_.clear();
        }
        return begun;
    }

private:
    uint64_t Word16(size_t at) const {
        return order_ == 'l' ? header_[at] | header_[at + 1] << 8
                             : header_[at] << 8 | header_[at + 1];
    }
    uint64_t Word32(size_t at) const {
        const uint64_t a = header_[at], b = header_[at + 1], c = header_[at + 2],
                       d = header_[at + 3];
        return order_ == 'l' ? a | b << 8 | c << 16 | d << 24 : a << 24 | b << 16 | c << 8 | d;
    }
    static uint64_t Pad4(uint64_t n) { return (n + 3) & ~uint64_t{3}; }

    bool setupDone_ = false;
    unsigned char order_ = 0;
    std::vector<unsigned char> header_;
    uint64_t skip_ = 0;
};

// Moves what one side has to the other, descriptors included; false when either side
// has closed.
bool Forward(int from, int to, RequestParser* parser, std::atomic<uint64_t>& requests) {
    unsigned char buffer[65536];
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * kMaxFds)];
    iovec io{buffer, sizeof buffer};
    msghdr message{};
    message.msg_iov = &io;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    const ssize_t got = recvmsg(from, &message, MSG_CMSG_CLOEXEC);
    if (got <= 0) return got < 0 && errno == EINTR;
    if (parser) requests += parser->Feed(buffer, static_cast<size_t>(got));

    std::vector<int> fds;
    for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
        if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
        const size_t n = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
        const int* data = reinterpret_cast<const int*>(CMSG_DATA(c));
        fds.insert(fds.end(), data, data + n);
    }
    size_t sent = 0;
    bool ok = true;
    while (ok && sent < static_cast<size_t>(got)) {
        iovec out{buffer + sent, static_cast<size_t>(got) - sent};
        msghdr reply{};
        reply.msg_iov = &out;
        reply.msg_iovlen = 1;
        alignas(cmsghdr) char outControl[CMSG_SPACE(sizeof(int) * kMaxFds)];
        if (sent == 0 && !fds.empty()) {
            reply.msg_control = outControl;
            reply.msg_controllen = CMSG_SPACE(sizeof(int) * fds.size());
            cmsghdr* c = CMSG_FIRSTHDR(&reply);
            c->cmsg_level = SOL_SOCKET;
            c->cmsg_type = SCM_RIGHTS;
            c->cmsg_len = CMSG_LEN(sizeof(int) * fds.size());
            std::memcpy(CMSG_DATA(c), fds.data(), sizeof(int) * fds.size());
        }
        const ssize_t n = sendmsg(to, &reply, MSG_NOSIGNAL);
        if (n > 0)
            sent += static_cast<size_t>(n);
        else if (n < 0 && errno != EINTR)
            ok = false;
    }
    for (int fd : fds) close(fd);
    return ok;
}

}  // namespace

XRequestCounter::~XRequestCounter() {
    if (thread_.joinable()) {
        const char byte = 0;
        [[maybe_unused]] const ssize_t n = write(stop_[1], &byte, 1);
        thread_.join();
    }
    for (int fd : {listener_, stop_[0], stop_[1]})
        if (fd >= 0) close(fd);
    if (!socketPath_.isEmpty()) QFile::remove(socketPath_);
    if (!lockPath_.isEmpty()) QFile::remove(lockPath_);
}

testing::AssertionResult XRequestCounter::Start(const QString& serverDisplay) {
    if (thread_.joinable()) return testing::AssertionFailure() << "counter started already";
    serverSocket_ = "/tmp/.X11-unix/X" + serverDisplay.mid(1).section('.', 0, 0);
    // A display number of its own, taken as X servers take theirs: by its lock file.
    for (int number = 400; number < 1000 && lockPath_.isEmpty(); ++number) {
        const QString lock = QString("/tmp/.X%1-lock").arg(number);
        const QString path = QString("/tmp/.X11-unix/X%1").arg(number);
        if (LeftByTheDead(lock)) {
            QFile::remove(lock);
            QFile::remove(path);
        }
        const int fd = open(QFile::encodeName(lock).constData(),
                            O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0444);
        if (fd < 0) continue;
        const QByteArray pid = QString("%1\n").arg(getpid(), 10).toLatin1();
        [[maybe_unused]] const ssize_t n = write(fd, pid.constData(), pid.size());
        close(fd);
        if (QFile::exists(path)) {
            QFile::remove(lock);
            continue;
        }
        lockPath_ = lock;
        socketPath_ = path;
        display_ = QString(":%1").arg(number);
    }
    if (lockPath_.isEmpty()) return testing::AssertionFailure() << "no free display number";
    listener_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0 || !Bind(listener_, QFile::encodeName(socketPath_)) ||
        listen(listener_, 8) != 0 || pipe2(stop_, O_CLOEXEC) != 0) {
        return testing::AssertionFailure()
               << "cannot listen on " << socketPath_.toStdString() << ": " << std::strerror(errno);
    }
    thread_ = std::thread([this] { Run(); });
    return testing::AssertionSuccess();
}

void XRequestCounter::Run() {
    struct Link {
        int client;
        int server;
        RequestParser parser;
    };
    std::vector<Link> links;
    for (;;) {
        std::vector<pollfd> fds{{stop_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
        for (const Link& link : links) {
            fds.push_back({link.client, POLLIN, 0});
            fds.push_back({link.server, POLLIN, 0});
        }
        if (poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (fds[0].revents) break;
        const size_t polled = links.size();  // a link accepted now waits for the next poll
        if (fds[1].revents & POLLIN) {
            const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0) {
                const int server = Connect(QFile::encodeName(serverSocket_));
                if (server >= 0)
                    links.push_back({client, server, {}});
                else
                    close(client);
            }
        }
        std::vector<bool> closed(links.size(), false);
        for (size_t i = 0; i < polled; ++i) {
            const pollfd& c = fds[2 + 2 * i];
            const pollfd& s = fds[3 + 2 * i];
            if (c.revents &&
                !Forward(links[i].client, links[i].server, &links[i].parser, requests_))
                closed[i] = true;
            if (!closed[i] && s.revents &&
                !Forward(links[i].server, links[i].client, nullptr, requests_))
                closed[i] = true;
        }
        for (size_t i = links.size(); i-- > 0;) {
            if (!closed[i]) continue;
            close(links[i].client);
            close(links[i].server);
            links.erase(links.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    for (const Link& link : links) {
        close(link.client);
        close(link.server);
    }
}

}  // namespace e2e
