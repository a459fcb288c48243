// SPDX-License-Identifier: GPL-3.0-or-later
// Sending a note to one recipient.
#include "net/NoteSender.h"

#include <cstring>

#include "net/NetHost.h"
#include "net/NetworkState.h"
#include "note/Note.h"
#include "note/NoteEdit.h"
#include "platform/Cp949.h"
#include "platform/MessageBox.h"
#include "res/CommandIds.h"
#include "settings/NoteSettings.h"

namespace {

constexpr UINT kIdsNotRunning = 57389;
constexpr UINT kIdsNoConnection = 57390;
constexpr UINT kIdsNoAnswer = 57391;
constexpr UINT kIdsSendFailed = 57392;
constexpr UINT kIdsSelf = 57393;
constexpr UINT kIdsNoNetwork = 57394;
constexpr UINT kIdsCannotConnect = 57395;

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

NoteSender::NoteSender(NetworkState& network) : network_(network) {}

void NoteSender::CloseSendSocket(CNote* note) {
    if (note) {
        SocketApi& api = network_.api;
        if (note->sendSocket != INVALID_SOCKET && api.Complete()) {
            api.WSAAsyncSelect(note->sendSocket, this, 0, 0);
            api.closesocket(note->sendSocket);
        }
        note->sendSocket = INVALID_SOCKET;
        if (auto* guard = static_cast<SocketGuard*>(note->sendSocketGuard.data())) {
            guard->Forget();
            guard->deleteLater();
        }
        note->sendSocketGuard = nullptr;
    }
    stream_.reset();
}

int NoteSender::ConnectToRecipient(CNote* note, const std::string& name, const std::string& address,
                                   const std::string& hostName) {
    if (!note || !network_.host || network_.host->NetworkReady() != 1) return 0;
    SocketApi& api = network_.api;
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
        note->recipientLabel = upper;
    } else {
        if (address == "127.0.0.1") {
            AfxMessageBox(kIdsSelf, MB_OK | MB_ICONSTOP);
            return 0;
        }
        note->recipientLabel = name;
        note->recipientAddress = address;
        target = api.inet_addr(note->recipientAddress.c_str());
        if (target == 0) {
            AfxMessageBox(kIdsNoNetwork, MB_OK | MB_ICONSTOP);
            return 0;
        }
    }
    const SOCKET s = api.socket(NET_AF_INET, NET_SOCK_STREAM, 0);
    note->sendSocket = s;
    if (s == INVALID_SOCKET) {
        AfxMessageBox(kIdsNoNetwork, MB_OK | MB_ICONSTOP);
        return 0;
    }
    sending_ = note;
    SOCKADDR_IN peer;
    peer.sin_family = NET_AF_INET;
    peer.sin_port = api.htons(api.port);
    peer.sin_addr = target;
    if (api.WSAAsyncSelect(s, this, WM_SOCKET_EVENT, FD_CONNECT) != 0) {
        api.closesocket(s);
        note->sendSocket = INVALID_SOCKET;
        return 0;
    }
    if (api.connect(s, &peer, 16) != 0 && api.WSAGetLastError() != WSAEWOULDBLOCK) {
        // The note may end while the message is open; its connection is closed either way.
        const QPointer<CNote> self(note);
        Stop(kIdsCannotConnect, note->recipientLabel);
        api.WSAAsyncSelect(s, this, 0, 0);
        api.closesocket(s);
        if (self) note->sendSocket = INVALID_SOCKET;
        return 0;
    }
    note->sendSocketGuard = new SocketGuard(note, &api, s);
    return 1;
}

void NoteSender::OnSocketEvent(SOCKET socket, long event, int error) {
    if (!network_.host || network_.host->NetworkReady() != 1) return;
    CNote* note = sending_;
    if (!note || socket != note->sendSocket || note->sendSocket == INVALID_SOCKET) return;
    SocketApi& api = network_.api;

    // A message runs a loop of its own, in which the note may end: afterwards it is looked
    // at only through sending_.
    if (error != 0) {
        Stop(error == WSAECONNREFUSED ? kIdsNotRunning : kIdsNoConnection, note->recipientLabel);
        CloseSendSocket(sending_);
        outcome = -1;
        return;
    }
    if (event == FD_CONNECT) {
        api.WSAAsyncSelect(socket, this, WM_SOCKET_EVENT, FD_WRITE | FD_CLOSE);
        stream_.emplace(CopyText(note->edit), network_.host->Settings().userName);
        failed_ = false;
        written_ = false;
        return;
    }
    if (event == FD_CLOSE) {
        // A peer that closes before the whole stream went out did not get the note.
        if (!written_ && !failed_) {
            failed_ = true;
            Stop(kIdsSendFailed, note->recipientLabel);
        }
        CloseSendSocket(sending_);
        outcome = failed_ ? -1 : 0;
        return;
    }
    if (event == FD_WRITE) {
        // The whole stream goes out in one run; later write notices find it done.
        if (failed_ || written_ || !stream_) return;
        const wire::Sender::Result result = stream_->Run([&api, socket](const char* bytes, int n) {
            const int sent = api.send(socket, bytes, n, 0);
            if (sent >= 0) return sent;
            return api.WSAGetLastError() == WSAEWOULDBLOCK ? wire::Sender::kWouldBlock : -1;
        });
        written_ = true;
        failed_ = result != wire::Sender::Result::Sent;
        PostSocketEvent(this, WM_SOCKET_EVENT, socket, FD_CLOSE);
        if (failed_)
            Stop(result == wire::Sender::Result::NoAnswer ? kIdsNoAnswer : kIdsSendFailed,
                 note->recipientLabel);
    }
}
