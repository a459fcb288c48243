// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SingleInstance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <thread>

#include "platform/DescriptorBudget.h"

namespace {

// An honest client writes its lines at once: one that stays silent this long, or keeps
// trickling past its lifetime, is let go. Clients held at once are bounded by the
// descriptors (DescriptorBudget); when every place is taken, the client connected longest
// ago makes room for the new one, so idle ones never keep a second start's hand-over out.
constexpr int kClientIdleMs = 2000;
constexpr int kClientLifetimeMs = 5000;
constexpr int kMaxAcceptsPerWake = 64;
// How often a start whose running copy is still starting up tries its socket again.
constexpr int kRetryMs = 50;

QByteArray Join(const QString& folder, const char* name) {
    QByteArray path = QFile::encodeName(folder);
    if (!path.endsWith('/')) path += '/';
    return path + name;
}

QString Reason(const QByteArray& path, const char* what) {
    return QFile::decodeName(path) + ": " + QString::fromUtf8(what);
}

QString ErrnoReason(const QByteArray& path, int err) {
    return Reason(path, strerror(err));
}

bool FillAddress(const QByteArray& path, sockaddr_un* addr) {
    std::memset(addr, 0, sizeof *addr);
    addr->sun_family = AF_UNIX;
    if (path.isEmpty() || static_cast<std::size_t>(path.size()) >= sizeof addr->sun_path)
        return false;
    std::memcpy(addr->sun_path, path.constData(), path.size());
    return true;
}

bool PeerIsUs(int fd) {
    ucred cred{};
    socklen_t len = sizeof cred;
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == getuid();
}

int Connect(const QByteArray& path, bool nonBlocking) {
    sockaddr_un addr;
    if (!FillAddress(path, &addr)) return -1;
    const int fd =
        socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | (nonBlocking ? SOCK_NONBLOCK : 0), 0);
    if (fd < 0) return -1;
    int r;
    do {
        r = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    } while (r != 0 && errno == EINTR);
    if (r != 0 || !PeerIsUs(fd)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Waits for events on fd until the deadline; false when it passed first.
bool WaitFor(int fd, short events, const QDeadlineTimer& deadline) {
    for (;;) {
        pollfd p{fd, events, 0};
        const int r =
            ::poll(&p, 1, static_cast<int>(std::max<qint64>(0, deadline.remainingTime())));
        if (r > 0) return true;
        if (r == 0 || errno != EINTR) return false;
    }
}

// Writes all of line to fd, waiting for room until the deadline; false when it could not.
bool SendAll(int fd, const std::string& line, const QDeadlineTimer& deadline) {
    std::size_t sent = 0;
    while (sent < line.size() && WaitFor(fd, POLLOUT, deadline)) {
        const ssize_t n = ::send(fd, line.data() + sent, line.size() - sent, MSG_NOSIGNAL);
        if (n > 0)
            sent += static_cast<std::size_t>(n);
        else if (n < 0 && errno != EINTR && errno != EAGAIN)
            break;
    }
    return sent == line.size();
}

// Writes line to the copy that listens at path and reads its answer, until the deadline.
// Nothing when nobody of this user listens there.
std::optional<SingleInstance::HandOver> Deliver(const QByteArray& path, const std::string& line,
                                                const QDeadlineTimer& deadline) {
    const int fd = Connect(path, true);
    if (fd < 0) return std::nullopt;
    const bool sent = SendAll(fd, line, deadline);
    std::string answer;
    while (sent && answer.size() < kAnswerRefused.size() &&
           (answer.empty() || answer.back() != '\n') && WaitFor(fd, POLLIN, deadline)) {
        char buf[16];
        const ssize_t n = ::recv(fd, buf, kAnswerRefused.size() - answer.size(), 0);
        if (n > 0)
            answer.append(buf, static_cast<std::size_t>(n));
        else if (n == 0 || (errno != EINTR && errno != EAGAIN))
            break;
    }
    ::close(fd);
    if (answer == kAnswerDone) return SingleInstance::HandOver::Done;
    if (answer == kAnswerRefused) return SingleInstance::HandOver::Refused;
    return SingleInstance::HandOver::NoAnswer;
}

}  // namespace

QString RuntimeFolder(QString* why) {
    auto fail = [why](const QString& reason) {
        if (why) *why = reason;
        return QString();
    };
    const uid_t uid = getuid();
    QByteArray folder;
    const QByteArray xdg = qgetenv("XDG_RUNTIME_DIR");
    if (!xdg.isEmpty() && xdg.startsWith('/')) {
        struct stat st {};
        if (stat(xdg.constData(), &st) != 0) return fail(ErrnoReason(xdg, errno));
        if (!S_ISDIR(st.st_mode)) return fail(Reason(xdg, "not a folder"));
        if (st.st_uid != uid || (st.st_mode & (S_IWGRP | S_IWOTH)))
            return fail(Reason(xdg, "not the user's own folder"));
        folder = xdg;
        while (folder.size() > 1 && folder.endsWith('/')) folder.chop(1);
        folder += "/duduzoz";
    } else {
        folder = "/tmp/duduzoz-" + QByteArray::number(uid);
    }
    if (mkdir(folder.constData(), 0700) != 0 && errno != EEXIST)
        return fail(ErrnoReason(folder, errno));
    // Whoever can write here could pose as the running copy or take its lock.
    struct stat st {};
    if (lstat(folder.constData(), &st) != 0) return fail(ErrnoReason(folder, errno));
    if (S_ISLNK(st.st_mode)) return fail(Reason(folder, "a symbolic link, not a folder"));
    if (!S_ISDIR(st.st_mode)) return fail(Reason(folder, "not a folder"));
    if (st.st_uid != uid) return fail(Reason(folder, "owned by another user"));
    if (st.st_mode & (S_IRWXG | S_IRWXO)) return fail(Reason(folder, "open to other users"));
    return QFile::decodeName(folder) + "/";
}

SingleInstance::SingleInstance() = default;

SingleInstance::~SingleInstance() {
    Release();
}

void SingleInstance::Release() {
    if (lockFd_ >= 0) ::close(lockFd_);  // closing the descriptor ends the flock
    lockFd_ = -1;
}

bool SingleInstance::Acquire(const QString& folder) {
    Release();
    const QByteArray path = Join(folder, "lock");
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    int r;
    do {
        r = flock(fd, LOCK_EX | LOCK_NB);
    } while (r != 0 && errno == EINTR);
    if (r != 0) {
        ::close(fd);
        return false;
    }
    lockFd_ = fd;
    return true;
}

bool SingleInstance::SendCommand(const QString& folder, unsigned id) {
    const int fd = Connect(Join(folder, "command"), false);
    if (fd < 0) return false;
    // A running copy that is stuck must not hold this one up for long.
    const bool sent = SendAll(fd, EncodeRequest({CommandRequest::Kind::Command, id, {}, false}),
                              QDeadlineTimer(2000));
    ::close(fd);
    return sent;
}

SingleInstance::HandOver SingleInstance::AcquireOrHandOver(const QString& folder,
                                                           const CommandRequest& request,
                                                           int waitMs) {
    const QDeadlineTimer deadline(waitMs);
    const QByteArray path = Join(folder, "command");
    const std::string line = EncodeRequest(request);
    for (;;) {
        if (Acquire(folder)) return HandOver::First;
        if (const std::optional<HandOver> result = Deliver(path, line, deadline)) return *result;
        if (deadline.hasExpired()) return HandOver::NotListening;
        std::this_thread::sleep_for(std::chrono::milliseconds(kRetryMs));
    }
}

struct CommandSocketServer::Client {
    int fd = -1;
    QSocketNotifier* notifier = nullptr;
    QTimer* timer = nullptr;
    QElapsedTimer age;
    CommandRequestReader reader;
    unsigned long long serial = 0;  // answers find their client by it
};

CommandSocketServer::CommandSocketServer(RequestHandler handler, QObject* parent)
    : QObject(parent), handler_(std::move(handler)) {}

CommandSocketServer::~CommandSocketServer() {
    Close();
}

bool CommandSocketServer::Listen(const QString& folder, QString* why) {
    Close();
    auto fail = [why](const QString& reason) {
        if (why) *why = reason;
        return false;
    };
    const QByteArray path = Join(folder, "command");
    sockaddr_un addr;
    if (!FillAddress(path, &addr)) return fail(Reason(path, "path too long"));

    struct stat st {};
    if (lstat(path.constData(), &st) == 0) {
        // Only a socket of ours left by an ended copy may be replaced.
        if (!S_ISSOCK(st.st_mode) || st.st_uid != getuid())
            return fail(Reason(path, "exists and is not this user's socket"));
        if (unlink(path.constData()) != 0) return fail(ErrnoReason(path, errno));
    } else if (errno != ENOENT) {
        return fail(ErrnoReason(path, errno));
    }

    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return fail(ErrnoReason(path, errno));
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        const int err = errno;
        ::close(fd);
        return fail(ErrnoReason(path, err));
    }
    if (chmod(path.constData(), 0600) != 0 || ::listen(fd, SOMAXCONN) != 0 ||
        lstat(path.constData(), &st) != 0) {
        const int err = errno;
        ::close(fd);
        unlink(path.constData());
        return fail(ErrnoReason(path, err));
    }
    socketDev_ = st.st_dev;
    socketIno_ = st.st_ino;
    listenFd_ = fd;
    path_ = QFile::decodeName(path);
    notifier_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { OnAccept(); });
    return true;
}

