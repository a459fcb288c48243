// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SocketApi.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QObject>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/Dispatch.h"

namespace {

// Implements message-driven TCP sockets over non-blocking POSIX descriptors. A table maps a
// descriptor to its Slot, and callbacks look the slot up again by number, so a socket closed in
// between is simply not found. Readiness travels from a QSocketNotifier through OnReadable or
// OnWritable to Deliver, which queues a message for the owner; the owner's next Recv, Accept or
// would-block Send turns the notifier back on through Update. Startup must come before Socket, and
// the Cleanup that brings the count to zero closes what is still open. Failures leave a per-thread
// number for GetLastError.
thread_local int g_lastError = 0;
int g_connectTimeoutMs = kConnectTimeoutMs;
int g_startups = 0;
// Starts at 1 and only grows, so an adopted socket never carries the default generation 0 and two
// connections never share one, even on the same descriptor.
std::uint64_t g_nextGeneration = 1;

int Translate(int error) {
    switch (error) {
        case 0:
            return 0;
        case EAGAIN:
#if EWOULDBLOCK != EAGAIN
        // Two case labels of equal value do not compile, so this one exists only where the
        // platform gives the two names different numbers.
        case EWOULDBLOCK:
#endif
        // A connect in progress is folded into would-block; Connect relies on this to tell a
        // pending attempt from a failed one.
        case EINPROGRESS:
            return WSAEWOULDBLOCK;
        case EINTR:
            return WSAEINTR;
        case EBADF:
        case ENOTSOCK:
            return WSAENOTSOCK;
        case EACCES:
        case EPERM:
            return WSAEACCES;
        case EFAULT:
            return WSAEFAULT;
        case EINVAL:
            return WSAEINVAL;
        case EMFILE:
        case ENFILE:
            return WSAEMFILE;
        case EALREADY:
            return WSAEALREADY;
        case EMSGSIZE:
            return WSAEMSGSIZE;
        case EAFNOSUPPORT:
            return WSAEAFNOSUPPORT;
        case EADDRINUSE:
            return WSAEADDRINUSE;
        case EADDRNOTAVAIL:
            return WSAEADDRNOTAVAIL;
        case ENETDOWN:
            return WSAENETDOWN;
        case ENETUNREACH:
            return WSAENETUNREACH;
        case ECONNABORTED:
            return WSAECONNABORTED;
        case ECONNRESET:
        case EPIPE:
            return WSAECONNRESET;
        case ENOBUFS:
        case ENOMEM:
            return WSAENOBUFS;
        case EISCONN:
            return WSAEISCONN;
        case ENOTCONN:
            return WSAENOTCONN;
        case ESHUTDOWN:
            return WSAESHUTDOWN;
        case ETIMEDOUT:
            return WSAETIMEDOUT;
        case ECONNREFUSED:
            return WSAECONNREFUSED;
        case EHOSTDOWN:
            return WSAEHOSTDOWN;
        case EHOSTUNREACH:
            return WSAEHOSTUNREACH;
        // An errno without a counterpart above becomes WSAEINVAL, so a failure is never reported
        // as 0.
        default:
            return WSAEINVAL;
    }
}

int Fail(int wsaError) {
    g_lastError = wsaError;
    return SOCKET_ERROR;
}
int FailErrno() {
    return Fail(Translate(errno));
}

// One socket of this layer: what its owner asked for and where the notifications stand.
struct Slot {
    std::uint64_t generation = 0;
    CCmdTarget* target = nullptr;
    // Goes null when the target's port object is destroyed, which lets Deliver notice a dead owner
    // before it touches the raw target pointer.
    QPointer<QObject> port;
    UINT message = 0;
    long events = 0;
    bool listening = false;
    bool connecting = false;
    bool connected = false;
    // Once set it stays set for the life of the slot and keeps the read notifier off: a stream at
    // its end is readable forever and would fire without pause.
    bool closeSeen = false;
    bool readBlocked = false;   // a read or accept notice waits for recv / accept
    bool writeBlocked = false;  // a write notice waits for a send that would block
    QSocketNotifier* readNotifier = nullptr;
    QSocketNotifier* writeNotifier = nullptr;
    QTimer* connectTimer = nullptr;
};

// References into an unordered_map survive inserts and rehashing, so a Slot pointer stays good
// while Accept adopts another socket; only erasing that entry in CloseSocket ends it.
std::unordered_map<SOCKET, Slot>& Slots() {
    static std::unordered_map<SOCKET, Slot> table;
    return table;
}

Slot* Find(SOCKET s) {
    auto it = Slots().find(s);
    return it == Slots().end() ? nullptr : &it->second;
}

// Target, message and generation are copied when the event is queued, so a later AsyncSelect does
// not redirect it. The queued call belongs to the port object, and Qt discards it if that object
// is destroyed first.
void Deliver(SOCKET s, long event, int error) {
    Slot* slot = Find(s);
    if (!slot || !slot->target || !slot->port) return;
    const std::uint64_t generation = slot->generation;
    CCmdTarget* target = slot->target;
    const UINT message = slot->message;
    const LPARAM lParam = WSAMAKESELECTREPLY(event, error);
    QMetaObject::invokeMethod(
        slot->port.data(),
        [s, generation, target, message, lParam] {
            // The descriptor alone cannot identify the connection. If socket 12 of generation 5 is
            // closed and 12 is handed out again as generation 6, an event queued under 5 stops
            // here.
            Slot* now = Find(s);
            if (!now || now->generation != generation) return;  // that connection is over
            SendMessage(target, message, static_cast<WPARAM>(s), lParam);
        },
        Qt::QueuedConnection);
}

void Update(SOCKET s);

void OnReadable(SOCKET s) {
    Slot* slot = Find(s);
    if (!slot) return;
    if (slot->listening) {
        // Turns the notifier off until Accept is called; the waiting connection keeps the listener
        // readable, so it would otherwise fire again at once.
        slot->readBlocked = true;
        if (slot->events & FD_ACCEPT) Deliver(s, FD_ACCEPT, 0);
        Update(s);
        return;
    }
    char byte;
    // Peeking one byte tells data from end of stream without consuming anything. Data still unread
    // is seen before the end, so FD_READ comes ahead of FD_CLOSE.
    const ssize_t r = ::recv(s, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    // A false alarm leaves the flags alone, so the notifier stays on and fires again when there is
    // something to report.
    if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
    if (r > 0) {
        slot->readBlocked = true;
        if (slot->events & FD_READ) Deliver(s, FD_READ, 0);
    } else {
        const int error = r == 0 ? 0 : Translate(errno);
        if (slot->events & FD_CLOSE) {
            slot->closeSeen = true;
            Deliver(s, FD_CLOSE, error);
        } else {
            // An owner that did not ask for FD_CLOSE learns of the end through FD_READ, and its
            // Recv then returns 0 or the error.
            slot->readBlocked = true;
            if (slot->events & FD_READ) Deliver(s, FD_READ, 0);
        }
    }
    Update(s);
}

void FinishConnect(SOCKET s, int error) {
    Slot* slot = Find(s);
    // The write notifier and the timer both end here. Whichever comes first clears connecting, so
    // the other finds nothing to do and the owner gets one FD_CONNECT for the attempt.
    if (!slot || !slot->connecting) return;
    slot->connecting = false;
    if (slot->connectTimer) slot->connectTimer->stop();
    slot->connected = error == 0;
    if (slot->events & FD_CONNECT) Deliver(s, FD_CONNECT, error);
    Update(s);
}

void OnWritable(SOCKET s) {
    Slot* slot = Find(s);
    if (!slot) return;
    if (slot->connecting) {
        int error = 0;
        socklen_t length = sizeof error;
        // Writability only says that the attempt has ended; SO_ERROR holds its outcome, 0 for
        // success, and reading it clears it.
        if (getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
        FinishConnect(s, Translate(error));
        return;
    }
    slot->writeBlocked = true;
    if (slot->events & FD_WRITE) Deliver(s, FD_WRITE, 0);
    Update(s);
}

// Level-triggered notifiers are on only while an event is asked for and not yet
// answered by the call that re-arms it, or they would spin.
void Update(SOCKET s) {
    Slot* slot = Find(s);
    if (!slot) return;
    // Both notifiers are made together on first use, so testing one of them is enough. Their
    // callbacks capture the number and not the Slot, which may be gone by then.
    if (!slot->readNotifier) {
        slot->readNotifier = new QSocketNotifier(s, QSocketNotifier::Read);
        QObject::connect(slot->readNotifier, &QSocketNotifier::activated, [s] { OnReadable(s); });
        slot->writeNotifier = new QSocketNotifier(s, QSocketNotifier::Write);
        QObject::connect(slot->writeNotifier, &QSocketNotifier::activated, [s] { OnWritable(s); });
    }
    // A listener watches for FD_ACCEPT alone. For a connection asking for FD_READ | FD_WRITE, 3 &
    // 33 gives 1, so the read notifier may run.
    const long readEvents = slot->listening ? FD_ACCEPT : (FD_READ | FD_CLOSE);
    slot->readNotifier->setEnabled((slot->events & readEvents) && !slot->readBlocked &&
                                   !slot->closeSeen && !slot->connecting);
    // During a connect the write notifier runs whatever events were asked for, because it is what
    // detects completion.
    const bool write = slot->connecting
                           ? true
                           : slot->connected && (slot->events & FD_WRITE) && !slot->writeBlocked;
    slot->writeNotifier->setEnabled(write);
}

SOCKET Adopt(int fd) {
    Slot& slot = Slots()[fd];
    // Resets whatever an earlier socket of this number left, so flags and events start clean under
    // a new generation.
    slot = Slot{};
    slot.generation = g_nextGeneration++;
    return fd;
}

void Release(Slot& slot) {
    for (QObject* object :
         {static_cast<QObject*>(slot.readNotifier), static_cast<QObject*>(slot.writeNotifier)}) {
        if (auto* n = static_cast<QSocketNotifier*>(object)) {
            // The notifiers must stop watching before CloseSocket closes the descriptor, whose
            // number the system may reuse at once. deleteLater keeps an object alive if its own
            // signal is still being handled.
            n->setEnabled(false);
            n->deleteLater();
        }
    }
    if (slot.connectTimer) {
        slot.connectTimer->stop();
        slot.connectTimer->deleteLater();
    }
    slot.readNotifier = nullptr;
    slot.writeNotifier = nullptr;
    slot.connectTimer = nullptr;
}

int Startup(std::uint16_t version, WSADATA* data) {
    // The low byte holds the major version: 0x0101 passes, 0x0100 is refused. The error is the
    // return value itself and does not reach GetLastError.
    if ((version & 0xFF) < 1) return WSAEINVAL;
    if (data) {
        data->wVersion = 0x0101;
        data->wHighVersion = 0x0101;
        std::strcpy(data->szDescription, "POSIX sockets");
    }
    ++g_startups;
    return 0;
}

int CloseSocket(SOCKET s) {
    auto it = Slots().find(s);
    if (it == Slots().end()) return Fail(WSAENOTSOCK);
    Release(it->second);
    Slots().erase(it);
    ::close(s);
    return 0;
}

int Cleanup() {
    if (g_startups == 0) return Fail(WSANOTINITIALISED);
    if (--g_startups == 0) {
        // The numbers are collected first because CloseSocket erases from the table, which would
        // invalidate a running iteration. After two Startups, the first Cleanup closes nothing and
        // the second closes everything.
        std::vector<SOCKET> open;
        for (auto& [s, slot] : Slots()) open.push_back(s);
        for (SOCKET s : open) CloseSocket(s);
    }
    return 0;
}

SOCKET Socket(int af, int type, int protocol) {
    // Fail returns SOCKET_ERROR, which has the same value as INVALID_SOCKET, so it serves as the
    // failed socket too.
    if (g_startups == 0) return Fail(WSANOTINITIALISED);
    if (af != NET_AF_INET) return Fail(WSAEAFNOSUPPORT);
    if (type != NET_SOCK_STREAM) return Fail(WSAEINVAL);
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, protocol);
    if (fd < 0) return FailErrno();
    return Adopt(fd);
}

std::uint16_t Htons(std::uint16_t v) {
    return htons(v);
}
std::uint32_t Htonl(std::uint32_t v) {
    return htonl(v);
}

sockaddr_in ToNative(const SOCKADDR_IN& a) {
    sockaddr_in native{};
    native.sin_family = AF_INET;
    // Port and address are already in network byte order and are copied unchanged; swapping them
    // here would reverse them.
    native.sin_port = a.sin_port;
    native.sin_addr.s_addr = a.sin_addr;
    return native;
}

int Bind(SOCKET s, const SOCKADDR_IN* address, int length) {
    if (!Find(s)) return Fail(WSAENOTSOCK);
    if (!address || length < 16) return Fail(WSAEFAULT);
    if (address->sin_family != NET_AF_INET) return Fail(WSAEAFNOSUPPORT);
    // A restart soon after a reception must not find the port held by TIME_WAIT.
    const int on = 1;
    setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    const sockaddr_in native = ToNative(*address);
    if (::bind(s, reinterpret_cast<const sockaddr*>(&native), sizeof native) != 0)
        return FailErrno();
    return 0;
}

int Listen(SOCKET s, int backlog) {
    Slot* slot = Find(s);
    if (!slot) return Fail(WSAENOTSOCK);
    if (::listen(s, backlog) != 0) return FailErrno();
    // Set only after listen succeeded; from then on Update and OnReadable treat readiness as a
    // waiting connection instead of data.
    slot->listening = true;
    Update(s);
    return 0;
}

// Replaces the earlier request as a whole. A null target clears the port and the events, which
// silences the socket without closing it.
int AsyncSelect(SOCKET s, CCmdTarget* target, UINT message, long events) {
    Slot* slot = Find(s);
    if (!slot) return Fail(WSAENOTSOCK);
    slot->target = target;
    slot->port = target ? target->MessagePort() : nullptr;
    slot->message = message;
    slot->events = target ? events : 0;
    // Asking again reports what is already pending, as the platform does.
    slot->readBlocked = false;
    slot->writeBlocked = false;
    Update(s);
    return 0;
}

char* InetNtoa(std::uint32_t address) {
    // Shared by all calls: the next one overwrites the text, so a caller that needs two addresses
    // must copy the first.
    static char text[INET_ADDRSTRLEN];
    in_addr a{};
    a.s_addr = address;
    if (!inet_ntop(AF_INET, &a, text, sizeof text)) text[0] = 0;
    return text;
}

int GetLastError() {
    return g_lastError;
}

int Recv(SOCKET s, char* buffer, int length, int flags) {
    Slot* slot = Find(s);
    if (!slot) return Fail(WSAENOTSOCK);
    if (length < 0) return Fail(WSAEINVAL);
    const ssize_t n = ::recv(s, buffer, static_cast<size_t>(length), flags | MSG_DONTWAIT);
    // Any attempt, even a failed one, answers the notice. If 100 bytes arrived and 40 were taken,
    // the notifier fires again and a new FD_READ announces the other 60.
    slot->readBlocked = false;
    if (n == 0) slot->closeSeen = true;
    Update(s);
    if (n < 0) return FailErrno();
    return static_cast<int>(n);
}

SOCKET Accept(SOCKET s, SOCKADDR_IN* address, int* length) {
    Slot* slot = Find(s);
    if (!slot) return Fail(WSAENOTSOCK);
    sockaddr_in native{};
    socklen_t size = sizeof native;
    const int fd =
        ::accept4(s, reinterpret_cast<sockaddr*>(&native), &size, SOCK_NONBLOCK | SOCK_CLOEXEC);
    // Saved at once, because the Qt calls inside Update may change errno.
    const int error = errno;
    slot->readBlocked = false;
    Update(s);
    if (fd < 0) return Fail(Translate(error));
    if (address) {
        *address = SOCKADDR_IN{};
        address->sin_family = NET_AF_INET;
        address->sin_port = native.sin_port;
        address->sin_addr = native.sin_addr.s_addr;
    }
    if (length) *length = 16;
    SOCKET accepted = Adopt(fd);
    // The new socket does not inherit the listener's target or events; it reports nothing until
    // AsyncSelect is called for it.
    Find(accepted)->connected = true;
    return accepted;
}

int Send(SOCKET s, const char* buffer, int length, int flags) {
    Slot* slot = Find(s);
    if (!slot) return Fail(WSAENOTSOCK);
    if (length < 0) return Fail(WSAEINVAL);
    // MSG_NOSIGNAL turns a write to a closed connection into EPIPE, reported as WSAECONNRESET,
    // where SIGPIPE would by default end the process.
    const ssize_t n =
        ::send(s, buffer, static_cast<size_t>(length), flags | MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0) {
        const int error = Translate(errno);
        if (error == WSAEWOULDBLOCK) {
            // Only a would-block re-arms FD_WRITE. If 5000 of 8000 bytes are taken, 5000 is
            // returned with no notice to follow; the caller sends on until a call fails with
            // WSAEWOULDBLOCK.
            slot->writeBlocked = false;
            Update(s);
        }
        return Fail(error);
    }
    return static_cast<int>(n);
}

// Owns what a HOSTENT points to. The entry refers to the other members, so it must be refilled
// after they change.
struct HostStorage {
    std::string name;
    std::vector<std::uint32_t> addresses;
    std::vector<char*> list;
    char* aliases[1] = {nullptr};
    HOSTENT entry;
};

HOSTENT* Fill(HostStorage& storage) {
    storage.list.clear();
    // Iterates by reference so that the pointers lead to the stored addresses and not to a loop
    // copy.
    for (std::uint32_t& a : storage.addresses) storage.list.push_back(reinterpret_cast<char*>(&a));
    storage.list.push_back(nullptr);
    storage.entry.h_name = storage.name.data();
    storage.entry.h_aliases = storage.aliases;
    storage.entry.h_addrtype = NET_AF_INET;
    storage.entry.h_length = 4;
    storage.entry.h_addr_list = storage.list.data();
    return &storage.entry;
}

HostStorage& Storage() {
    static HostStorage storage;
    return storage;
}

HOSTENT* GetHostByName(const char* name) {
    // The comma records the error, drops Fail's integer and yields the null pointer to return.
    if (!name) return Fail(WSAEFAULT), nullptr;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    // Naming one socket type keeps getaddrinfo from listing the same address once per type.
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_CANONNAME;
    addrinfo* result = nullptr;
    if (getaddrinfo(name, nullptr, &hints, &result) != 0 || !result) {
        g_lastError = WSAHOST_NOT_FOUND;
        return nullptr;
    }
    HostStorage& storage = Storage();
    // Name and addresses are copied before freeaddrinfo releases the list. From here on the result
    // of the previous lookup is no longer valid.
    storage.name = result->ai_canonname ? result->ai_canonname : name;
    storage.addresses.clear();
    for (addrinfo* a = result; a; a = a->ai_next) {
        if (a->ai_family != AF_INET) continue;
        const std::uint32_t address =
            reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr.s_addr;
        bool seen = false;
        // Keeps the first of equal addresses in resolver order: A, A, B is stored as A, B.
        for (std::uint32_t known : storage.addresses) seen = seen || known == address;
        if (!seen) storage.addresses.push_back(address);
    }
    freeaddrinfo(result);
    if (storage.addresses.empty()) {
        g_lastError = WSANO_DATA;
        return nullptr;
    }
    return Fill(storage);
}

HOSTENT* GetHostByAddr(const char* address, int length, int type) {
    if (!address || length != 4 || type != NET_AF_INET) {
        g_lastError = WSAEFAULT;
        return nullptr;
    }
    sockaddr_in native{};
    native.sin_family = AF_INET;
    // The caller's bytes need not be aligned for a 32-bit read, hence the copy.
    std::memcpy(&native.sin_addr.s_addr, address, 4);
    char host[NI_MAXHOST];
    // NI_NAMEREQD makes an address without a name fail; otherwise its numeric text would come back
    // as the host name.
    if (getnameinfo(reinterpret_cast<sockaddr*>(&native), sizeof native, host, sizeof host, nullptr,
                    0, NI_NAMEREQD) != 0) {
        g_lastError = WSAHOST_NOT_FOUND;
        return nullptr;
    }
    HostStorage& storage = Storage();
    storage.name = host;
    storage.addresses = {native.sin_addr.s_addr};
    return Fill(storage);
}

std::uint32_t InetAddr(const char* text) {
    if (!text) return INADDR_NONE;
    if (!*text) return 0;
    in_addr a{};
    // inet_aton also accepts shortened forms, so 127.1 gives 127.0.0.1. The result is in network
    // byte order.
    if (inet_aton(text, &a) == 0) return INADDR_NONE;
    return a.s_addr;
}

int Connect(SOCKET s, const SOCKADDR_IN* address, int length) {
    Slot* slot = Find(s);
    if (!slot) return Fail(WSAENOTSOCK);
    if (!address || length < 16) return Fail(WSAEFAULT);
    if (slot->connecting) return Fail(WSAEALREADY);
    if (slot->connected) return Fail(WSAEISCONN);
    const sockaddr_in native = ToNative(*address);
    if (::connect(s, reinterpret_cast<const sockaddr*>(&native), sizeof native) == 0) {
        slot->connected = true;
        // An immediate success is still announced by a queued event, so an owner waiting for
        // FD_CONNECT works the same either way.
        if (slot->events & FD_CONNECT) Deliver(s, FD_CONNECT, 0);
        Update(s);
        return 0;
    }
    const int error = Translate(errno);
    if (error != WSAEWOULDBLOCK) return Fail(error);
    slot->connecting = true;
    // Linux would let an unanswered attempt wait about two minutes.
    if (!slot->connectTimer) {
        slot->connectTimer = new QTimer;
        slot->connectTimer->setSingleShot(true);
        QObject::connect(slot->connectTimer, &QTimer::timeout,
                         [s] { FinishConnect(s, WSAETIMEDOUT); });
    }
    // The timer is kept for later attempts on this socket and restarted with the full time.
    // FinishConnect stops it when the attempt ends, Release when the socket closes.
    slot->connectTimer->start(g_connectTimeoutMs);
    Update(s);
    // The normal outcome of a started attempt is SOCKET_ERROR with WSAEWOULDBLOCK; the real result
    // follows as FD_CONNECT.
    return Fail(WSAEWOULDBLOCK);
}

int GetHostName(char* name, int length) {
    if (!name || length <= 0) return Fail(WSAEFAULT);
    if (::gethostname(name, static_cast<size_t>(length)) != 0) return FailErrno();
    // POSIX does not promise a terminator when the name is cut short, so the last byte is forced
    // to zero.
    name[length - 1] = 0;
    return 0;
}

// Host lookups here finish before they return, so there is never a request to cancel.
int CancelAsyncRequest(int) {
    return Fail(WSAEINVAL);
}

}  // namespace

// Inside the member function these names mean the table's pointers, not the system functions of
// the same name.
bool SocketApi::Complete() const {
    return library && WSAStartup && socket && htons && htonl && bind && listen && WSAAsyncSelect &&
           closesocket && WSACleanup && inet_ntoa && WSAGetLastError && recv && accept && send &&
           gethostbyname && gethostbyaddr && inet_addr && connect && gethostname &&
           WSACancelAsyncRequest;
}

void* LoadSocketLibrary(SocketApi* api) {
    static int marker;
    api->library = &marker;
    // The timeout is read only here, so it must be set before loading. It is shared: the latest
    // load decides for every connect started afterwards.
    g_connectTimeoutMs = api->connectTimeoutMs;
    api->WSAStartup = Startup;
    api->socket = Socket;
    api->htons = Htons;
    api->htonl = Htonl;
    api->bind = Bind;
    api->listen = Listen;
    api->WSAAsyncSelect = AsyncSelect;
    api->closesocket = CloseSocket;
    api->WSACleanup = Cleanup;
    api->inet_ntoa = InetNtoa;
    api->WSAGetLastError = GetLastError;
    api->recv = Recv;
    api->accept = Accept;
    api->send = Send;
    api->gethostbyname = GetHostByName;
    api->gethostbyaddr = GetHostByAddr;
    api->inet_addr = InetAddr;
    api->connect = Connect;
    api->gethostname = GetHostName;
    api->WSACancelAsyncRequest = CancelAsyncRequest;
    return api->library;
}

// Port and timeout survive, so the table can be loaded again with the same settings. Open sockets
// and the startup count are untouched; Cleanup deals with those.
void FreeSocketLibrary(SocketApi* api) {
    SocketApi empty(api->port);
    empty.connectTimeoutMs = api->connectTimeoutMs;
    *api = empty;
}

void DropPendingSocketEvents(SOCKET s) {
    // Queued events carry the old generation and fail the comparison when they run, while the
    // notifiers and the event request stay in place.
    if (Slot* slot = Find(s)) slot->generation = g_nextGeneration++;
}

// Uses the target and message given here and does not check the events the socket asked for, but
// obeys the same generation rule as Deliver.
void PostSocketEvent(CCmdTarget* target, UINT message, SOCKET s, long event, int error) {
    Slot* slot = Find(s);
    if (!slot || !target) return;
    const std::uint64_t generation = slot->generation;
    const LPARAM lParam = WSAMAKESELECTREPLY(event, error);
    QMetaObject::invokeMethod(
        target->MessagePort(),
        [s, generation, target, message, lParam] {
            Slot* now = Find(s);
            if (!now || now->generation != generation) return;
            SendMessage(target, message, static_cast<WPARAM>(s), lParam);
        },
        Qt::QueuedConnection);
}

int OpenSocketCount() {
    return static_cast<int>(Slots().size());
}
