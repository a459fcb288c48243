// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/CommandRequest.h"

class QSocketNotifier;

// One running copy per user: a lock file ("lock", flock) and a command socket
// ("command", AF_UNIX stream) in the user's runtime folder.

// The runtime folder: $XDG_RUNTIME_DIR/duduzoz/, else /tmp/duduzoz-UID/, made 0700.
// Returns an empty string and says why in *why when the folder (or its parent) is not
// the user's own or is open to others.
QString RuntimeFolder(QString* why = nullptr);

// How long a start that hands a request over waits for the running copy to take it and
// act, a copy still starting up included; the copy keeps the connection as long.
inline constexpr int kHandOverMs = 30000;

class SingleInstance {
public:
    SingleInstance();
    ~SingleInstance();
    SingleInstance(SingleInstance&& other) noexcept : lockFd_(std::exchange(other.lockFd_, -1)) {}
    SingleInstance& operator=(SingleInstance&& other) noexcept {
        if (this != &other) {
            Release();
            lockFd_ = std::exchange(other.lockFd_, -1);
        }
        return *this;
    }
    // Takes the lock in folder. Returns true for the first copy. A lock left by a
    // killed copy is free again (flock ends with its process).
    bool Acquire(const QString& folder);
    bool IsFirst() const { return lockFd_ >= 0; }
    // Gives the lock up (the destructor does too).
    void Release();
    // A second copy: writes "id\n" to the running copy's socket; false if nobody listens
    // (or the listener is not this user's).
    static bool SendCommand(const QString& folder, unsigned id);

    // What came of a start asked to do something.
    enum class HandOver {
        First,         // nobody held the lock: this copy holds it now
        Done,          // the running copy has acted
        Refused,       // the running copy did not take the request
        NoAnswer,      // it did not answer in time, or ended first (or knows no such request)
        NotListening,  // a copy holds the lock, but did not listen in time
    };
    // Takes the lock in folder, else hands request to the copy that holds it and waits for
    // its answer, waitMs at most in all. A copy still starting up listens only once it has
    // finished: until then this keeps trying, and takes the lock itself when that copy
    // ends first.
    HandOver AcquireOrHandOver(const QString& folder, const CommandRequest& request, int waitMs);

    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

private:
    int lockFd_ = -1;
};

// The running copy's end of the command socket.
class CommandSocketServer : public QObject {
    Q_OBJECT
public:
    // Answers an answered request, "done" when true and "refused" when false, and ends its
    // connection. It may be kept and called later, also once the connection or the server
    // is gone (it then does nothing); for a request of the bare form it does nothing.
    using Answer = std::function<void(bool done)>;
    using RequestHandler = std::function<void(const CommandRequest& request, const Answer& answer)>;
    // Each request received reaches handler from the event loop, in the order sent; a
    // Malformed one is refused here.
    explicit CommandSocketServer(RequestHandler handler, QObject* parent = nullptr);
    ~CommandSocketServer() override;
    // Listens on folder/command (replacing a stale socket file); only the user may
    // connect. False, with the reason in *why, when it cannot.
    bool Listen(const QString& folder, QString* why = nullptr);
    void Close();
    bool IsListening() const { return listenFd_ >= 0; }

private:
    struct Client;
    struct Pending {
        CommandRequest request;
        unsigned long long client = 0;
    };
    void OnAccept();
    // Clients held at once are bounded by the descriptors they may take.
    bool WithinBudget() const;
    // Lets the client connected longest ago go, after taking what it sent.
    void MakeRoom();
    // Takes what client sent; false when it has been let go.
    bool OnClientReadable(Client* client);
    void DropClient(Client* client);
    void Queue(std::vector<CommandRequest>& requests, unsigned long long client);
    void Drain();
    Answer AnswerFor(unsigned long long client);
    void Reply(unsigned long long client, bool done);

    RequestHandler handler_;
    int listenFd_ = -1;
    QString path_;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::vector<std::unique_ptr<Client>> clients_;
    unsigned long long nextClient_ = 0;
    std::deque<Pending> pending_;
    bool drainPosted_ = false;
    unsigned long long socketDev_ = 0, socketIno_ = 0;  // the socket file we made
};
