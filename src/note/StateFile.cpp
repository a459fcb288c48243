// SPDX-License-Identifier: GPL-3.0-or-later
#include "note/StateFile.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstring>
#include <ctime>
#include <new>

#include "app/DesktopAutosave.h"
#include "app/MainFrame.h"
#include "app/NotesOnScreen.h"
#include "note/Note.h"
#include "note/NoteEdit.h"
#include "note/StateHistory.h"
#include "platform/Bytes.h"
#include "platform/Cp949.h"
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

namespace {

// The file's bytes in order from a span of memory.
class MemorySource {
public:
    explicit MemorySource(std::string_view bytes) : bytes_(bytes) {}
    std::size_t Read(char* buffer, std::size_t n) {
        const std::size_t take = std::min(n, bytes_.size() - pos_);
        std::memcpy(buffer, bytes_.data() + pos_, take);
        pos_ += take;
        return take;
    }

private:
    std::string_view bytes_;
    std::size_t pos_ = 0;
};

// The fields of a record before its size check, and those after it before the text.
constexpr std::size_t kRecordHead = 34;
constexpr std::size_t kRecordTail = LogFont::kStoredSize + 2;
static_assert(kRecordHead + kRecordTail == kNoteRecordFixedSize);

// One record after another, as far as the header's count and the bytes go.
template <typename Source>
StateFileContents Parse(Source& source, std::uint64_t size) {
    StateFileContents result;
    char header[kStateHeaderSize];
    if (source.Read(header, sizeof header) < sizeof header) {
        result.status = StateFileContents::TooShort;
        return result;
    }
    ByteReader h(std::string_view(header, sizeof header));
    std::uint16_t count = 0;
    h.U16(&result.mainLeft);
    h.U16(&result.mainTop);
    h.U16(&count);
    const std::uint64_t records = size > kStateHeaderSize ? size - kStateHeaderSize : 0;
    result.notes.reserve(std::min<std::uint64_t>(count, records / kNoteRecordFixedSize));
    bool cutShort = false;
    for (unsigned i = 0; i < count && result.status == StateFileContents::Complete; ++i) {
        NoteRecord note;
        std::uint16_t sizeCheck = 0;
        std::uint16_t length = 0;
        char fixed[kNoteRecordFixedSize];
        // The fields up to the fold state, then the check, then the font and the length.
        if (source.Read(fixed, kRecordHead) < kRecordHead) {
            result.status = StateFileContents::Ended;
            break;
        }
        ByteReader r(std::string_view(fixed, kRecordHead));
        r.I32(&note.rect.left);
        r.I32(&note.rect.top);
        r.I32(&note.rect.right);
        r.I32(&note.rect.bottom);
        r.I32(&note.colorIndex);
        r.U16(&sizeCheck);
        r.U32(&note.textColor);
        r.U16(&note.alarmState);
        r.I32(&note.alarmTime);
        r.U16(&note.folded);
        if (static_cast<std::int32_t>(sizeCheck) != SizeSum(note.rect)) {
            result.status = StateFileContents::Damaged;
            break;
        }
        if (source.Read(fixed + kRecordHead, kRecordTail) < kRecordTail) {
            result.status = StateFileContents::Ended;
            break;
        }
        ByteReader t(std::string_view(fixed + kRecordHead, kRecordTail));
        t.Font(&note.font);
        t.U16(&length);
        try {
            note.text.resize(length);
            note.text.resize(source.Read(note.text.data(), length));
            cutShort = cutShort || note.text.size() < length;
            result.notes.push_back(std::move(note));
        } catch (const std::bad_alloc&) {
            result.status = StateFileContents::Damaged;
        }
    }
    char more = 0;
    result.readWhole =
        result.status == StateFileContents::Complete && !cutShort && source.Read(&more, 1) == 0;
    // More than the format has room for is nobody's file.
    if (size > kMaxStateFileBytes) {
        result.status = StateFileContents::Damaged;
        result.readWhole = false;
    }
    return result;
}

}  // namespace

StateFileContents ParseStateFile(std::string_view bytes) {
    MemorySource source(bytes);
    return Parse(source, bytes.size());
}

StateFileContents ParseStateFile(RegularFile& file) {
    return Parse(file, file.Size());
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
        auto* note = new CNote(this, noteBitmaps);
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
            AddAlarmNote(note);
            note->update();
        }
        // Where and how large the window came out is what is saved.
        changed = changed || note->noteRect != r.rect;
        allNotes.append(note);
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
