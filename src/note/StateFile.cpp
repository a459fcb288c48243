// SPDX-License-Identifier: GPL-3.0-or-later
#include "note/StateFile.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <ctime>

#include "app/DesktopAutosave.h"
#include "app/MainFrame.h"
#include "app/NotesOnScreen.h"
#include "note/Note.h"
#include "note/NoteEdit.h"
#include "note/StateHistory.h"
#include "platform/Bytes.h"
#include "platform/Cp949.h"
#include "platform/MessageBox.h"
#include "platform/SafeSave.h"
#include "platform/SystemInfo.h"
#include "res/Strings.h"

namespace {
constexpr UINT IDS_STATE_FILE_SHORT = 57360;
constexpr UINT IDS_STATE_NOT_SAVED = 57361;
constexpr UINT IDS_STATE_DAMAGED = 57374;
}  // namespace

std::int32_t SizeSum(const RECT& r) {
    // Wraps like the 32-bit sum the file was checked with.
    const std::uint32_t w =
        static_cast<std::uint32_t>(r.right) - static_cast<std::uint32_t>(r.left);
    const std::uint32_t h =
        static_cast<std::uint32_t>(r.bottom) - static_cast<std::uint32_t>(r.top);
    return static_cast<std::int32_t>(w + h);
}

std::string StorableText(std::string_view text) {
    if (text.size() <= kMaxStoredText) return std::string(text);
    return CutCp949(text, kMaxStoredText);
}

RECT StorableRect(const RECT& r) {
    const std::int32_t sum = SizeSum(r);
    if (sum >= 0 && sum <= 65535 &&
        static_cast<std::int64_t>(r.right) - r.left + static_cast<std::int64_t>(r.bottom) - r.top ==
            sum)
        return r;
    std::int64_t w = std::max<std::int64_t>(0, static_cast<std::int64_t>(r.right) - r.left);
    std::int64_t h = std::max<std::int64_t>(0, static_cast<std::int64_t>(r.bottom) - r.top);
    if (w + h > 65535) {
        h = std::min<std::int64_t>(h, 32767);
        w = std::min<std::int64_t>(w, 65535 - h);
    }
    // The far sides must stay within 32 bits as well.
    w = std::min<std::int64_t>(w, INT32_MAX - static_cast<std::int64_t>(r.left));
    h = std::min<std::int64_t>(h, INT32_MAX - static_cast<std::int64_t>(r.top));
    return RECT{r.left, r.top, static_cast<std::int32_t>(r.left + w),
                static_cast<std::int32_t>(r.top + h)};
}

void AppendNoteRecord(std::string* out, const NoteRecord& note) {
    AppendNoteRecord(out, note, note.text);
}

void AppendNoteRecord(std::string* out, const NoteRecord& note, std::string_view text) {
    const RECT rect = StorableRect(note.rect);
    std::string cut;
    if (text.size() > kMaxStoredText) text = cut = StorableText(text);
    ByteWriter w(out);
    w.I32(rect.left);
    w.I32(rect.top);
    w.I32(rect.right);
    w.I32(rect.bottom);
    w.I32(note.colorIndex);
    w.U16(static_cast<std::uint16_t>(SizeSum(rect)));
    w.U32(note.textColor);
    w.U16(note.alarmState);
    w.I32(note.alarmTime);
    w.U16(note.folded);
    w.Font(note.font);
    w.U16(static_cast<std::uint16_t>(text.size()));
    w.Bytes(text);
}

void AppendStateHeader(std::string* out, std::int32_t mainLeft, std::int32_t mainTop,
                       std::size_t count) {
    ByteWriter w(out);
    w.U16(static_cast<std::uint16_t>(mainLeft));
    w.U16(static_cast<std::uint16_t>(mainTop));
    w.U16(static_cast<std::uint16_t>(count));
}

std::string SerializeStateFile(std::int32_t mainLeft, std::int32_t mainTop,
                               const std::vector<NoteRecord>& notes) {
    const std::size_t count = std::min(notes.size(), kMaxStoredNotes);
    std::string out;
    std::size_t size = kStateHeaderSize;
    for (std::size_t i = 0; i < count; ++i) size += kNoteRecordFixedSize + notes[i].text.size();
    out.reserve(size);
    AppendStateHeader(&out, mainLeft, mainTop, count);
    for (std::size_t i = 0; i < count; ++i) AppendNoteRecord(&out, notes[i]);
    return out;
}

StateFileContents ParseStateFile(std::string_view bytes) {
    StateFileContents result;
    ByteReader r(bytes);
    std::uint16_t count = 0;
    if (!r.Skip(4) || !r.U16(&count)) {
        result.status = StateFileContents::TooShort;
        return result;
    }
    result.notes.reserve(std::min<std::size_t>(count, r.Remaining() / kNoteRecordFixedSize));
    bool cutShort = false;
    for (unsigned i = 0; i < count; ++i) {
        NoteRecord note;
        std::uint16_t sizeCheck = 0;
        std::uint16_t length = 0;
        // The fields up to the fold state, then the check, then the font and the length.
        if (!(r.I32(&note.rect.left) && r.I32(&note.rect.top) && r.I32(&note.rect.right) &&
              r.I32(&note.rect.bottom) && r.I32(&note.colorIndex) && r.U16(&sizeCheck) &&
              r.U32(&note.textColor) && r.U16(&note.alarmState) && r.I32(&note.alarmTime) &&
              r.U16(&note.folded))) {
            result.status = StateFileContents::Ended;
            return result;
        }
        if (static_cast<std::int32_t>(sizeCheck) != SizeSum(note.rect)) {
            result.status = StateFileContents::Damaged;
            return result;
        }
        if (!r.Font(&note.font) || !r.U16(&length)) {
            result.status = StateFileContents::Ended;
            return result;
        }
        note.text = std::string(r.UpTo(length));
        if (note.text.size() < length) cutShort = true;
        result.notes.push_back(std::move(note));
    }
    result.readWhole = !cutShort && r.Remaining() == 0;
    return result;
}

