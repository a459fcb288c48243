// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPointer>
#include <optional>
#include <string>

#include "net/WireStream.h"
#include "platform/Dispatch.h"
#include "platform/SocketApi.h"

class CNote;
class NetworkState;

// The sending side of the network: the one transfer under way (there is never more than
// one), from a note to one recipient, driven by the events of the note's connection. The
// note keeps the connection (sendSocket) and how the recipient is named.
class NoteSender : public CCmdTarget {
public:
    explicit NoteSender(NetworkState& network);

    // Opens a connection from note to one recipient; 1 while the attempt is under way.
    int ConnectToRecipient(CNote* note, const std::string& name, const std::string& address,
                           const std::string& hostName);
    // Ends the note's outgoing connection, if any, and releases the text being sent.
    void CloseSendSocket(CNote* note);
    // Events of the sending note's connection (1025): connect, then write and close.
    void OnSocketEvent(SOCKET socket, long event, int error) override;

    // 1 while the transfer runs, 0 when it ended sent, -1 when it failed or was cancelled.
    int outcome = 0;

private:
    NetworkState& network_;
    QPointer<CNote> sending_;
    std::optional<wire::Sender> stream_;  // holds the copy of the note's text
    bool failed_ = false;
    bool written_ = false;
};
