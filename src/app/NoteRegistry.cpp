// SPDX-License-Identifier: GPL-3.0-or-later
// The note registry of the main frame: creation and placement of new notes and the
// commands that act on all notes at once.
#include <QGuiApplication>
#include <QScreen>
#include <ctime>

#include "app/MainFrame.h"
#include "app/Placement.h"
#include "manager/NoteManagerState.h"
#include "platform/Cp949.h"
#include "platform/ModalLoop.h"
#include "platform/Sound.h"
#include "platform/Window.h"
#include "res/CommandIds.h"

int CMainFrame::nextColor = 0;

namespace {

int CurrentLocalSecond() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local.tm_sec;
}

// Notes the window manager minimised all at once ("show desktop") are out of sight although
// shown: the toggle then brings them back rather than hiding them.
bool AllNotesMinimized(const QList<CNote*>& notes) {
    for (const CNote* note : notes)
        if (!note->isMinimized()) return false;
    return true;
}

void PlayStoredSound(const std::string& cp949Name) {
    if (!cp949Name.empty()) PlaySoundFile(FromCp949(cp949Name));
}

}  // namespace

QRect CMainFrame::PlacementArea() const {
    if (QScreen* screen = QGuiApplication::primaryScreen()) return screen->availableGeometry();
    return QRect(0, 0, 1024, 768);
}

bool CMainFrame::IsSlotTaken(const RECT& cell) const {
    std::vector<RECT> rects;
    rects.reserve(allNotes.size());
    for (CNote* note : allNotes) rects.push_back(note->WindowRect());
    return ::IsSlotTaken(cell, rects);
}

RECT CMainFrame::FallbackSlot() const {
    return ::FallbackSlot(PlacementArea(), settings.noteWidth, settings.noteHeight,
                          CurrentLocalSecond());
}

RECT CMainFrame::FindFreeSlot() const {
    std::vector<RECT> rects;
    rects.reserve(allNotes.size());
    for (CNote* note : allNotes) rects.push_back(note->WindowRect());
    return ::FindFreeSlot(PlacementArea(), settings.noteWidth, settings.noteHeight, rects,
                          CurrentLocalSecond());
}

CNote* CMainFrame::CreateNote(const RECT* place, int colour) {
    const RECT rect = place ? *place : FindFreeSlot();
    if (colour == -1) colour = settings.rotateColors != 0 ? nextColor : settings.fixedColor;
    auto* note =
        new CNote(this, rect, settings.defaultFont, settings.textColor, noteBitmaps, colour);
    allNotes.append(note);
    NoteChanged();
    noteManager->NotesChanged();
    if (settings.soundsOn != 0) PlayStoredSound(settings.newNoteSound);
    // Shown activated, so that what the user types next goes into the new note; not while
    // a dialog is open (the manager's "새 쪽지", a note received under a dialog), whose
    // keys stay its own.
    if (!TopModalWindow() && !IsInputBlocked(note))
        SetForegroundWindow(note);
    else
        note->show();
    nextColor = (nextColor + 1) % 4;
    return note;
}

void CMainFrame::UnregisterNote(CNote* note) {
    if (settings.soundsOn != 0) PlayStoredSound(settings.discardSound);
    allNotes.removeOne(note);
    alarms.ForgetNote(note);
    if (noteManager->managerSelection == note) noteManager->managerSelection = nullptr;
    NoteChanged();
    noteManager->NotesChanged();
}

void CMainFrame::DestroyAllNotes(bool silent) {
    const std::string kept = settings.discardSound;
    if (silent) settings.discardSound.clear();
    const QList<CNote*> notes = allNotes;  // each note removes itself as it goes
    for (CNote* note : notes) note->DestroyNote();
    allNotes.clear();
    settings.discardSound = kept;
}

void CMainFrame::EnableNotes(bool enable) {
    for (CNote* note : allNotes) note->EnableNote(enable);
}

void CMainFrame::ShowAllNotes() {
    for (CNote* note : allNotes) note->ShowNote();
    settings.notesShown = 1;
}

void CMainFrame::HideAllNotes() {
    for (CNote* note : allNotes) note->HideNote();
    settings.notesShown = 0;
}

void CMainFrame::FoldAllNotes() {
    for (CNote* note : allNotes) note->Fold();
    if (settings.notesShown == 0) ShowAllNotes();
}

void CMainFrame::UnfoldAllNotes() {
    for (CNote* note : allNotes) note->Unfold();
    if (settings.notesShown == 0) ShowAllNotes();
}

void CMainFrame::ToggleNotes() {
    if (!IsWindow()) return;
    if (allNotes.isEmpty()) {
        CreateNote(nullptr, -1);
    } else if (settings.managerByDefault != 0) {
        // Posted: the manager runs a loop of its own, which the tray's handler must not wait in.
        PostCommand(this, ID_NOTE_MANAGER);
    } else if (settings.notesShown != 0 && !AllNotesMinimized(allNotes)) {
        HideAllNotes();
    } else {
        ShowAllNotes();
    }
}

void CMainFrame::RaiseNotes() {
    if (allNotes.isEmpty()) {
        CreateNote(nullptr, -1);
    } else {
        ShowAllNotes();
        if (CNote* last = allNotes.last()) SetForegroundWindow(last);
    }
}