void CommandSocketServer::Close() {
    while (!clients_.empty()) DropClient(clients_.back().get());
    pending_.clear();
    if (notifier_) {
        notifier_->setEnabled(false);
        notifier_.reset();
    }
    if (listenFd_ >= 0) {
        ::close(listenFd_);
        listenFd_ = -1;
        // Remove the socket file only if it is still the one we made.
        const QByteArray path = QFile::encodeName(path_);
        struct stat st {};
        if (lstat(path.constData(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_dev == socketDev_ &&
            st.st_ino == socketIno_)
            unlink(path.constData());
    }
    path_.clear();
}

void CommandSocketServer::OnAccept() {
    for (int i = 0; i < kMaxAcceptsPerWake && listenFd_ >= 0; ++i) {
        const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) return;
            // Out of descriptors: a client held makes room. Without one, the connection
            // stays pending and the level-triggered notifier would spin; look again in
            // a while.
            if (!clients_.empty()) {
                MakeRoom();
                continue;
            }
            if (notifier_) {
                notifier_->setEnabled(false);
                QTimer::singleShot(500, this, [this] {
                    if (notifier_) notifier_->setEnabled(true);
                });
            }
            return;
        }
        if (!PeerIsUs(fd)) {
            ::close(fd);
            continue;
        }
        auto client = std::make_unique<Client>();
        Client* c = client.get();
        c->fd = fd;
        c->serial = ++nextClient_;
        c->notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        connect(c->notifier, &QSocketNotifier::activated, this, [this, c] { OnClientReadable(c); });
        // A client that says nothing, or keeps trickling, is let go after a while.
        c->timer = new QTimer(this);
        c->timer->setSingleShot(true);
        connect(c->timer, &QTimer::timeout, this, [this, c] { DropClient(c); });
        c->age.start();
        c->timer->start(kClientIdleMs);
        clients_.push_back(std::move(client));
        // A second copy has written and closed before we get here: reading at once keeps
        // the commands of successive connections in the order they were sent.
        OnClientReadable(c);
        // The newest client always stays: the socket is the user's own way to the program.
        while (clients_.size() > 1 && !WithinBudget()) MakeRoom();
    }
}

