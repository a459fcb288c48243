// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

#include "platform/Messages.h"

class CCmdTarget;

// The socket operations the network subsystem is written against, numbered and shaped as
// the asynchronous-select socket service it was designed on, over POSIX non-blocking
// sockets. Readiness is turned into accept, read, write, connect and close events by
// QSocketNotifier and delivered to the chosen target as its numbered message, with the
// socket as wParam and (event | error << 16) as lParam, in the order they occur. Events
// still queued for a connection that has been closed (or whose events were dropped) are
// never delivered, even when the socket number has been reused meanwhile.

using SOCKET = int;
inline constexpr SOCKET INVALID_SOCKET = -1;
inline constexpr int SOCKET_ERROR = -1;

inline constexpr int NET_AF_INET = 2;
inline constexpr int NET_SOCK_STREAM = 1;

// Event codes.
inline constexpr long FD_READ = 1;
inline constexpr long FD_WRITE = 2;
inline constexpr long FD_ACCEPT = 8;
inline constexpr long FD_CONNECT = 16;
inline constexpr long FD_CLOSE = 32;

// Error numbers the program tests.
inline constexpr int WSAEINTR = 10004;
inline constexpr int WSAEBADF = 10009;
inline constexpr int WSAEACCES = 10013;
inline constexpr int WSAEFAULT = 10014;
inline constexpr int WSAEINVAL = 10022;
inline constexpr int WSAEMFILE = 10024;
inline constexpr int WSAEWOULDBLOCK = 10035;
inline constexpr int WSAEINPROGRESS = 10036;
inline constexpr int WSAEALREADY = 10037;
inline constexpr int WSAENOTSOCK = 10038;
inline constexpr int WSAEMSGSIZE = 10040;
inline constexpr int WSAEAFNOSUPPORT = 10047;
inline constexpr int WSAEADDRINUSE = 10048;
inline constexpr int WSAEADDRNOTAVAIL = 10049;
inline constexpr int WSAENETDOWN = 10050;
inline constexpr int WSAENETUNREACH = 10051;
inline constexpr int WSAECONNABORTED = 10053;
inline constexpr int WSAECONNRESET = 10054;
inline constexpr int WSAENOBUFS = 10055;
inline constexpr int WSAEISCONN = 10056;
inline constexpr int WSAENOTCONN = 10057;
inline constexpr int WSAESHUTDOWN = 10058;
inline constexpr int WSAETIMEDOUT = 10060;
inline constexpr int WSAECONNREFUSED = 10061;
inline constexpr int WSAEHOSTDOWN = 10064;
inline constexpr int WSAEHOSTUNREACH = 10065;
inline constexpr int WSANOTINITIALISED = 10093;
inline constexpr int WSAHOST_NOT_FOUND = 11001;
inline constexpr int WSANO_DATA = 11004;

// The 16-byte IPv4 socket address: family, port and address in network byte order.
struct SOCKADDR_IN {
    std::uint16_t sin_family = 0;
    std::uint16_t sin_port = 0;
    std::uint32_t sin_addr = 0;
    char sin_zero[8] = {};
};
static_assert(sizeof(SOCKADDR_IN) == 16);

struct WSADATA {
    std::uint16_t wVersion = 0;
    std::uint16_t wHighVersion = 0;
    char szDescription[257] = {};
};

// A host lookup result: the official name and the IPv4 addresses (network byte order),
// the list ended by a null pointer. Valid until the next lookup.
struct HOSTENT {
    char* h_name = nullptr;
    char** h_aliases = nullptr;
    short h_addrtype = 0;
    short h_length = 0;
    char** h_addr_list = nullptr;
};

inline constexpr std::uint16_t kNotePort = 2999;
// How long an unanswered connection attempt waits before it fails as timed out.
inline constexpr int kConnectTimeoutMs = 20000;

// The table of the twenty operations. `library` is non-null once the table was filled;
// `port` is where notes are listened for and sent to.
struct SocketApi {
    explicit SocketApi(std::uint16_t notePort = kNotePort) : port(notePort) {}

    std::uint16_t port;
    int connectTimeoutMs = kConnectTimeoutMs;
    void* library = nullptr;
    int (*WSAStartup)(std::uint16_t version, WSADATA* data) = nullptr;
    SOCKET (*socket)(int af, int type, int protocol) = nullptr;
    std::uint16_t (*htons)(std::uint16_t v) = nullptr;
    std::uint32_t (*htonl)(std::uint32_t v) = nullptr;
    int (*bind)(SOCKET s, const SOCKADDR_IN* address, int length) = nullptr;
    int (*listen)(SOCKET s, int backlog) = nullptr;
    int (*WSAAsyncSelect)(SOCKET s, CCmdTarget* target, UINT message, long events) = nullptr;
    int (*closesocket)(SOCKET s) = nullptr;
    int (*WSACleanup)() = nullptr;
    char* (*inet_ntoa)(std::uint32_t address) = nullptr;
    int (*WSAGetLastError)() = nullptr;
    int (*recv)(SOCKET s, char* buffer, int length, int flags) = nullptr;
    SOCKET (*accept)(SOCKET s, SOCKADDR_IN* address, int* length) = nullptr;
    int (*send)(SOCKET s, const char* buffer, int length, int flags) = nullptr;
    HOSTENT* (*gethostbyname)(const char* name) = nullptr;
    HOSTENT* (*gethostbyaddr)(const char* address, int length, int type) = nullptr;
    std::uint32_t (*inet_addr)(const char* text) = nullptr;
    int (*connect)(SOCKET s, const SOCKADDR_IN* address, int length) = nullptr;
    int (*gethostname)(char* name, int length) = nullptr;
    int (*WSACancelAsyncRequest)(int handle) = nullptr;

    // True when all twenty entry points are there.
    bool Complete() const;
};

// Fills the table with this platform's operations; returns the library marker
// (non-null) as the loaded library handle.
void* LoadSocketLibrary(SocketApi* api);
// Forgets the table's entry points.
void FreeSocketLibrary(SocketApi* api);

// Drops every event still queued for s (those of a connection that has finished); events
// that happen afterwards are delivered as usual.
void DropPendingSocketEvents(SOCKET s);
// Queues an event for s as the platform would deliver it (message to target); dropped
// like the platform's own when the connection closes first.
void PostSocketEvent(CCmdTarget* target, UINT message, SOCKET s, long event, int error = 0);
// Sockets that are open through this layer (for tests: nothing is left half open).
int OpenSocketCount();
