// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <memory>

#include "net/Receiver.h"
#include "platform/SocketApi.h"

// The main frame's network end point: the socket table, the listener and, while it
// listens, the receiver gathering the notes that peers deliver.
struct NetworkState {
    // Where a main frame listens unless told otherwise: port 2999 on every local address.
    // Test programs move it to a free loopback port, so that they can run side by side.
    static inline std::uint16_t defaultPort = kNotePort;
    static inline std::uint32_t defaultHost = 0;

    // A reception with no byte for idleLimitMs ends as a failed read.
    explicit NetworkState(std::uint16_t port = defaultPort, int idleLimitMs = 30000)
        : api(port), listenHost(defaultHost) {
        limits.idleMs = idleLimitMs;
    }

    SocketApi api;
    // The listener's address (host order): any local address; tests use loopback.
    std::uint32_t listenHost;
    bool registered = false;  // WSAStartup succeeded
    SOCKET listenSocket = INVALID_SOCKET;
    SOCKADDR_IN listenAddress;

    ReceptionLimits limits;
    std::unique_ptr<NoteReceiver> receiver;

    // For tests: the next buffer cannot be obtained.
    bool failNextBuffer = false;
};

// Connections the kernel keeps waiting for the listener (it caps the number itself).
inline constexpr int kListenBacklog = 4096;
