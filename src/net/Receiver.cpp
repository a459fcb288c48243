#include <cstring>

#include "app/MainFrame.h"
#include "net/AddressBook.h"
#include "net/NetDialogs.h"
#include "net/NetworkState.h"
#include "note/Note.h"
#include "note/NoteEdit.h"
#include "platform/Cp949.h"
#include "platform/MessageBox.h"
#include "platform/Window.h"
#include "res/CommandIds.h"
#include "res/Strings.h"

namespace {

constexpr UINT kIdsReceiveError = 57369;
constexpr UINT kIdsAcceptFailed = 57370;
constexpr UINT kIdsNoMemory = 57371;
constexpr UINT kIdsReceived = 57372;
constexpr UINT kIdsReadFailed = 57373;
constexpr UINT kIdsAlreadyRegistered = 57504;

std::string DottedAddress(NetworkState& n, std::uint32_t address) {
    const char* text = n.api.inet_ntoa(address);
    return text ? text : "";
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
    if (api.listen(n.listenSocket, 3) != 0) return giveUp();
    if (api.WSAAsyncSelect(n.listenSocket, this, WM_SOCKET_EVENT, FD_ACCEPT) != 0) return giveUp();
    QObject::connect(&n.idleTimer, &QTimer::timeout, MessagePort(), [this] {
        if (network && network->recvSocket != INVALID_SOCKET)
            PostSocketEvent(this, WM_SOCKET_READ, network->recvSocket, kReceptionIdleEvent);
    });
    return 1;
}

void CMainFrame::StopNetwork() {
    if (!network) return;
    NetworkState& n = *network;
    SocketApi& api = n.api;
    n.idleTimer.stop();
    n.waitingNotices.clear();
    if (!api.Complete()) return;
    if (n.listenSocket != INVALID_SOCKET) {
        api.closesocket(n.listenSocket);
        n.listenSocket = INVALID_SOCKET;
    }
    if (n.recvSocket != INVALID_SOCKET) {
        api.closesocket(n.recvSocket);
        n.recvSocket = INVALID_SOCKET;
    }
    n.recvBuffer.reset();
    if (n.registered) api.WSACleanup();
    n.registered = false;
    FreeSocketLibrary(&api);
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

void CMainFrame::ShowReceiverNotice(std::function<void()> show) {
    NetworkState& n = *network;
    if (n.noticeDepth >= NetworkState::kMaxNoticeDepth) {
        n.waitingNotices.push_back(std::move(show));
        return;
    }
    ++n.noticeDepth;
    show();
    // The frame may be ending while the notice was open.
    if (!network) return;
    --network->noticeDepth;
    if (!network->waitingNotices.empty()) {
        QMetaObject::invokeMethod(
            MessagePort(),
            [this] {
                if (!network || network->waitingNotices.empty() || !IsWindow()) return;
                if (network->noticeDepth >= NetworkState::kMaxNoticeDepth) return;
                std::function<void()> next = std::move(network->waitingNotices.front());
                network->waitingNotices.pop_front();
                ShowReceiverNotice(std::move(next));
            },
            Qt::QueuedConnection);
    }
}

void CMainFrame::ReceiverMessage(UINT stringId, UINT type, const QString& arg) {
    ShowReceiverNotice([stringId, type, arg] { AfxMessageBox(stringId, type, arg); });
}

void CMainFrame::FailReception() {
    NetworkState& n = *network;
    const QString peer = QString::fromStdString(DottedAddress(n, n.peerAddress));
    n.discardReception = true;
    CloseReception();
    n.discardReception = false;
    ReceiverMessage(kIdsReadFailed, MB_OK | MB_ICONSTOP, peer);
}

LRESULT CMainFrame::OnSocketEvent(UINT, WPARAM wParam, LPARAM lParam) {
    if (networkReady != 1 || !network) return 0;
    NetworkState& n = *network;
    SocketApi& api = n.api;
    const SOCKET s = static_cast<SOCKET>(wParam);
    const long event = WSAGETSELECTEVENT(lParam);
    const int error = WSAGETSELECTERROR(lParam);

    if (error != 0) {
        // Whatever failed, the listener goes on and nothing stays half open.
        if (s == n.recvSocket) {
            n.discardReception = true;
            CloseReception();
            n.discardReception = false;
        } else if (s == n.listenSocket && n.recvSocket == INVALID_SOCKET) {
            api.WSAAsyncSelect(n.listenSocket, this, WM_SOCKET_EVENT, FD_ACCEPT);
        }
        ReceiverMessage(kIdsReceiveError, MB_OK | MB_ICONSTOP);
        return 0;
    }

    if (event == FD_ACCEPT) {
        if (s != n.listenSocket) return 0;
        if (n.recvSocket != INVALID_SOCKET) {
            n.discardReception = true;
            CloseReception();
            n.discardReception = false;
        }
        SOCKADDR_IN peer;
        int length = 16;
        const SOCKET accepted = api.accept(s, &peer, &length);
        if (accepted == INVALID_SOCKET) {
            if (api.WSAGetLastError() == WSAEWOULDBLOCK) return 0;
            ReceiverMessage(kIdsAcceptFailed, MB_OK | MB_ICONSTOP);
            return 0;
        }
        n.recvSocket = accepted;
        api.WSAAsyncSelect(n.listenSocket, this, WM_SOCKET_EVENT, 0);
        n.peerAddress = peer.sin_addr;
        bool buffer = !n.failNextBuffer;
        n.failNextBuffer = false;
        if (buffer) {
            try {
                n.recvBuffer = std::make_unique<wire::Receiver>();
            } catch (const std::bad_alloc&) {
                buffer = false;
            }
        }
        if (!buffer || api.WSAAsyncSelect(n.recvSocket, this, WM_SOCKET_READ, FD_READ) != 0) {
            n.discardReception = true;
            CloseReception();
            n.discardReception = false;
            if (!buffer) ReceiverMessage(kIdsNoMemory, MB_OK | MB_ICONINFORMATION);
            return 0;
        }
        n.idleTimer.start(n.idleLimitMs);
        return 0;
    }

    if (event == FD_READ) {
        if (s != n.recvSocket || !n.recvBuffer ||
            n.recvBuffer->state() != wire::Receiver::State::Gathering)
            return 0;
        char bytes[wire::kReadSize];
        const int got = api.recv(s, bytes, n.recvBuffer->NextReadSize(), 0);
        if (got > 0) {
            n.idleTimer.start(n.idleLimitMs);
            switch (n.recvBuffer->Append(bytes, static_cast<std::size_t>(got))) {
                case wire::Receiver::State::Complete:
                    n.senderName = n.recvBuffer->Name();
                    n.idleTimer.stop();
                    // Only this connection's waiting events go; the rest of the queue stays.
                    DropPendingSocketEvents(s);
                    PostSocketEvent(this, WM_SOCKET_EVENT, s, FD_CLOSE);
                    break;
                case wire::Receiver::State::Overflow:
                    FailReception();
                    break;
                case wire::Receiver::State::Gathering:
                    PostSocketEvent(this, WM_SOCKET_READ, s, FD_READ);
                    break;
            }
        } else if (got == 0) {
            // The peer closed before the delimiter: it can no longer come.
            FailReception();
        } else if (api.WSAGetLastError() != WSAEWOULDBLOCK) {
            FailReception();
        }
        return 0;
    }

    if (event == kReceptionIdleEvent) {
        if (s == n.recvSocket) FailReception();
        return 0;
    }

    if (event == FD_CLOSE) {
        if (s == n.recvSocket) CloseReception();
        return 0;
    }
    return 0;
}

void CMainFrame::CloseReception() {
    NetworkState& n = *network;
    SocketApi& api = n.api;
    if (n.recvSocket == INVALID_SOCKET) return;
    api.WSAAsyncSelect(n.recvSocket, this, 0, 0);
    api.closesocket(n.recvSocket);
    n.recvSocket = INVALID_SOCKET;
    n.idleTimer.stop();
    api.WSAAsyncSelect(n.listenSocket, this, WM_SOCKET_EVENT, FD_ACCEPT);

    const bool discard = n.discardReception;
    std::unique_ptr<wire::Receiver> buffer = std::move(n.recvBuffer);
    if (discard || !buffer) return;
    if (CNote* note = CreateNote(nullptr, -1)) {
        // Lone CR or LF bytes grow to CR LF: the note keeps as much as fits.
        if (note->Edit())
            InsertText(note->Edit(), FitNoteText(buffer->Text(), CNoteEdit::kMaxBytes), -1);
        SetForegroundWindow(note);
    }
    buffer.reset();

    const std::string address = DottedAddress(n, n.peerAddress);
    const std::string sender = n.senderName;
    std::string label, proposed, known;
    if (FindNameByAddress(address, &known)) {
        label = known + "(" + address + ")";
        proposed = known;
    } else if (!sender.empty()) {
        label = sender + "(" + address + ")";
        proposed = sender;
    } else {
        label = address;
    }
    const std::uint32_t peer = n.peerAddress;
    ShowReceiverNotice([this, label, proposed, address, peer] {
        CReceivedNoteDlg notice;
        notice.noticeText = FormatString1(kIdsReceived, FromCp949(label));
        if (notice.DoModal() != 1 || !network) return;
        RegisterSender(proposed, address, peer);
    });
}

void CMainFrame::RegisterSender(const std::string& proposed, const std::string& address,
                                std::uint32_t peer) {
    SocketApi& api = network->api;
    std::string host = address;
    if (api.Complete()) {
        if (HOSTENT* h = api.gethostbyaddr(reinterpret_cast<const char*>(&peer), 4, NET_AF_INET))
            if (h->h_name && *h->h_name) host = h->h_name;
    }
    CRecipientDlg dialog(nullptr, 0);
    dialog.bookPath = addressFilePath;
    dialog.enteredName = CutField(proposed);
    dialog.enteredAddress = CutField(host);
    if (dialog.DoModal() != 1) return;
    const std::string name = dialog.enteredName;
    const std::string entered = dialog.enteredAddress;
    std::string known;
    if (FindNameByAddress(entered, &known)) {
        MessageBoxText(LoadString(kIdsAlreadyRegistered) + "\n" + FromCp949(known) + "(" +
                           FromCp949(entered) + ")",
                       MB_OK | MB_ICONSTOP);
        return;
    }
    CAddressBook book;
    book.Load(addressFilePath);
    book.Add(name, entered);
    book.Save(addressFilePath);
    ReloadAddressLookup();
}
