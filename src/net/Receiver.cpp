// SPDX-License-Identifier: GPL-3.0-or-later
#include "net/Receiver.h"

#include <QPointer>
#include <algorithm>
#include <chrono>
#include <limits>
#include <new>

#include "net/AddressBook.h"
#include "net/NetDialogs.h"
#include "net/NetHost.h"
#include "net/NetworkState.h"
#include "note/Note.h"
#include "note/NoteEdit.h"
#include "platform/Cp949.h"
#include "platform/DescriptorBudget.h"
#include "platform/MessageBox.h"
#include "platform/Window.h"
#include "res/CommandIds.h"
#include "res/Strings.h"

namespace {

constexpr UINT kIdsReceiveError = 57369;
constexpr UINT kIdsAcceptFailed = 57370;
constexpr UINT kIdsNoMemory = 57371;
constexpr UINT kIdsReadFailed = 57373;
constexpr UINT kIdsAlreadyRegistered = 57504;
constexpr UINT kIdsFileUnreadable = 57383;
constexpr UINT kIdsFileNotCreated = 57385;

// Reads of one read event, so that a large note does not keep the others waiting.
constexpr int kReadsPerEvent = 64;
// Bytes read and dropped after a finished stream before its connection closes.
constexpr int kUnreadDropped = 4096;

// Errors of accept that pass with the attempt: the connection it took (and dropped) had
// failed, or a signal came. Others stay (no descriptor, no memory).
bool PassingAcceptError(int error) {
    switch (error) {
        case WSAEINTR:
        case WSAECONNABORTED:
        case WSAECONNRESET:
        case WSAENETDOWN:
        case WSAENETUNREACH:
        case WSAEHOSTDOWN:
        case WSAEHOSTUNREACH:
            return true;
        default:
            return false;
    }
}

}  // namespace

NoteReceiver::NoteReceiver(NetworkState& network, NetHost& host) : network_(network), host_(host) {
    deadline_.setSingleShot(true);
    QObject::connect(&deadline_, &QTimer::timeout, this, [this] { OnDeadline(); });
    acceptPause_.setSingleShot(true);
    QObject::connect(&acceptPause_, &QTimer::timeout, this, [this] { ArmListener(); });
}

NoteReceiver::~NoteReceiver() {
    SocketApi& api = network_.api;
    if (!api.Complete()) return;
    for (const auto& r : receptions_) {
        api.WSAAsyncSelect(r->socket, &network_, 0, 0);
        api.closesocket(r->socket);
    }
}

std::int64_t NoteReceiver::Now() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

NoteReceiver::Reception* NoteReceiver::Find(SOCKET s) {
    for (const auto& r : receptions_)
        if (r->socket == s) return r.get();
    return nullptr;
}

std::vector<SOCKET> NoteReceiver::OpenSockets() const {
    std::vector<SOCKET> sockets;
    for (const auto& r : receptions_) sockets.push_back(r->socket);
    return sockets;
}

QString NoteReceiver::Dotted(std::uint32_t address) const {
    const char* text = network_.api.inet_ntoa(address);
    return QString::fromLatin1(text ? text : "");
}

void NoteReceiver::OnSocketEvent(SOCKET s, long event, int error) {
    if (error != 0) {
        // Whatever failed, the listener goes on and nothing stays half open.
        if (Reception* r = Find(s)) {
            Close(*r, false);
        } else if (s == network_.listenSocket) {
            ArmListener();
        }
        Failure(kIdsReceiveError, MB_OK | MB_ICONSTOP);
        return;
    }
    if (event == FD_ACCEPT && s == network_.listenSocket) {
        AcceptPending();
    } else if (event == FD_READ) {
        if (Reception* r = Find(s)) Read(*r, kReadsPerEvent);
    }
    ScheduleDeadline();
}

