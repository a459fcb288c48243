// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "net/WireStream.h"
#include "platform/SocketApi.h"

class CNote;
class NetHost;
class NetworkState;

// How long one reception may take, and how many are gathered at once.
struct ReceptionLimits {
    int idleMs = 30000;      // no byte for this long: the reception fails
    int totalMs = 60000;     // this long after the accept: the reception fails
    int nameGraceMs = 1000;  // after the delimiter, the rest of the name may take this long
    // Receptions gathered at once; fewer when the descriptors allow fewer, and none that
    // would leave the rest of the program short of descriptors (DescriptorBudget).
    int maxOpen = 64;
    // With every place taken, the reception idle longest makes room for a new peer, once
    // it has been idle at least this long.
    int pushOutIdleMs = 100;
    // An accept that fails for want of descriptors or memory is asked again this much
    // later: asked at once it would fail again at once, and keep failing.
    int acceptRetryMs = 250;
};

// The receiving side of the listener. Every pending connection is accepted as soon as it
// arrives (while places and descriptors allow; later ones wait in the listener's queue)
// and gathered on its own, with its own limits, so that no peer holds up another; a
// finished stream becomes a note at once, in the order the streams finish. Notices and
// failure messages open one after another, nested at most kMaxNoticeDepth deep; a failure
// of a kind whose message is open or waiting only adds to that message's count.
class NoteReceiver : public QObject {
public:
    static constexpr int kMaxNoticeDepth = 8;

    NoteReceiver(NetworkState& network, NetHost& host);
    // Closes every reception still open; none becomes a note.
    ~NoteReceiver() override;

    // Socket events: accept on the listener (1025), read on a reception (1026).
    void OnSocketEvent(SOCKET s, long event, int error);

    int OpenCount() const { return static_cast<int>(receptions_.size()); }
    int NoticeDepth() const { return noticeDepth_; }
    bool Accepting() const { return accepting_; }
    // An accept failed: the listener waits a little before it is asked again.
    bool AcceptPaused() const { return acceptPause_.isActive(); }

private:
    struct Reception {
        SOCKET socket = INVALID_SOCKET;
        std::uint32_t peer = 0;  // network byte order
        wire::Receiver stream;
        std::int64_t acceptedAt = 0;
        std::int64_t lastByteAt = 0;
        std::int64_t delimiterAt = -1;
    };
    struct FailureMessage {
        UINT type = 0;
        QString arg;         // of the latest failure
        int count = 0;       // failures the coming message stands for
        bool shown = false;  // a message of this kind is open or waiting
    };

    Reception* Find(SOCKET s);
    std::vector<SOCKET> OpenSockets() const;
    static std::int64_t Now();

    void AcceptPending();
    int MostOpen() const;
    void Start(SOCKET s, std::uint32_t peer);
    // Makes a place free: a reception that finishes or fails on reading what waits for
    // it, else the one idle longest if it has been idle long enough. False when none.
    bool MakeRoom();
    void SetAccepting(bool accepting);
    // Asks for accept events while there is room and no failed accept is being waited out.
    void ArmListener();

    // Reads what waits for r (at most maxReads reads); r may have ended afterwards.
    void Read(Reception& r, int maxReads);
    void Arrive(Reception& r);
    void Fail(Reception& r, UINT stringId, UINT type);
    // Closes r and forgets it; unread bytes of a finished stream are read and dropped
    // first, so that the peer is not answered with a reset.
    void Close(Reception& r, bool finished);

    void ScheduleDeadline();
    void OnDeadline();

    // A finished reception becomes a note on the desktop.
    void MakeReceivedNote(const std::string& text, const std::string& name, std::uint32_t peer);
    void RegisterSender(const std::string& proposed, const std::string& address,
                        std::uint32_t peer);

    void Failure(UINT stringId, UINT type, const QString& arg = QString());
    void ShowFailure(UINT stringId);
    // Opens show() later, from the event loop, in the order asked.
    void PostNotice(std::function<void()> show);
    void ShowNotice(std::function<void()> show);
    void ShowNextWaiting();

    QString Dotted(std::uint32_t address) const;

    NetworkState& network_;
    NetHost& host_;
    std::vector<std::unique_ptr<Reception>> receptions_;  // in accept order
    bool accepting_ = true;
    QTimer acceptPause_;
    QTimer deadline_;
    int noticeDepth_ = 0;
    std::deque<std::function<void()>> waitingNotices_;
    std::map<UINT, FailureMessage> failures_;
};
