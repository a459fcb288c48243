// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/TraySelection.h"

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMetaObject>
#include <cstdlib>
#include <cstring>

#include "platform/X11.h"

TraySelection::TraySelection() {
    xcb_connection_t* c = X11Connection();
    if (!c) return;
    const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(c, &xcb_xfixes_id);
    if (!xfixes || !xfixes->present) return;
    const xcb_window_t root = X11Root(c);
    if (root == XCB_WINDOW_NONE) return;

    const QByteArray name = "_NET_SYSTEM_TRAY_S" + QByteArray::number(X11ScreenNumber());
    // Qt has asked for the version on this connection already; the answer is not waited for.
    xcb_discard_reply(
        c,
        xcb_xfixes_query_version(c, XCB_XFIXES_MAJOR_VERSION, XCB_XFIXES_MINOR_VERSION).sequence);
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<uint16_t>(name.size()), name.constData()), nullptr);
    if (!atom) return;
    selection_ = atom->atom;
    std::free(atom);

    notifyEvent_ = static_cast<uint8_t>(xfixes->first_event + XCB_XFIXES_SELECTION_NOTIFY);
    QCoreApplication::instance()->installNativeEventFilter(this);
    // Watched before the owner is read, so that no change falls between the two.
    xcb_xfixes_select_selection_input(c, root, selection_,
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    if (xcb_get_selection_owner_reply_t* owner =
            xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection_), nullptr)) {
        owner_ = owner->owner;
        std::free(owner);
    }
    watching_ = true;
}

TraySelection::~TraySelection() {
    if (watching_ && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool TraySelection::nativeEventFilter(const QByteArray& type, void* message, qintptr*) {
    if (!watching_ || type != "xcb_generic_event_t") return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7F) != notifyEvent_) return false;
    const auto* notify = reinterpret_cast<xcb_xfixes_selection_notify_event_t*>(event);
    if (notify->selection != selection_) return false;
    // A tray that ends or closes its connection leaves the selection without owner.
    SetOwner(notify->subtype == XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER ? notify->owner
                                                                               : XCB_NONE);
    return false;  // Qt's own tray code may want it as well
}

void TraySelection::SetOwner(uint32_t owner) {
    const bool was = TrayPresent();
    owner_ = owner;
    if (was == TrayPresent()) return;
    // Not from inside the native event handling: the receiver makes and maps windows.
    QMetaObject::invokeMethod(
        this, [this] { emit Changed(TrayPresent()); }, Qt::QueuedConnection);
}
