// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPointer>

#include "manager/NoteManagerDlg.h"

// The main frame's hold on the note manager: the window while it is open.
struct NoteManagerState {
    QPointer<CNoteManagerDlg> dialog;

    // The main frame's list of notes has changed: the open manager catches up once the
    // change is complete.
    void NotesChanged() const;
    // Text typed in the open manager's editor goes into its note before the notes are saved.
    void StoreEditorText() const;
};
