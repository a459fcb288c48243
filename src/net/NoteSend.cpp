// SPDX-License-Identifier: GPL-3.0-or-later
#include "net/NoteSend.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <optional>

#include "app/MainFrame.h"
#include "net/NetDialogs.h"
#include "net/NetworkState.h"
#include "net/OwnAddress.h"
#include "net/WireStream.h"
#include "note/Note.h"
#include "note/NoteEdit.h"
#include "platform/Cp949.h"
#include "platform/MessageBox.h"
#include "res/CommandIds.h"

namespace {

constexpr UINT kIdsNotRunning = 57389;
constexpr UINT kIdsNoConnection = 57390;
constexpr UINT kIdsNoAnswer = 57391;
constexpr UINT kIdsSendFailed = 57392;
constexpr UINT kIdsSelf = 57393;
constexpr UINT kIdsNoNetwork = 57394;
constexpr UINT kIdsCannotConnect = 57395;

// The process-wide transfer.
struct Transfer {
    std::optional<wire::Sender> sender;  // holds the copy of the note's text
    bool failed = false;
    bool written = false;
    int outcome = 0;
};

Transfer& Current() {
    static Transfer transfer;
    return transfer;
}

// Closes a note's outgoing connection when the note goes first.
class SocketGuard : public QObject {
public:
    SocketGuard(QObject* parent, SocketApi* api, SOCKET s) : QObject(parent), api_(api), s_(s) {}
    ~SocketGuard() override {
        if (s_ != INVALID_SOCKET && api_->Complete()) api_->closesocket(s_);
    }
    void Forget() { s_ = INVALID_SOCKET; }

private:
    SocketApi* api_;
    SOCKET s_;
};

void Stop(UINT id, const std::string& label) {
    AfxMessageBox(id, MB_OK | MB_ICONSTOP, FromCp949(label));
}

}  // namespace

int& SendOutcome() {
    return Current().outcome;
}

void CNote::OnNetworkSend() {
    if (!mainFrame || mainFrame->networkReady != 1 || !mainFrame->network) return;
    CSendDlg dialog(this);
    // What a colleague would type to reach this computer, not the host name's entry in
    // /etc/hosts (a loopback address on many systems).
    dialog.ownAddress = QString::fromStdString(OwnAddress());
    dialog.DoModal();
}

void CNote::CloseSendSocket() {
    if (sendSocket != INVALID_SOCKET && mainFrame && mainFrame->network) {
        SocketApi& api = mainFrame->network->api;
        if (api.Complete()) {
            api.WSAAsyncSelect(sendSocket, this, 0, 0);
            api.closesocket(sendSocket);
        }
    }
    sendSocket = INVALID_SOCKET;
    if (auto* guard = static_cast<SocketGuard*>(sendSocketGuard.data())) {
        guard->Forget();
        guard->deleteLater();
    }
    sendSocketGuard = nullptr;
    Current().sender.reset();
}

int CNote::ConnectToRecipient(const std::string& name, const std::string& address,
                              const std::string& hostName) {
    if (!mainFrame || mainFrame->networkReady != 1 || !mainFrame->network) return 0;
    SocketApi& api = mainFrame->network->api;
    std::string upper = hostName;
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    std::uint32_t target = 0;
    if (!upper.empty()) {
        if (HOSTENT* host = api.gethostbyname(upper.c_str())) {
            if (host->h_addr_list && host->h_addr_list[0])
                std::memcpy(&target, host->h_addr_list[0], 4);
        }
    }
    if (target != 0) {
        recipientLabel = upper;
    } else {
        if (address == "127.0.0.1") {
            AfxMessageBox(kIdsSelf, MB_OK | MB_ICONSTOP);
            return 0;
        }
        recipientLabel = name;
        recipientAddress = address;
        target = api.inet_addr(recipientAddress.c_str());
        if (target == 0) {
            AfxMessageBox(kIdsNoNetwork, MB_OK | MB_ICONSTOP);
            return 0;
        }
    }
    sendSocket = api.socket(NET_AF_INET, NET_SOCK_STREAM, 0);
    if (sendSocket == INVALID_SOCKET) {
        AfxMessageBox(kIdsNoNetwork, MB_OK | MB_ICONSTOP);
        return 0;
    }
    SOCKADDR_IN peer;
    peer.sin_family = NET_AF_INET;
    peer.sin_port = api.htons(api.port);
    peer.sin_addr = target;
    if (api.WSAAsyncSelect(sendSocket, this, WM_SOCKET_EVENT, FD_CONNECT) != 0) {
        api.closesocket(sendSocket);
        sendSocket = INVALID_SOCKET;
        return 0;
    }
    if (api.connect(sendSocket, &peer, 16) != 0 && api.WSAGetLastError() != WSAEWOULDBLOCK) {
        Stop(kIdsCannotConnect, recipientLabel);
        api.WSAAsyncSelect(sendSocket, this, 0, 0);
        api.closesocket(sendSocket);
        sendSocket = INVALID_SOCKET;
        return 0;
    }
    sendSocketGuard = new SocketGuard(this, &api, sendSocket);
    return 1;
}

void CNote::OnSendSocketEvent(SOCKET socket, long event, int error) {
    if (!mainFrame || mainFrame->networkReady != 1 || !mainFrame->network) return;
    if (socket != sendSocket || sendSocket == INVALID_SOCKET) return;
    SocketApi& api = mainFrame->network->api;
    Transfer& t = Current();

    if (error != 0) {
        Stop(error == WSAECONNREFUSED ? kIdsNotRunning : kIdsNoConnection, recipientLabel);
        CloseSendSocket();
        t.outcome = -1;
        return;
    }
    if (event == FD_CONNECT) {
        api.WSAAsyncSelect(sendSocket, this, WM_SOCKET_EVENT, FD_WRITE | FD_CLOSE);
        t.sender.emplace(CopyText(edit), mainFrame->settings.userName);
        t.failed = false;
        t.written = false;
        return;
    }
    if (event == FD_CLOSE) {
        // A peer that closes before the whole stream went out did not get the note.
        if (!t.written && !t.failed) {
            t.failed = true;
            Stop(kIdsSendFailed, recipientLabel);
        }
        CloseSendSocket();
        t.outcome = t.failed ? -1 : 0;
        return;
    }
    if (event == FD_WRITE) {
        // The whole stream goes out in one run; later write notices find it done.
        if (t.failed || t.written || !t.sender) return;
        const SOCKET s = sendSocket;
        const wire::Sender::Result result = t.sender->Run([&api, s](const char* bytes, int n) {
            const int sent = api.send(s, bytes, n, 0);
            if (sent >= 0) return sent;
            return api.WSAGetLastError() == WSAEWOULDBLOCK ? wire::Sender::kWouldBlock : -1;
        });
        t.written = true;
        t.failed = result != wire::Sender::Result::Sent;
        PostSocketEvent(this, WM_SOCKET_EVENT, s, FD_CLOSE);
        if (t.failed)
            Stop(result == wire::Sender::Result::NoAnswer ? kIdsNoAnswer : kIdsSendFailed,
                 recipientLabel);
        return;
    }
}
