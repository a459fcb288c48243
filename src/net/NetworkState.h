#pragma once

#include <QTimer>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "net/SocketApi.h"
#include "net/WireStream.h"

// The main frame's network end point: the socket table, the listener, the one connection
// being received with its buffer, and the notices waiting their turn.
struct NetworkState {
    // Where a main frame listens unless told otherwise: port 2999 on every local address.
    // Test programs move it to a free loopback port, so that they can run side by side.
    static inline std::uint16_t defaultPort = kNotePort;
    static inline std::uint32_t defaultHost = 0;

    // A reception with no byte for idleLimitMs ends as a failed read.
    explicit NetworkState(std::uint16_t port = defaultPort, int idleLimitMs = 30000)
        : api(port), listenHost(defaultHost), idleLimitMs(idleLimitMs) {
        idleTimer.setSingleShot(true);
    }

    SocketApi api;
    // The listener's address (host order): any local address; tests use loopback.
    std::uint32_t listenHost;
    bool registered = false;  // WSAStartup succeeded
    SOCKET listenSocket = INVALID_SOCKET;
    SOCKET recvSocket = INVALID_SOCKET;
    SOCKADDR_IN listenAddress;

    // The receive buffer; null while no connection is open.
    std::unique_ptr<wire::Receiver> recvBuffer;
    std::uint32_t peerAddress = 0;
    std::string senderName;
    bool discardReception = false;

    int idleLimitMs;
    QTimer idleTimer;

    // Notices (and the receiver's messages) open nested at most this deep; later ones
    // wait until one has closed.
    static constexpr int kMaxNoticeDepth = 8;
    int noticeDepth = 0;
    std::deque<std::function<void()>> waitingNotices;

    // For tests: the next buffer cannot be obtained.
    bool failNextBuffer = false;
};

// An event of our own on the connection being received: no byte came for the idle limit.
inline constexpr long kReceptionIdleEvent = 0x4000;
