// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/TraySelection.h"

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMetaObject>
#include <cstdlib>
#include <optional>

#include "platform/X11.h"

namespace {

// Follows which window owns the system tray selection of the X screen and talks to that window.
// The constructor interns the selection's atom, then either subscribes to XFixes notices or,
// without XFixes, asks the server once through Poll(). Notices reaching nativeEventFilter() and
// later Poll() calls both end in SetOwner(), which stores the owner and queues Changed.
// RequestDock() and WantsAlpha() address the stored owner_ without asking again who owns the
// selection.
constexpr uint32_t kSystemTrayRequestDock = 0;

// The selection's owner as the server tells it now; nothing when it does not answer.
std::optional<xcb_window_t> ReadOwner(xcb_connection_t* c, xcb_atom_t selection) {
    xcb_get_selection_owner_reply_t* reply =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr);
    // No reply is kept apart from a reply of XCB_WINDOW_NONE, which means that nobody owns the
    // selection.
    if (!reply) return std::nullopt;
    const xcb_window_t owner = reply->owner;
    std::free(reply);
    return owner;
}

}  // namespace

TraySelection::TraySelection() {
    xcb_connection_t* c = X11Connection();
    if (!c) return;
    const xcb_window_t root = X11Root(c);
    if (root == XCB_WINDOW_NONE) return;
    // Each X screen has its own tray selection: screen 0 gives _NET_SYSTEM_TRAY_S0.
    const QByteArray name = "_NET_SYSTEM_TRAY_S" + QByteArray::number(X11ScreenNumber());
    selection_ = X11InternAtom(c, name.constData());
    if (!selection_) return;
    // Set before the XFixes check because Poll() does nothing without it.
    connected_ = true;

    const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(c, &xcb_xfixes_id);
    if (!xfixes || !xfixes->present) {
        Poll();
        return;
    }
    // Qt has asked for the version on this connection already; the answer is not waited for.
    xcb_discard_reply(
        c,
        xcb_xfixes_query_version(c, XCB_XFIXES_MAJOR_VERSION, XCB_XFIXES_MINOR_VERSION).sequence);

    // The server assigns extension event numbers at run time, so the type is a base plus an
    // offset: a first_event of 87 and the offset 0 give 87.
    notifyEvent_ = static_cast<uint8_t>(xfixes->first_event + XCB_XFIXES_SELECTION_NOTIFY);
    QCoreApplication::instance()->installNativeEventFilter(this);
    // Watched before the owner is read, so that no change falls between the two.
    xcb_xfixes_select_selection_input(c, root, selection_,
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    // Assigned directly, so an owner found here emits no Changed, whereas the Poll() path above
    // queues one.
    owner_ = ReadOwner(c, selection_).value_or(XCB_WINDOW_NONE);
    watching_ = true;
}

TraySelection::~TraySelection() {
    // The application object may already be gone, and then there is nothing to remove the filter
    // from.
    if (watching_ && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool TraySelection::nativeEventFilter(const QByteArray& type, void* message, qintptr*) {
    if (!watching_ || type != "xcb_generic_event_t") return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    // The top bit only marks events sent by another client; masking it makes 0xD7 compare as 0x57,
    // that is 87.
    if ((event->response_type & 0x7F) != notifyEvent_) return false;
    const auto* notify = reinterpret_cast<xcb_xfixes_selection_notify_event_t*>(event);
    if (notify->selection != selection_) return false;
    // A tray that ends or closes its connection leaves the selection without owner.
    SetOwner(notify->subtype == XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER ? notify->owner
                                                                               : XCB_NONE);
    return false;  // Qt's own tray code may want it as well
}

void TraySelection::Poll() {
    xcb_connection_t* c = connected_ ? X11Connection() : nullptr;
    if (!c) return;
    // A failed query leaves owner_ as it was instead of reporting the tray as lost.
    if (const auto owner = ReadOwner(c, selection_)) SetOwner(*owner);
}

// True means that the request was sent, not that the tray has embedded the window.
bool TraySelection::RequestDock(uint32_t window) const {
    xcb_connection_t* c = connected_ ? X11Connection() : nullptr;
    if (!c || !owner_) return false;
    const xcb_atom_t opcode = X11InternAtom(c, "_NET_SYSTEM_TRAY_OPCODE");
    if (!opcode) return false;
    xcb_client_message_event_t request{};
    request.response_type = XCB_CLIENT_MESSAGE;
    request.format = 32;
    // The event names the tray's window here; the window to embed travels in data32[2].
    request.window = owner_;
    request.type = opcode;
    request.data.data32[0] = XCB_CURRENT_TIME;
    request.data.data32[1] = kSystemTrayRequestDock;
    request.data.data32[2] = window;
    // With an empty event mask the server delivers the event to the client that created the
    // destination window.
    xcb_send_event(c, 0, owner_, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&request));
    xcb_flush(c);
    return true;
}

bool TraySelection::WantsAlpha() const {
    xcb_connection_t* c = connected_ ? X11Connection() : nullptr;
    if (!c || !owner_) return false;
    const xcb_atom_t name = X11InternAtom(c, "_NET_SYSTEM_TRAY_VISUAL");
    if (!name) return false;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, owner_, name, XCB_ATOM_VISUALID, 0, 1), nullptr);
    if (!reply) return false;
    // The length is in bytes, so one 32-bit visual id needs 4; a missing property has length 0 and
    // ends as XCB_NONE.
    const xcb_visualid_t visual = xcb_get_property_value_length(reply) >= 4
                                      ? *static_cast<xcb_visualid_t*>(xcb_get_property_value(reply))
                                      : XCB_NONE;
    std::free(reply);
    if (visual == XCB_NONE) return false;
    // A visual does not carry its own depth, so the search goes through screens and depths to find
    // the entry that lists it. The setup data is held by the connection and costs no round trip.
    for (xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c)); screens.rem;
         xcb_screen_next(&screens)) {
        for (xcb_depth_iterator_t depths = xcb_screen_allowed_depths_iterator(screens.data);
             depths.rem; xcb_depth_next(&depths)) {
            for (xcb_visualtype_iterator_t visuals = xcb_depth_visuals_iterator(depths.data);
                 visuals.rem; xcb_visualtype_next(&visuals)) {
                if (visuals.data->visual_id == visual) return depths.data->depth == 32;
            }
        }
    }
    return false;
}

void TraySelection::SetOwner(uint32_t owner) {
    if (owner == owner_) return;
    // The queued call reads owner_ only when it runs: if the owner goes from 5 to 0 to 7 before
    // that, both signals say true.
    owner_ = owner;
    // Not from inside the native event handling: the receiver makes and maps windows.
    QMetaObject::invokeMethod(
        this, [this] { emit Changed(TrayPresent()); }, Qt::QueuedConnection);
}
