// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "net/NoteSender.h"
#include "net/Receiver.h"
#include "platform/Dispatch.h"
#include "platform/RegularFile.h"
#include "platform/SocketApi.h"

class CNote;
class FolderLock;
class NetHost;

// The program's network end point: the socket table, the listener and, while it listens,
// the receiver gathering the notes that peers deliver; the sender of the one note under
// way; and the address lookup that names senders, from the address file.
class NetworkState : public CCmdTarget {
public:
    // Where a main frame listens unless told otherwise: port 2999 on every local address.
    // Test programs move it to a free loopback port, so that they can run side by side.
    static inline std::uint16_t defaultPort = kNotePort;
    static inline std::uint32_t defaultHost = 0;

    // A reception with no byte for idleLimitMs ends as a failed read. A test may set the
    // port and the limits before the main frame starts the network.
    explicit NetworkState(std::uint16_t port = defaultPort, int idleLimitMs = 30000);
    ~NetworkState() override;

    // The program the network works for; the main frame sets itself before it starts the
    // network.
    NetHost* host = nullptr;

    // Start-up: the socket table, then the listener, then the address lookup; 1 when the
    // network runs, else 0.
    int Start();
    // 1 when the socket table is complete.
    int LoadSocketApi();
    // The listener on the table's port: 1, or 0 after releasing what it opened.
    int StartListener();
    // The network's part of the shutdown.
    void StopNetwork();

    // Address-book name -> numeric address, from the address file.
    void ReloadAddressLookup();
    // The same, when the address file is not the one last loaded (another program wrote it).
    void TakeInAddressFileChange();
    int FindNameByAddress(const std::string& addressText, std::string* outName) const;

    // Command 32796 and Ctrl+S: the send dialog for note; nothing while the network is not
    // ready.
    void OnNetworkSend(CNote* note);

    // Events of the listener (1025) and of the connections being received (1026).
    void OnSocketEvent(int socket, long event, int error) override;

    SocketApi api;
    // The listener's address (host order): any local address; tests use loopback.
    std::uint32_t listenHost;
    bool registered = false;  // WSAStartup succeeded
    SOCKET listenSocket = INVALID_SOCKET;
    SOCKADDR_IN listenAddress;

    ReceptionLimits limits;
    std::unique_ptr<NoteReceiver> receiver;
    NoteSender sender{*this};

    std::map<std::string, std::string> addressLookup;
    QString addressFilePath;
    // Held while the address file is read and replaced; null: none.
    FolderLock* folderLock = nullptr;

    // For tests: the next buffer cannot be obtained.
    bool failNextBuffer = false;

private:
    FileStamp addressFileStamp_;  // of the address file as last loaded
};

// Connections the kernel keeps waiting for the listener (it caps the number itself).
inline constexpr int kListenBacklog = 4096;
