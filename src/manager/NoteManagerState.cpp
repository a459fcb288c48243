// SPDX-License-Identifier: GPL-3.0-or-later
#include "manager/NoteManagerState.h"

#include "app/MainFrame.h"
#include "note/Note.h"
#include "platform/Window.h"
#include "res/CommandIds.h"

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

void CMainFrame::OpenNoteManager() {
    if (!noteManager) noteManager = std::make_unique<NoteManagerState>();
    if (noteManager->dialog) {
        // One manager at a time (the command can also come from outside).
        SetForegroundWindow(noteManager->dialog);
        return;
    }
    // No parent: the manager belongs to no note and outlives any of them.
    CNoteManagerDlg dialog(this, allNotes);
    dialog.selectedNote = managerSelection;
    const int result = dialog.DoModal();

    CNote* note = dialog.selectedNote;
    managerSelection = note && allNotes.contains(note) && !note->IsDestroyed() ? note : nullptr;
    if (result != ID_GOTO_NOTE || !managerSelection || !IsWindow()) return;
    if (managerSelection->IsFolded()) managerSelection->Unfold();
    SetForegroundWindow(managerSelection);
}
