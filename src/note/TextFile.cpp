// SPDX-License-Identifier: GPL-3.0-or-later
#include "note/TextFile.h"

#include <QPointer>
#include <algorithm>
#include <string>

#include "note/Note.h"
#include "note/NoteEdit.h"
#include "platform/MessageBox.h"
#include "platform/RegularFile.h"
#include "platform/SafeSave.h"
#include "res/Strings.h"
#include "settings/ChooseFile.h"

namespace {

constexpr unsigned IDS_NOTE_TOO_LONG = 57377;
constexpr unsigned IDS_FILE_TOO_LARGE = 57382;
constexpr unsigned IDS_FILE_UNREADABLE = 57383;
constexpr unsigned IDS_TEXT_DOES_NOT_FIT = 57384;
constexpr unsigned IDS_FILE_NOT_CREATED = 57385;
constexpr unsigned IDS_TEXT_FILE_FILTER = 57386;
constexpr unsigned IDS_LOAD_TITLE = 57387;
constexpr unsigned IDS_SAVE_TITLE = 57388;

const QString kTextExtension = QStringLiteral("TXT");

void Say(unsigned stringId) {
    AfxMessageBox(stringId, MB_OK | MB_ICONSTOP);
}

}  // namespace

bool ChooseTextFile(bool open, const QString& initialFolder, QString* path) {
    return ChooseFile(open ? TRUE : FALSE, LoadString(IDS_TEXT_FILE_FILTER), kTextExtension, path,
                      LoadString(open ? IDS_LOAD_TITLE : IDS_SAVE_TITLE), initialFolder) != FALSE;
}

void OnLoadText(CNote* note) {
    if (!note || !note->edit) return;
    if (CopyText(note->edit).size() > kMaxTextFileBytes) {
        Say(IDS_NOTE_TOO_LONG);
        return;
    }
    // The chooser runs a loop of its own, in which the note may be discarded.
    const QPointer<CNote> guard(note);
    QString path;
    if (!ChooseTextFile(true, note->workFolder, &path)) return;
    if (guard && !guard->IsDestroyed()) LoadTextFile(guard, path);
}

bool LoadTextFile(CNote* note, const QString& path) {
    if (!note || !note->edit) return false;
    std::string text;
    switch (ReadRegularFile(path, kMaxTextFileBytes, &text)) {
        case FileRead::TooLarge:
            Say(IDS_FILE_TOO_LARGE);
            return false;
        case FileRead::Missing:
        case FileRead::Unreadable:
            Say(IDS_FILE_UNREADABLE);
            return false;
        case FileRead::Read:
            break;
    }
    text.resize(std::min(text.size(), text.find('\0')));
    if (!InsertText(note->edit, text, -1)) {
        Say(IDS_TEXT_DOES_NOT_FIT);
        return false;
    }
    note->modified = 1;
    return true;
}

void OnSaveText(CNote* note) {
    if (!note || !note->edit) return;
    const QPointer<CNote> guard(note);
    QString path;
    if (!ChooseTextFile(false, note->workFolder, &path)) return;
    if (guard && !guard->IsDestroyed()) SaveTextFile(guard, path);
}

bool SaveTextFile(CNote* note, const QString& path) {
    if (!note || !note->edit) return false;
    // Only a plain file is replaced: never a folder, a FIFO or a device.
    if (!SafeSave(path, CopyText(note->edit))) {
        Say(IDS_FILE_NOT_CREATED);
        return false;
    }
    return true;
}
