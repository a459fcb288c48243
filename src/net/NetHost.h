// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Rect.h"

class CNote;
struct NoteSettings;

// What the network asks of the program around it.
class NetHost {
public:
    virtual ~NetHost() = default;

    // A received note: a new note at a free place, in the default colour.
    virtual CNote* CreateNote(const RECT* place, int colour) = 0;
    // The user name that goes out with a sent note.
    virtual const NoteSettings& Settings() const = 0;
    // 1 while the network runs for this run, as start-up found it; nothing is sent or
    // received otherwise.
    virtual int NetworkReady() const = 0;
    // False once the program has begun to end: no more notices of received notes.
    virtual bool IsWindow() const = 0;
};
