// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <xcb/xcb.h>

// The X server as Qt is connected to it: null, and none of this applies, when Qt is not
// on X11 (Wayland, offscreen).
xcb_connection_t* X11Connection();
inline bool OnX11() {
    return X11Connection() != nullptr;
}
// The screen the display name asks for (:0.1 is screen 1), and its root window.
int X11ScreenNumber();
xcb_window_t X11Root(xcb_connection_t* c);
// The atom of that name, made when the server has none yet (one round trip); 0 on failure.
xcb_atom_t X11InternAtom(xcb_connection_t* c, const char* name);
// Waits until the server has carried out everything sent so far (one round trip).
void X11Sync();
// Whether the X server that DISPLAY names takes a connection (one is made and closed
// again), before Qt tries and aborts.
bool X11DisplayReachable();