void NoteReceiver::AcceptPending() {
    SocketApi& api = network_.api;
    while (accepting_ && !AcceptPaused()) {
        const bool full = OpenCount() >= MostOpen();
        if ((full || !DescriptorBudget::CanTakeOne()) && !MakeRoom()) {
            // Later peers wait in the listener's queue until a place is free, or until
            // the rest of the program has given descriptors back.
            if (full) {
                SetAccepting(false);
            } else {
                acceptPause_.start(network_.limits.acceptRetryMs);
                ArmListener();
            }
            break;
        }
        SOCKADDR_IN peer;
        int length = 16;
        const SOCKET accepted = api.accept(network_.listenSocket, &peer, &length);
        if (accepted == INVALID_SOCKET) {
            const int error = api.WSAGetLastError();
            if (error == WSAEWOULDBLOCK) break;
            Failure(kIdsAcceptFailed, MB_OK | MB_ICONSTOP);
            // Out of descriptors or memory, the peer still waits in the queue and the
            // listener stays readable: asked again at once, accept would fail at once,
            // over and over. The receptions already open go on meanwhile.
            if (!PassingAcceptError(error)) {
                acceptPause_.start(network_.limits.acceptRetryMs);
                ArmListener();
            }
            break;
        }
        Start(accepted, peer.sin_addr);
    }
}

void NoteReceiver::Start(SOCKET s, std::uint32_t peer) {
    SocketApi& api = network_.api;
    std::unique_ptr<Reception> r;
    if (!network_.failNextBuffer) {
        try {
            r = std::make_unique<Reception>();
        } catch (const std::bad_alloc&) {
        }
    }
    network_.failNextBuffer = false;
    if (!r || api.WSAAsyncSelect(s, &network_, WM_SOCKET_READ, FD_READ) != 0) {
        api.WSAAsyncSelect(s, &network_, 0, 0);
        api.closesocket(s);
        if (!r) Failure(kIdsNoMemory, MB_OK | MB_ICONINFORMATION);
        return;
    }
    r->socket = s;
    r->peer = peer;
    r->acceptedAt = r->lastByteAt = Now();
    receptions_.push_back(std::move(r));
}

int NoteReceiver::MostOpen() const {
    return std::min(network_.limits.maxOpen, DescriptorBudget::PerKind(DescriptorBudget::Limit()));
}

bool NoteReceiver::MakeRoom() {
    std::vector<std::pair<std::int64_t, SOCKET>> byIdle;
    for (const auto& r : receptions_) byIdle.emplace_back(r->lastByteAt, r->socket);
    std::stable_sort(byIdle.begin(), byIdle.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [lastByteAt, s] : byIdle) {
        Reception* r = Find(s);
        if (!r) return true;
        // Bytes that waited while the program was busy show the peer is not idle.
        Read(*r, kReadsPerEvent);
        r = Find(s);
        if (!r) return true;
        if (Now() - r->lastByteAt >= network_.limits.pushOutIdleMs) {
            // Pushed out without a note or a message, as a reception that another
            // peer's accept replaces.
            Close(*r, false);
            return true;
        }
    }
    return false;
}

void NoteReceiver::SetAccepting(bool accepting) {
    if (accepting_ == accepting) return;
    accepting_ = accepting;
    ArmListener();
}

void NoteReceiver::ArmListener() {
    // Asking again reports a peer that is already waiting.
    network_.api.WSAAsyncSelect(network_.listenSocket, &network_, WM_SOCKET_EVENT,
                                accepting_ && !AcceptPaused() ? FD_ACCEPT : 0);
}

void NoteReceiver::Read(Reception& r, int maxReads) {
    SocketApi& api = network_.api;
    for (int i = 0; i < maxReads; ++i) {
        char bytes[wire::kReadSize];
        const int got = api.recv(r.socket, bytes, r.stream.NextReadSize(), 0);
        if (got < 0) {
            if (api.WSAGetLastError() != WSAEWOULDBLOCK)
                Fail(r, kIdsReadFailed, MB_OK | MB_ICONSTOP);
            return;
        }
        if (got == 0) {
            // The peer has closed: a stream without its delimiter can no longer end.
            if (r.stream.Finish() == wire::Receiver::State::Complete)
                Arrive(r);
            else
                Fail(r, kIdsReadFailed, MB_OK | MB_ICONSTOP);
            return;
        }
        r.lastByteAt = Now();
        switch (r.stream.Append(bytes, static_cast<std::size_t>(got))) {
            case wire::Receiver::State::Gathering:
                break;
            case wire::Receiver::State::Naming:
                if (r.delimiterAt < 0) r.delimiterAt = r.lastByteAt;
                break;
            case wire::Receiver::State::Complete:
                Arrive(r);
                return;
            case wire::Receiver::State::Overflow:
                Fail(r, kIdsReadFailed, MB_OK | MB_ICONSTOP);
                return;
        }
    }
}

