// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The startup-notification messages of an X display ("new: ID=...", "remove: ID=...", the
// freedesktop.org protocol), as every client that watches the root window receives them.

#include <QByteArrayList>
#include <QString>
#include <map>

struct xcb_connection_t;

namespace e2e {

class StartupMessages {
public:
    // Watches the root window of display, with its own connection.
    explicit StartupMessages(const QString& display);
    ~StartupMessages();
    StartupMessages(const StartupMessages&) = delete;
    StartupMessages& operator=(const StartupMessages&) = delete;

    bool Watching() const { return connection_ != nullptr; }
    // Every whole message received so far, in order.
    const QByteArrayList& Received();
    // The id a message names (its ID= value, unquoted), empty when it names none.
    static QByteArray IdOf(const QByteArray& message);

private:
    xcb_connection_t* connection_ = nullptr;
    uint32_t begin_ = 0;
    uint32_t more_ = 0;
    std::map<uint32_t, QByteArray> partial_;  // by sending window
    QByteArrayList received_;
};

}  // namespace e2e