bool CommandSocketServer::WithinBudget() const {
    const int limit = DescriptorBudget::Limit();
    return static_cast<int>(clients_.size()) <= DescriptorBudget::PerKind(limit) &&
           DescriptorBudget::LeavesEnough(limit, DescriptorBudget::InUse(), 0);
}

void CommandSocketServer::MakeRoom() {
    if (clients_.empty()) return;
    // What the oldest client has sent counts before it goes.
    Client* oldest = clients_.front().get();
    if (OnClientReadable(oldest)) DropClient(oldest);
}

bool CommandSocketServer::OnClientReadable(Client* client) {
    char buf[8192];
    // A client whose request waits for its answer is read no further.
    while (!client->reader.Finished()) {
        const ssize_t n = ::recv(client->fd, buf, sizeof buf, MSG_DONTWAIT);
        if (n > 0) {
            const qint64 lifeLeft = kClientLifetimeMs - client->age.elapsed();
            if (lifeLeft <= 0) {
                DropClient(client);
                return false;
            }
            std::vector<CommandRequest> requests;
            const bool keep =
                client->reader.Take(std::string_view(buf, static_cast<std::size_t>(n)), &requests);
            Queue(requests, client->serial);
            if (!keep) {
                DropClient(client);
                return false;
            }
            client->timer->start(static_cast<int>(std::min<qint64>(kClientIdleMs, lifeLeft)));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
        DropClient(client);  // closed (an unfinished last line is dropped) or failed
        return false;
    }
    // Until the answer, or for as long as the caller waits for one.
    client->notifier->setEnabled(false);
    client->timer->start(kHandOverMs);
    return true;
}

void CommandSocketServer::DropClient(Client* client) {
    auto it =
        std::find_if(clients_.begin(), clients_.end(),
                     [client](const std::unique_ptr<Client>& c) { return c.get() == client; });
    if (it == clients_.end()) return;
    // Either object may be the one whose signal brought us here.
    client->notifier->setEnabled(false);
    client->notifier->deleteLater();
    client->timer->stop();
    client->timer->deleteLater();
    ::close(client->fd);
    clients_.erase(it);
}

void CommandSocketServer::Queue(std::vector<CommandRequest>& requests, unsigned long long client) {
    if (requests.empty()) return;
    for (CommandRequest& request : requests) pending_.push_back({std::move(request), client});
    if (drainPosted_) return;
    drainPosted_ = true;
    // The handler runs from the event loop, never inside a notifier's signal, so it may
    // open dialogs or close this server.
    QMetaObject::invokeMethod(
        this, [this] { Drain(); }, Qt::QueuedConnection);
}

void CommandSocketServer::Drain() {
    drainPosted_ = false;
    QPointer<CommandSocketServer> self(this);
    while (self && !pending_.empty()) {
        const Pending next = std::move(pending_.front());
        pending_.pop_front();
        const Answer answer = next.request.answered ? AnswerFor(next.client) : Answer([](bool) {});
        if (next.request.kind == CommandRequest::Kind::Malformed) {
            answer(false);
            continue;
        }
        // A copy: the handler may end this server, and with it handler_.
        if (RequestHandler handler = handler_) handler(next.request, answer);
    }
}

CommandSocketServer::Answer CommandSocketServer::AnswerFor(unsigned long long client) {
    QPointer<CommandSocketServer> self(this);
    return [self, client](bool done) {
        if (self) self->Reply(client, done);
    };
}

void CommandSocketServer::Reply(unsigned long long serial, bool done) {
    auto it =
        std::find_if(clients_.begin(), clients_.end(),
                     [serial](const std::unique_ptr<Client>& c) { return c->serial == serial; });
    if (it == clients_.end() || !(*it)->reader.Finished()) return;
    // A few bytes into a connection that has carried nothing back: they fit at once.
    const std::string_view answer = done ? kAnswerDone : kAnswerRefused;
    (void)!::send((*it)->fd, answer.data(), answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    DropClient(it->get());
}