void NoteReceiver::Arrive(Reception& r) {
    const std::string text = r.stream.Text();
    const std::string name = r.stream.Name();
    const std::uint32_t peer = r.peer;
    Close(r, true);
    MakeReceivedNote(text, name, peer);
}

void NoteReceiver::Fail(Reception& r, UINT stringId, UINT type) {
    const QString peer = Dotted(r.peer);
    Close(r, false);
    Failure(stringId, type, peer);
}

void NoteReceiver::Close(Reception& r, bool finished) {
    SocketApi& api = network_.api;
    const SOCKET s = r.socket;
    api.WSAAsyncSelect(s, &network_, 0, 0);
    if (finished) {
        char scrap[wire::kReadSize];
        for (int dropped = 0; dropped < kUnreadDropped;) {
            const int got = api.recv(s, scrap, sizeof scrap, 0);
            if (got <= 0) break;
            dropped += got;
        }
    }
    api.closesocket(s);
    receptions_.erase(std::find_if(receptions_.begin(), receptions_.end(),
                                   [s](const auto& open) { return open->socket == s; }));
    SetAccepting(true);
}

void NoteReceiver::ScheduleDeadline() {
    const ReceptionLimits& limits = network_.limits;
    std::int64_t next = std::numeric_limits<std::int64_t>::max();
    for (const auto& r : receptions_) {
        next = std::min({next, r->acceptedAt + limits.totalMs, r->lastByteAt + limits.idleMs});
        if (r->delimiterAt >= 0) next = std::min(next, r->delimiterAt + limits.nameGraceMs);
        // A waiting peer gets a place once this one may be pushed out.
        if (!accepting_) next = std::min(next, r->lastByteAt + limits.pushOutIdleMs);
    }
    if (next == std::numeric_limits<std::int64_t>::max()) {
        deadline_.stop();
        return;
    }
    deadline_.start(static_cast<int>(std::clamp<std::int64_t>(next - Now(), 0, 60000)));
}

void NoteReceiver::OnDeadline() {
    const ReceptionLimits& limits = network_.limits;
    for (SOCKET s : OpenSockets()) {
        Reception* r = Find(s);
        if (!r) continue;
        const std::int64_t now = Now();
        const bool graceOver = r->delimiterAt >= 0 && now - r->delimiterAt >= limits.nameGraceMs;
        const bool overdue =
            now - r->lastByteAt >= limits.idleMs || now - r->acceptedAt >= limits.totalMs;
        if (!graceOver && !overdue) continue;
        // What waited while the program was busy counts before any limit.
        Read(*r, kReadsPerEvent);
        r = Find(s);
        if (!r) continue;
        if (r->delimiterAt >= 0 && Now() - r->delimiterAt >= limits.nameGraceMs) {
            r->stream.Finish();
            Arrive(*r);
        } else if (Now() - r->lastByteAt >= limits.idleMs ||
                   Now() - r->acceptedAt >= limits.totalMs) {
            Fail(*r, kIdsReadFailed, MB_OK | MB_ICONSTOP);
        }
    }
    if (!accepting_) MakeRoom();
    ScheduleDeadline();
}

void NoteReceiver::MakeReceivedNote(const std::string& text, const std::string& name,
                                    std::uint32_t peer) {
    if (CNote* note = host_.CreateNote(nullptr, -1)) {
        // Lone CR or LF bytes grow to CR LF: the note keeps as much as fits.
        if (note->Edit()) InsertText(note->Edit(), FitNoteText(text, CNoteEdit::kMaxBytes), -1);
        SetForegroundWindow(note);
    }

    // The sender is named by the address book, else by the name it sent, shown and
    // proposed only once its control bytes are gone.
    const std::string address = Dotted(peer).toStdString();
    std::string known, proposed;
    if (network_.FindNameByAddress(address, &known))
        proposed = wire::CleanName(known);
    else
        proposed = wire::CleanName(name);
    PostNotice([this, proposed, address, peer] {
        CReceivedNoteDlg notice;
        notice.SetSender(FromCp949(proposed), QString::fromStdString(address));
        QPointer<NoteReceiver> self(this);
        if (notice.DoModal() != 1 || !self) return;
        RegisterSender(proposed, address, peer);
    });
}

