// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QSocketNotifier;

// One running copy per user: a lock file ("lock", flock) and a command socket
// ("command", AF_UNIX stream) in the user's runtime folder.

// The runtime folder: $XDG_RUNTIME_DIR/duduzoz/, else /tmp/duduzoz-UID/, made 0700.
// Returns an empty string and says why in *why when the folder (or its parent) is not
// the user's own or is open to others.
QString RuntimeFolder(QString* why = nullptr);

// Splits what a client sent into command identifiers: each line is a decimal number
// of at most 15 bytes ended by "\n". Any other line, and a last line without its "\n",
// is dropped. Leading and trailing spaces or a CR before "\n" make a line invalid.
std::vector<unsigned> ParseCommandLines(const std::string& bytes);

class SingleInstance {
public:
    SingleInstance();
    ~SingleInstance();
    // Takes the lock in folder. Returns true for the first copy. A lock left by a
    // killed copy is free again (flock ends with its process).
    bool Acquire(const QString& folder);
    bool IsFirst() const { return lockFd_ >= 0; }
    // Gives the lock up (the destructor does too).
    void Release();
    // A second copy: writes "id\n" to the running copy's socket; false if nobody listens
    // (or the listener is not this user's).
    static bool SendCommand(const QString& folder, unsigned id);

    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

private:
    int lockFd_ = -1;
};

// The running copy's end of the command socket.
class CommandSocketServer : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(unsigned id)>;
    explicit CommandSocketServer(Handler handler, QObject* parent = nullptr);
    ~CommandSocketServer() override;
    // Listens on folder/command (replacing a stale socket file); only the user may
    // connect. False, with the reason in *why, when it cannot. Each identifier received
    // reaches the handler from the event loop, in the order sent.
    bool Listen(const QString& folder, QString* why = nullptr);
    void Close();
    bool IsListening() const { return listenFd_ >= 0; }

private:
    struct Client;
    void OnAccept();
    // Clients held at once are bounded by the descriptors they may take.
    bool WithinBudget() const;
    // Lets the client connected longest ago go, after taking what it sent.
    void MakeRoom();
    // Takes what client sent; false when it has been let go.
    bool OnClientReadable(Client* client);
    void DropClient(Client* client);
    void Queue(const std::vector<unsigned>& ids);
    void Drain();

    Handler handler_;
    int listenFd_ = -1;
    QString path_;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::vector<std::unique_ptr<Client>> clients_;
    std::deque<unsigned> pending_;
    bool drainPosted_ = false;
    unsigned long long socketDev_ = 0, socketIno_ = 0;  // the socket file we made
};