// --- The main frame's side: notes to and from the file ---

std::string CMainFrame::StateFileBytes() const {
    // Each note's text as it keeps it encoded: written straight into the file's bytes.
    auto text = [](const CNote* note) {
        return note->Edit() ? std::string_view(note->Edit()->Cp949Text()) : std::string_view();
    };
    const std::size_t count = std::min(static_cast<std::size_t>(allNotes.size()), kMaxStoredNotes);
    std::size_t size = kStateHeaderSize;
    for (std::size_t i = 0; i < count; ++i) size += kNoteRecordFixedSize + text(allNotes[i]).size();
    std::string out;
    out.reserve(size);
    // The main window is an invisible point in the middle of the screen.
    const QSize screen = PrimaryScreenSize();
    AppendStateHeader(&out, screen.width() / 2, screen.height() / 2, count);
    NoteRecord r;
    for (std::size_t i = 0; i < count; ++i) {
        const CNote* note = allNotes[i];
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

bool CMainFrame::StoreStateFile(const QString& path) {
    if (!SafeSave(path, StateFileBytes())) return false;
    if (path == stateFilePath && autosave) autosave->Saved();
    return true;
}

BOOL CMainFrame::WriteStateFile(const QString& path) {
    if (!StoreStateFile(path)) {
        AfxMessageBox(IDS_STATE_NOT_SAVED, MB_OK | MB_ICONSTOP);
        return FALSE;
    }
    return TRUE;
}

void CMainFrame::NoteChanged() {
    if (autosave) autosave->Changed();
}

void CMainFrame::KeepEarlierDesktop() {
    // The desktop as it is now, whether saved yet or not; the state file stays as it is.
    if (!allNotes.isEmpty()) RotateStateRing(stateFilePath, StateFileBytes(), std::time(nullptr));
}

bool CMainFrame::ReadStateFile(const QString& path) {
    // The desktop's own file is kept before anything is saved over what could not be read.
    const bool desktop = path == stateFilePath;
    auto notice = [&](const QByteArray& bytes) {
        if (!desktop) return QString();
        const QString copy = KeepDamagedCopy(
            path, std::string_view(bytes.constData(), bytes.size()), std::time(nullptr));
        return copy.isEmpty() ? QString() : u' ' + DamagedCopyNotice(copy);
    };
    const QFileInfo info(path);
    if (info.exists() && info.isFile() && info.size() < qint64(kStateHeaderSize)) {
        QFile file(path);
        const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        MessageBoxText(FormatString1(IDS_STATE_FILE_SHORT, path) + notice(bytes),
                       MB_OK | MB_ICONSTOP);
        return true;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // Missing is a first start; a file that is there but cannot be read (no permission,
        // a read error) still holds the user's notes and must not be saved over.
        if (!desktop || !info.exists() || !info.isFile()) return false;
        const QString moved = MoveAsideUnreadable(path, std::time(nullptr));
        MessageBoxText(QStringLiteral("\"%1\" 파일을 읽을 수 없습니다.").arg(path) +
                           (moved.isEmpty() ? QString() : u' ' + DamagedCopyNotice(moved)),
                       MB_OK | MB_ICONSTOP);
        return true;
    }
    const QByteArray bytes = file.readAll();
    file.close();
    const StateFileContents contents =
        ParseStateFile(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    if (contents.status == StateFileContents::TooShort) {
        // Shortened since it was looked at.
        MessageBoxText(FormatString1(IDS_STATE_FILE_SHORT, path) + notice(bytes),
                       MB_OK | MB_ICONSTOP);
        return true;
    }
    bool moved = false;
    const std::vector<QRect> screens = ScreenAreas();
    for (const NoteRecord& r : contents.notes) {
        auto* note = new CNote(this, noteBitmaps);
        // A note from a screen that is gone comes onto one that is there.
        note->noteRect = PlaceStoredNote(r.rect, r.folded != 0, screens);
        moved = moved || note->noteRect != r.rect;  // the new place is saved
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
            AddAlarmNote(note);
            note->update();
        }
        allNotes.append(note);
    }
    if (contents.readWhole) {
        // A good desktop at start-up joins the ring of earlier states.
        if (desktop && !contents.notes.empty())
            RotateStateRing(path, std::string_view(bytes.constData(), bytes.size()),
                            std::time(nullptr));
        return moved;
    }
    const QString kept = notice(bytes);
    if (contents.status == StateFileContents::Damaged)
        MessageBoxText(LoadString(IDS_STATE_DAMAGED) + kept, MB_OK | MB_ICONSTOP);
    return true;
}
