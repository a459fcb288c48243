// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <memory>
#include <string>

#include "app/DesktopAutosave.h"
#include "platform/Messages.h"

class CMainFrame;

// The desktop state file "duduzoz.dsk" and what keeps it: the notes of the main frame's
// registry into a file and back (the desktop's own file, and bundles in the same format),
// the autosave after every change, the ring of earlier desktops beside the file, and a
// file that could not be read whole, which is moved aside before anything is saved over it.
class DesktopStateFile {
public:
    explicit DesktopStateFile(CMainFrame& frame);

    // Saves start a little after a change of any note (the desktop's own file only).
    void StartAutosave();
    // A note changed what the state file keeps of it, came or went: the desktop is saved
    // a little later.
    void NoteChanged();

    // Makes a note of every record of the file at path. True when the desktop must be
    // written again to hold it as read: a note was brought onto a screen or out from under
    // a panel or grew to the least size of a note, or the file could not be read whole
    // (the desktop's own file is then moved aside first).
    bool ReadStateFile(const QString& path);
    BOOL WriteStateFile(const QString& path);
    // WriteStateFile without its message: true when the file was written.
    bool StoreStateFile(const QString& path);
    // The state file's bytes for the notes as they are now.
    std::string StateFileBytes() const;
    // Before a bundle load or discarding all: the desktop as it is goes into the ring of
    // earlier states beside the state file (note/StateHistory).
    void KeepEarlierDesktop();

    QString stateFilePath;
    // The state file could not be read whole and not be moved aside either: nothing is
    // saved over it until it can be.
    bool stateFileToMoveAside = false;
    std::unique_ptr<DesktopAutosave> autosave;

private:
    CMainFrame& frame_;
};
