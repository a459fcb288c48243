// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Bundles ("쪽지 꾸러미"): sets of notes in files of the desktop state format, saved and
// loaded from the tray menu, and discarding all notes at once. The handlers are members
// of CMainFrame (SaveBundle, LoadBundle, DiscardAllNotes, declared in app/MainFrame.h);
// they choose files through ChooseFile.

#include "settings/ChooseFile.h"
