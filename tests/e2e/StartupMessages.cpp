// SPDX-License-Identifier: GPL-3.0-or-later
#include "StartupMessages.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace e2e {
namespace {

// Collects startup messages from the root window and joins their 20-byte pieces into whole texts.
// The constructor must select the events before the messages of interest are sent; afterwards
// Received drains the waiting events on each call and adds to a list that is never cleared.
// Unfinished texts stay in partial_ between calls.
uint32_t InternAtom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const uint32_t atom = reply ? reply->atom : 0;
    std::free(reply);
    return atom;
}

}  // namespace

StartupMessages::StartupMessages(const QString& display) {
    const QByteArray name = display.toLatin1();
    xcb_connection_t* c = xcb_connect(name.constData(), nullptr);
    // xcb_connect returns an object even on failure, and that too must be disconnected.
    // connection_ then stays null and Received returns an empty list.
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return;
    }
    connection_ = c;
    begin_ = InternAtom(c, "_NET_STARTUP_INFO_BEGIN");
    more_ = InternAtom(c, "_NET_STARTUP_INFO");
    // The messages go to the root window with PropertyChangeMask.
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(c, xcb_setup_roots_iterator(xcb_get_setup(c)).data->root,
                                 XCB_CW_EVENT_MASK, &mask);
    // A round trip: once the reply is here, the server has handled the event mask, so later
    // messages are not missed.
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

StartupMessages::~StartupMessages() {
    if (connection_) xcb_disconnect(connection_);
}

const QByteArrayList& StartupMessages::Received() {
    if (!connection_) return received_;
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
        // The top bit marks events sent by another client, as these are, and must be masked off.
        if ((event->response_type & 0x7F) == XCB_CLIENT_MESSAGE) {
            const auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
            if (message->format == 8 && (message->type == begin_ || message->type == more_)) {
                // Keyed by window so that interleaved senders do not mix.
                QByteArray& text = partial_[message->window];
                if (message->type == begin_) text.clear();
                const char* bytes = reinterpret_cast<const char*>(message->data.data8);
                // A zero byte ends the text. One of 25 bytes takes two pieces, 20 and 5; one of
                // exactly 20 needs a second piece that starts with the zero.
                const qsizetype end = QByteArray(bytes, 20).indexOf('\0');
                text += QByteArray(bytes, end < 0 ? 20 : end);
                if (end >= 0) {
                    received_ << text;
                    partial_.erase(message->window);
                }
            }
        }
        std::free(event);
    }
    return received_;
}

// From ID="a b" NAME=x this gives a b: a space ends the value only outside quotes, and a backslash
// takes the next byte literally.
QByteArray StartupMessages::IdOf(const QByteArray& message) {
    const qsizetype at = message.indexOf("ID=");
    if (at < 0) return {};
    QByteArray id;
    bool quoted = false;
    for (qsizetype i = at + 3; i < message.size(); ++i) {
        const char c = message[i];
        if (c == '\\' && i + 1 < message.size()) {
            id += message[++i];
        } else if (c == '"') {
            quoted = !quoted;
        } else if (c == ' ' && !quoted) {
            break;
        } else {
            id += c;
        }
    }
    return id;
}

}  // namespace e2e