void NoteReceiver::RegisterSender(const std::string& proposed, const std::string& address,
                                  std::uint32_t peer) {
    SocketApi& api = network_.api;
    std::string host = address;
    if (HOSTENT* h = api.gethostbyaddr(reinterpret_cast<const char*>(&peer), 4, NET_AF_INET)) {
        if (h->h_name && *h->h_name) host = wire::CleanName(h->h_name);
        if (host.empty()) host = address;
    }
    CRecipientDlg dialog(nullptr, 0);
    dialog.bookPath = network_.addressFilePath;
    dialog.enteredName = CutField(proposed);
    dialog.enteredAddress = CutField(host);
    QPointer<NoteReceiver> self(this);
    if (dialog.DoModal() != 1 || !self) return;
    const std::string name = dialog.enteredName;
    const std::string entered = dialog.enteredAddress;
    std::string known;
    if (network_.FindNameByAddress(entered, &known)) {
        MessageBoxText(LoadString(kIdsAlreadyRegistered) + "\n" + FromCp949(known) + "(" +
                           FromCp949(entered) + ")",
                       MB_OK | MB_ICONSTOP);
        return;
    }
    // An address file that is there but could not be read is never replaced by a book
    // of one entry.
    const QString& path = network_.addressFilePath;
    CAddressBook book;
    bool replaceable = true;
    book.Load(path, &replaceable);
    if (!replaceable) {
        SayAddressFileFault(kIdsFileUnreadable, path);
        return;
    }
    book.Add(name, entered);
    const bool saved = book.Save(path, network_.folderLock);
    network_.ReloadAddressLookup();
    if (!saved) SayAddressFileFault(kIdsFileNotCreated, path);
}

void NoteReceiver::Failure(UINT stringId, UINT type, const QString& arg) {
    FailureMessage& f = failures_[stringId];
    f.type = type;
    f.arg = arg;
    ++f.count;
    if (f.shown) return;
    f.shown = true;
    PostNotice([this, stringId] { ShowFailure(stringId); });
}

void NoteReceiver::ShowFailure(UINT stringId) {
    FailureMessage& f = failures_[stringId];
    QString text = FormatString1(stringId, f.arg);
    if (f.count > 1) text += "\n" + FormatString1(IDS_SAME_FAILURE_COUNT, QString::number(f.count));
    const UINT type = f.type;
    f.count = 0;
    QPointer<NoteReceiver> self(this);
    MessageBoxText(text, type);
    if (!self) return;
    // Failures of this kind while the message was open get one message of their own.
    FailureMessage& after = failures_[stringId];
    if (after.count > 0)
        PostNotice([this, stringId] { ShowFailure(stringId); });
    else
        after.shown = false;
}

void NoteReceiver::PostNotice(std::function<void()> show) {
    QMetaObject::invokeMethod(
        this, [this, show = std::move(show)]() mutable { ShowNotice(std::move(show)); },
        Qt::QueuedConnection);
}

void NoteReceiver::ShowNotice(std::function<void()> show) {
    // Those already waiting go first.
    waitingNotices_.push_back(std::move(show));
    ShowNextWaiting();
}

void NoteReceiver::ShowNextWaiting() {
    if (waitingNotices_.empty() || noticeDepth_ >= kMaxNoticeDepth || !host_.IsWindow()) return;
    std::function<void()> next = std::move(waitingNotices_.front());
    waitingNotices_.pop_front();
    ++noticeDepth_;
    QPointer<NoteReceiver> self(this);
    next();
    // The program may have ended its network while the notice was open.
    if (!self) return;
    --noticeDepth_;
    if (!waitingNotices_.empty())
        QMetaObject::invokeMethod(
            this, [this] { ShowNextWaiting(); }, Qt::QueuedConnection);
}
