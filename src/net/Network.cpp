// SPDX-License-Identifier: GPL-3.0-or-later
// The main frame's part of the network: the socket table, the listener and the address
// lookup that names senders.

#include <QString>

#include "app/MainFrame.h"
#include "net/AddressBook.h"
#include "net/NetworkState.h"
#include "platform/Profile.h"
#include "res/CommandIds.h"

namespace {

// "[duduzoz] Receive=0" in the profile keeps the program from listening at all.
bool ReceivingWanted() {
    const QString value =
        GetProfileString(QStringLiteral("duduzoz"), QStringLiteral("Receive"), QString(), 16)
            .trimmed()
            .toLower();
    return !(value == "0" || value == "no" || value == "off" || value == "false");
}

}  // namespace

int CMainFrame::LoadSocketApi() {
    if (!network) network = std::make_unique<NetworkState>();
    if (!LoadSocketLibrary(&network->api)) return 0;
    if (!network->api.Complete()) {
        FreeSocketLibrary(&network->api);
        return 0;
    }
    return 1;
}

int CMainFrame::StartListener() {
    NetworkState& n = *network;
    SocketApi& api = n.api;
    auto giveUp = [&] {
        if (n.listenSocket != INVALID_SOCKET) api.closesocket(n.listenSocket);
        n.listenSocket = INVALID_SOCKET;
        if (n.registered) api.WSACleanup();
        n.registered = false;
        FreeSocketLibrary(&api);
        return 0;
    };
    // Switched off, the program runs as when the port is taken.
    if (!ReceivingWanted()) return giveUp();
    WSADATA data;
    if (api.WSAStartup(0x0101, &data) != 0) return giveUp();
    n.registered = true;
    n.listenSocket = api.socket(NET_AF_INET, NET_SOCK_STREAM, 0);
    if (n.listenSocket == INVALID_SOCKET) return giveUp();
    n.listenAddress = SOCKADDR_IN{};
    n.listenAddress.sin_family = NET_AF_INET;
    n.listenAddress.sin_port = api.htons(api.port);
    n.listenAddress.sin_addr = api.htonl(n.listenHost);
    if (api.bind(n.listenSocket, &n.listenAddress, 16) != 0) return giveUp();
    // A burst of senders waits in the kernel's queue rather than being refused.
    if (api.listen(n.listenSocket, kListenBacklog) != 0) return giveUp();
    if (api.WSAAsyncSelect(n.listenSocket, this, WM_SOCKET_EVENT, FD_ACCEPT) != 0) return giveUp();
    n.receiver = std::make_unique<NoteReceiver>(*this, n);
    return 1;
}

void CMainFrame::StopNetwork() {
    if (!network) return;
    NetworkState& n = *network;
    SocketApi& api = n.api;
    // Receptions still going on end without a note.
    n.receiver.reset();
    if (!api.Complete()) return;
    if (n.listenSocket != INVALID_SOCKET) {
        api.closesocket(n.listenSocket);
        n.listenSocket = INVALID_SOCKET;
    }
    if (n.registered) api.WSACleanup();
    n.registered = false;
    FreeSocketLibrary(&api);
}

void CMainFrame::OnSocketEvent(int socket, long event, int error) {
    if (networkReady != 1 || !network || !network->receiver) return;
    network->receiver->OnSocketEvent(socket, event, error);
}

void CMainFrame::ReloadAddressLookup() {
    addressLookup.clear();
    CAddressBook book;
    book.Load(addressFilePath);
    for (const auto& entry : book.Entries()) addressLookup[entry->name] = entry->address;
}

int CMainFrame::FindNameByAddress(const std::string& addressText, std::string* outName) const {
    for (const auto& [name, address] : addressLookup) {
        if (address == addressText) {
            if (outName) *outName = name;
            return 1;
        }
    }
    return 0;
}
