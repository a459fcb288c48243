// SPDX-License-Identifier: GPL-3.0-or-later
// Opening the note manager, and what the main frame tells the open one.
#include "manager/NoteManagerState.h"

#include "manager/ManagerHost.h"
#include "note/Note.h"
#include "platform/Window.h"
#include "res/CommandIds.h"

NoteManagerState::NoteManagerState(ManagerHost& host, QList<CNote*>& notes)
    : host(host), notes(notes) {}

void NoteManagerState::NotesChanged() const {
    if (!dialog) return;
    QPointer<CNoteManagerDlg> open = dialog;
    QMetaObject::invokeMethod(
        open,
        [open] {
            if (open) open->FollowNoteList();
        },
        Qt::QueuedConnection);
}

void NoteManagerState::StoreEditorText() const {
    if (dialog) dialog->StoreEditorText();
}

void NoteManagerState::OpenNoteManager() {
    if (dialog) {
        // One manager at a time (the command can also come from outside).
        SetForegroundWindow(dialog);
        return;
    }
    // No parent: the manager belongs to no note and outlives any of them.
    CNoteManagerDlg manager(*this);
    manager.selectedNote = managerSelection;
    const int result = manager.DoModal();

    CNote* note = manager.selectedNote;
    managerSelection = note && notes.contains(note) && !note->IsDestroyed() ? note : nullptr;
    if (result != ID_GOTO_NOTE || !managerSelection || !host.IsWindow()) return;
    if (managerSelection->IsFolded()) managerSelection->Unfold();
    SetForegroundWindow(managerSelection);
}
