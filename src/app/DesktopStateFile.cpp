// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop state file: the notes into the file and back, the autosave, the earlier
// desktops and the file moved aside.
#include "app/DesktopStateFile.h"

#include <QFileInfo>
#include <algorithm>
#include <ctime>

#include "app/MainFrame.h"
#include "app/NotesOnScreen.h"
#include "note/Note.h"
#include "note/NoteEdit.h"
#include "note/StateFile.h"
#include "note/StateHistory.h"
#include "platform/MessageBox.h"
#include "platform/RegularFile.h"
#include "platform/SafeSave.h"
#include "platform/SystemInfo.h"
#include "res/Strings.h"

namespace {
constexpr UINT IDS_STATE_FILE_SHORT = 57360;
constexpr UINT IDS_STATE_NOT_SAVED = 57361;
constexpr UINT IDS_STATE_DAMAGED = 57374;
}  // namespace

DesktopStateFile::DesktopStateFile(CMainFrame& frame) : frame_(frame) {}

void DesktopStateFile::StartAutosave() {
    autosave = std::make_unique<DesktopAutosave>(
        [this] { return StoreStateFile(stateFilePath); },
        [] { AfxMessageBox(IDS_STATE_NOT_SAVED, MB_OK | MB_ICONSTOP); });
}

std::string DesktopStateFile::StateFileBytes() const {
    // Each note's text as it keeps it encoded: written straight into the file's bytes.
    auto text = [](const CNote* note) {
        return note->Edit() ? std::string_view(note->Edit()->Cp949Text()) : std::string_view();
    };
    const QList<CNote*>& notes = frame_.allNotes;
    const std::size_t count = std::min(static_cast<std::size_t>(notes.size()), kMaxStoredNotes);
    std::size_t size = kStateHeaderSize;
    for (std::size_t i = 0; i < count; ++i) size += kNoteRecordFixedSize + text(notes[i]).size();
    std::string out;
    out.reserve(size);
    // The main window is an invisible point in the middle of the screen.
    const QSize screen = PrimaryScreenSize();
    AppendStateHeader(&out, screen.width() / 2, screen.height() / 2, count);
    NoteRecord r;
    for (std::size_t i = 0; i < count; ++i) {
        const CNote* note = notes[i];
        r.rect = note->noteRect;  // the unfolded rectangle, also of a folded note
        r.colorIndex = note->colorIndex;
        r.textColor = note->textColor;
        r.alarmState = static_cast<std::uint16_t>(note->alarmState);
        r.alarmTime = note->alarmTime;
        r.folded = static_cast<std::uint16_t>(note->folded);
        r.font = note->logFont;
        AppendNoteRecord(&out, r, text(note));
    }
    return out;
}

bool DesktopStateFile::StoreStateFile(const QString& path) {
    if (path == stateFilePath && stateFileToMoveAside) {
        // Nothing is saved over what could not be read until it is out of the way.
        const QFileInfo there(path);
        if (MoveAsideDamaged(path, std::time(nullptr)).isEmpty() &&
            (there.exists() || there.isSymLink()))
            return false;
        stateFileToMoveAside = false;
    }
    if (!SafeSave(path, StateFileBytes())) return false;
    if (path == stateFilePath && autosave) autosave->Saved();
    return true;
}

BOOL DesktopStateFile::WriteStateFile(const QString& path) {
    if (!StoreStateFile(path)) {
        AfxMessageBox(IDS_STATE_NOT_SAVED, MB_OK | MB_ICONSTOP);
        return FALSE;
    }
    return TRUE;
}

void DesktopStateFile::NoteChanged() {
    if (autosave) autosave->Changed();
}

void DesktopStateFile::KeepEarlierDesktop() {
    // The desktop as it is now, whether saved yet or not; the state file stays as it is.
    if (!frame_.allNotes.isEmpty())
        RotateStateRing(stateFilePath, StateFileBytes(), std::time(nullptr));
}

bool DesktopStateFile::ReadStateFile(const QString& path) {
    // The desktop's own file, when it cannot be read whole, is moved aside before
    // anything is saved over it: the sentence about that, for the message.
    const bool desktop = path == stateFilePath;
    auto moveAside = [&]() -> QString {
        if (!desktop) return QString();
        const QString kept = MoveAsideDamaged(path, std::time(nullptr));
        if (!kept.isEmpty()) return u' ' + KeptAsideNotice(kept);
        stateFileToMoveAside = true;
        return u' ' + NotKeptNotice(path);
    };
    RegularFile file;
    switch (file.Open(path)) {
        case RegularFile::Missing:
            return false;  // a first start
        case RegularFile::Unreadable:
            // There but not readable (no permission, a FIFO, a device): it may still hold
            // the user's notes and must not be saved over.
            if (!desktop) return false;
            MessageBoxText(
                QStringLiteral("\"%1\" 파일을 읽을 수 없습니다.").arg(path) + moveAside(),
                MB_OK | MB_ICONSTOP);
            return true;
        case RegularFile::Opened:
            break;
    }
    const StateFileContents contents = ParseStateFile(file);
    file.Close();
    if (contents.status == StateFileContents::TooShort) {
        MessageBoxText(FormatString1(IDS_STATE_FILE_SHORT, path) + moveAside(),
                       MB_OK | MB_ICONSTOP);
        return true;
    }
    bool changed = false;
    const std::vector<ScreenSpace> screens = ScreenSpaces();
    for (const NoteRecord& r : contents.notes) {
        auto* note = new CNote(&frame_, frame_.noteBitmaps);
        // A note from a screen that is gone comes onto one that is there, one under a
        // panel comes out from under it, and one too small to hold grows.
        note->noteRect = PlaceStoredNote(r.rect, r.folded != 0, screens);
        note->colorIndex = r.colorIndex;
        note->textColor = r.textColor;
        note->alarmTime = r.alarmTime;
        note->folded = r.folded != 0 ? 1 : 0;
        note->logFont = r.font;
        // Folds a folded note and shows or hides it as the notes are.
        note->CreateNoteWindow(r.text);
        if (note->folded) note->Fold();
        note->modified = 0;
        if (r.alarmState != AlarmNone) {
            // A note stored while ringing rings again at the first check once its time is due.
            note->alarmState = AlarmSet;
            frame_.alarms.AddAlarmNote(note);
            note->update();
        }
        // Where and how large the window came out is what is saved.
        changed = changed || note->noteRect != r.rect;
        frame_.allNotes.append(note);
    }
    if (contents.readWhole) {
        // A good desktop at start-up joins the ring of earlier states (the records read
        // whole give the file's bytes again).
        if (desktop && !contents.notes.empty())
            RotateStateRing(path,
                            SerializeStateFile(contents.mainLeft, contents.mainTop, contents.notes),
                            std::time(nullptr));
        return changed;
    }
    const QString kept = moveAside();
    if (contents.status == StateFileContents::Damaged)
        MessageBoxText(LoadString(IDS_STATE_DAMAGED) + kept, MB_OK | MB_ICONSTOP);
    else if (stateFileToMoveAside)
        MessageBoxText(NotKeptNotice(path), MB_OK | MB_ICONSTOP);
    return true;
}
