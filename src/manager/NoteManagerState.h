// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QPointer>
#include <QString>

#include "manager/NoteManagerDlg.h"

class CNote;
class ManagerHost;

// The note manager as the main frame holds it: the window while it is open, over the
// registry's list of notes (which it may reorder), and the note it had selected last.
class NoteManagerState {
public:
    NoteManagerState(ManagerHost& host, QList<CNote*>& notes);

    // Command 32867, and the tray icon's default action when the manager is the default.
    // One at a time; closed by "쪽지로 가기", it brings its note forward.
    void OpenNoteManager();
    // The list of notes has changed: the open manager catches up once the change is
    // complete.
    void NotesChanged() const;
    // Text typed in the open manager's editor goes into its note before the notes are saved.
    void StoreEditorText() const;

    ManagerHost& host;
    QList<CNote*>& notes;
    QPointer<CNoteManagerDlg> dialog;
    // The note the manager opens on, once it has been closed with one selected.
    CNote* managerSelection = nullptr;
    // What the manager's "찾기" looked for last, for "다음 찾기" and the next "찾기".
    QString lastFindText;
};
