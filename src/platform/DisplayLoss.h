// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

// Work for the moment the X server goes away. Qt's X11 connection then reports the loss
// with a warning ("The X11 connection broke") and calls exit() from inside the event
// loop, so nothing of the program's own exit path runs. Every message Qt reports passes
// through a handler that looks at the connection itself: the first one seen on the
// user-interface thread after the connection has broken runs work, while the program is
// still whole, and then the program ends with status 1 as Qt would end it, but without
// tearing down static objects under windows and sockets still in use. work must not
// touch the window system or show anything.
//
// One watch at a time; without an X connection (another platform) it does nothing.
class DisplayLossWatch {
public:
    explicit DisplayLossWatch(std::function<void()> work);
    ~DisplayLossWatch();
    DisplayLossWatch(const DisplayLossWatch&) = delete;
    DisplayLossWatch& operator=(const DisplayLossWatch&) = delete;
};
