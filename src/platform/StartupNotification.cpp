// SPDX-License-Identifier: GPL-3.0-or-later
// Completing a startup notification on X11.
#include "platform/StartupNotification.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cstring>

#include "platform/X11.h"

// Announces on X11 that the startup with a given id is over, by sending a text message to the root
// window. StartupRemoveMessage builds the text, quoting an id that holds a space, quote or
// backslash and escaping the latter two, so a b becomes "a b". CompleteStartupNotification then
// sends it through a temporary window, and does nothing without a connection or an id.
QByteArray StartupRemoveMessage(const QString& id) {
    const QByteArray bytes = id.toUtf8();
    const bool quote = bytes.contains(' ') || bytes.contains('"') || bytes.contains('\\');
    QByteArray value;
    for (char c : bytes) {
        if (c == '"' || c == '\\') value += '\\';
        value += c;
    }
    if (quote) value = '"' + value + '"';
    return "remove: ID=" + value;
}

void CompleteStartupNotification(const QString& id) {
    xcb_connection_t* c = X11Connection();
    if (!c || id.isEmpty()) return;
    const xcb_window_t root = X11Root(c);
    const xcb_atom_t begin = X11InternAtom(c, "_NET_STARTUP_INFO_BEGIN");
    const xcb_atom_t more = X11InternAtom(c, "_NET_STARTUP_INFO");
    if (root == XCB_WINDOW_NONE || !begin || !more) return;
    // The message goes to the root window in pieces of 20 bytes, each naming a window of the
    // sender's own, the zero byte at its end included.
    const xcb_window_t sender = xcb_generate_id(c);
    xcb_create_window(c, 0, sender, root, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    const QByteArray message = StartupRemoveMessage(id) + '\0';
    for (qsizetype at = 0; at < message.size(); at += 20) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 8;
        event.window = sender;
        // Only the first piece carries the begin type, which marks where a message starts.
        event.type = at == 0 ? begin : more;
        // A message of 45 bytes goes out as 20, 20 and 5; the rest of the last event stays zero
        // from its initialization.
        std::memcpy(event.data.data8, message.constData() + at,
                    std::min<qsizetype>(20, message.size() - at));
        xcb_send_event(c, 0, root, XCB_EVENT_MASK_PROPERTY_CHANGE,
                       reinterpret_cast<const char*>(&event));
    }
    xcb_destroy_window(c, sender);
    // xcb buffers requests, so without the flush the message could stay unsent.
    xcb_flush(c);
}
