// SPDX-License-Identifier: GPL-3.0-or-later
// Linked into every test program that makes main frames: their listeners take a free
// loopback port instead of the program's real port 2999 on every address.
#include <netinet/in.h>

#include "net/NetworkState.h"

namespace {
const bool kLoopbackListeners = [] {
    NetworkState::defaultPort = 0;
    NetworkState::defaultHost = INADDR_LOOPBACK;
    return true;
}();
}  // namespace
