// SPDX-License-Identifier: GPL-3.0-or-later
#include "note/TextFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QPointer>
#include <cerrno>
#include <string>

#include "app/ChooseFile.h"
#include "note/Note.h"
#include "note/NoteEdit.h"
#include "platform/MessageBox.h"
#include "platform/SafeSave.h"
#include "res/Strings.h"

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

enum class ReadResult { Read, TooLarge, Unreadable };

// Reads a plain file of at most kMaxTextFileBytes. Anything else is never opened for
// reading, so a FIFO or a device cannot hold the program up or feed it endlessly.
ReadResult ReadTextFile(const QString& path, std::string* bytes) {
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    if (name.isEmpty() || ::stat(name.constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return ReadResult::Unreadable;
    if (static_cast<std::size_t>(info.st_size) > kMaxTextFileBytes) return ReadResult::TooLarge;

    // Non-blocking, and checked again once open: the name may have been swapped for a
    // FIFO in between.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return ReadResult::Unreadable;
    ReadResult result = ReadResult::Read;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) result = ReadResult::Unreadable;
    std::string read;
    if (result == ReadResult::Read) {
        // One byte more than allowed tells a file that grew since it was measured.
        char buffer[kMaxTextFileBytes + 1];
        std::size_t got = 0;
        while (got < sizeof buffer) {
            const ssize_t n = ::read(fd, buffer + got, sizeof buffer - got);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                result = ReadResult::Unreadable;
                break;
            }
            if (n == 0) break;
            got += static_cast<std::size_t>(n);
        }
        if (result == ReadResult::Read && got > kMaxTextFileBytes) result = ReadResult::TooLarge;
        read.assign(buffer, got);
    }
    ::close(fd);
    if (result == ReadResult::Read && bytes) *bytes = read.substr(0, read.find('\0'));
    return result;
}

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
    switch (ReadTextFile(path, &text)) {
        case ReadResult::TooLarge:
            Say(IDS_FILE_TOO_LARGE);
            return false;
        case ReadResult::Unreadable:
            Say(IDS_FILE_UNREADABLE);
            return false;
        case ReadResult::Read:
            break;
    }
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

// Only a plain file is replaced: a save never puts a file where a folder, a FIFO or a
// device was.
bool MayReplace(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    if (name.isEmpty()) return false;
    if (::stat(name.constData(), &info) != 0) return errno == ENOENT;
    return S_ISREG(info.st_mode);
}

bool SaveTextFile(CNote* note, const QString& path) {
    if (!note || !note->edit) return false;
    if (!MayReplace(path) || !SafeSave(path, CopyText(note->edit))) {
        Say(IDS_FILE_NOT_CREATED);
        return false;
    }
    return true;
}
