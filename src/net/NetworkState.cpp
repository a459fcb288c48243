// SPDX-License-Identifier: GPL-3.0-or-later
// The network end point: the socket table, the listener, the address lookup that names
// senders, and the send dialog of a note.

#include "net/NetworkState.h"

#include <QString>

#include "net/AddressBook.h"
#include "net/NetDialogs.h"
#include "net/NetHost.h"
#include "net/OwnAddress.h"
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

NetworkState::NetworkState(std::uint16_t port, int idleLimitMs)
    : api(port), listenHost(defaultHost) {
    limits.idleMs = idleLimitMs;
}

NetworkState::~NetworkState() = default;

int NetworkState::Start() {
    int ready = LoadSocketApi();
    if (ready == 1) ready = StartListener();
    if (ready == 1) ReloadAddressLookup();
    return ready;
}

int NetworkState::LoadSocketApi() {
    if (!LoadSocketLibrary(&api)) return 0;
    if (!api.Complete()) {
        FreeSocketLibrary(&api);
        return 0;
    }
    return 1;
}

int NetworkState::StartListener() {
    auto giveUp = [&] {
        if (listenSocket != INVALID_SOCKET) api.closesocket(listenSocket);
        listenSocket = INVALID_SOCKET;
        if (registered) api.WSACleanup();
        registered = false;
        FreeSocketLibrary(&api);
        return 0;
    };
    // Switched off, the program runs as when the port is taken.
    if (!ReceivingWanted() || !host) return giveUp();
    WSADATA data;
    if (api.WSAStartup(0x0101, &data) != 0) return giveUp();
    registered = true;
    listenSocket = api.socket(NET_AF_INET, NET_SOCK_STREAM, 0);
    if (listenSocket == INVALID_SOCKET) return giveUp();
    listenAddress = SOCKADDR_IN{};
    listenAddress.sin_family = NET_AF_INET;
    listenAddress.sin_port = api.htons(api.port);
    listenAddress.sin_addr = api.htonl(listenHost);
    if (api.bind(listenSocket, &listenAddress, 16) != 0) return giveUp();
    // A burst of senders waits in the kernel's queue rather than being refused.
    if (api.listen(listenSocket, kListenBacklog) != 0) return giveUp();
    if (api.WSAAsyncSelect(listenSocket, this, WM_SOCKET_EVENT, FD_ACCEPT) != 0) return giveUp();
    receiver = std::make_unique<NoteReceiver>(*this, *host);
    return 1;
}

void NetworkState::StopNetwork() {
    // Receptions still going on end without a note.
    receiver.reset();
    if (!api.Complete()) return;
    if (listenSocket != INVALID_SOCKET) {
        api.closesocket(listenSocket);
        listenSocket = INVALID_SOCKET;
    }
    if (registered) api.WSACleanup();
    registered = false;
    FreeSocketLibrary(&api);
}

void NetworkState::OnSocketEvent(int socket, long event, int error) {
    if (!host || host->NetworkReady() != 1 || !receiver) return;
    receiver->OnSocketEvent(socket, event, error);
}

void NetworkState::ReloadAddressLookup() {
    // Taken first: a change while the file is read is loaded at the next look.
    addressFileStamp_ = StampOf(addressFilePath);
    addressLookup.clear();
    CAddressBook book;
    book.Load(addressFilePath);
    for (const auto& entry : book.Entries()) addressLookup[entry->name] = entry->address;
}

void NetworkState::TakeInAddressFileChange() {
    if (StampOf(addressFilePath) != addressFileStamp_) ReloadAddressLookup();
}

int NetworkState::FindNameByAddress(const std::string& addressText, std::string* outName) const {
    for (const auto& [name, address] : addressLookup) {
        if (address == addressText) {
            if (outName) *outName = name;
            return 1;
        }
    }
    return 0;
}

void NetworkState::OnNetworkSend(CNote* note) {
    if (!note || !host || host->NetworkReady() != 1) return;
    CSendDlg dialog(note, *this);
    // What a colleague would type to reach this computer, not the host name's entry in
    // /etc/hosts (a loopback address on many systems).
    dialog.ownAddress = QString::fromStdString(OwnAddress());
    dialog.DoModal();
}
