// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop state file: the notes into the file and back, the autosave, the earlier
// desktops and the file moved aside, and the merge with what others made of the file.
#include "app/DesktopStateFile.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <ctime>
#include <utility>

#include "app/MainFrame.h"
#include "app/NotesOnScreen.h"
#include "manager/NoteManagerState.h"
#include "note/Note.h"
#include "note/NoteEdit.h"
#include "note/StateHistory.h"
#include "platform/FolderLock.h"
#include "platform/FolderWatch.h"
#include "platform/KeptCopies.h"
#include "platform/MessageBox.h"
#include "platform/ModalLoop.h"
#include "platform/SafeSave.h"
#include "platform/SystemInfo.h"
#include "res/Strings.h"

namespace {
constexpr UINT IDS_STATE_FILE_SHORT = 57360;
constexpr UINT IDS_STATE_NOT_SAVED = 57361;
constexpr UINT IDS_STATE_DAMAGED = 57374;

// Each note's text as it keeps it encoded: written straight into the file's bytes.
std::string_view TextOf(const CNote* note) {
    return note->Edit() ? std::string_view(note->Edit()->Cp949Text()) : std::string_view();
}

void AppendRecordOf(std::string* out, const CNote* note) {
    NoteRecord r;
    r.rect = note->noteRect;  // the unfolded rectangle, also of a folded note
    r.colorIndex = note->colorIndex;
    r.textColor = note->textColor;
    r.alarmState = static_cast<std::uint16_t>(note->alarmState);
    r.alarmTime = note->alarmTime;
    r.folded = static_cast<std::uint16_t>(note->folded);
    r.font = note->logFont;
    AppendNoteRecord(out, r, TextOf(note));
}

std::vector<RecordKey> KeysOf(const std::vector<NoteRecord>& records) {
    std::vector<RecordKey> keys;
    keys.reserve(records.size());
    std::string bytes;
    for (const NoteRecord& record : records) {
        bytes.clear();
        AppendNoteRecord(&bytes, record);
        keys.push_back(KeyOfRecord(bytes));
    }
    return keys;
}

std::vector<RecordKey> Sorted(std::vector<RecordKey> keys) {
    std::sort(keys.begin(), keys.end());
    return keys;
}

// A message that comes of a save or of the folder's watch waits for no answer there: it
// is shown once they are done.
void TellLater(CMainFrame& frame, const QString& text) {
    QMetaObject::invokeMethod(
        frame.MessagePort(), [text] { MessageBoxText(text, MB_OK | MB_ICONSTOP); },
        Qt::QueuedConnection);
}

// The user holds the note (a press not let go, text being composed) or a window is open on
// its behalf: closing it under them would pull it away mid-work.
bool InUse(const CNote* note) {
    return note->IsHeld() || (note->Edit() && note->Edit()->IsComposing()) || IsInputBlocked(note);
}

QString UnreadableMessage(const QString& path) {
    return QStringLiteral("\"%1\" 파일을 읽을 수 없습니다.").arg(path);
}

}  // namespace

DesktopStateFile::DesktopStateFile(CMainFrame& frame) : frame_(frame) {}

DesktopStateFile::~DesktopStateFile() = default;

void DesktopStateFile::StartAutosave() {
    autosave = std::make_unique<DesktopAutosave>(
        [this] { return StoreStateFile(stateFilePath); },
        [] { AfxMessageBox(IDS_STATE_NOT_SAVED, MB_OK | MB_ICONSTOP); });
}

std::string DesktopStateFile::StateFileBytes() const {
    return DesktopBytes(std::vector<CNote*>(frame_.allNotes.begin(), frame_.allNotes.end()), {},
                        nullptr);
}

std::string DesktopStateFile::DesktopBytes(const std::vector<CNote*>& notes,
                                           const std::vector<NoteRecord>& records,
                                           std::vector<RecordKey>* keys) const {
    const std::size_t count = std::min(notes.size() + records.size(), kMaxStoredNotes);
    const std::size_t fromNotes = std::min(notes.size(), count);
    std::size_t size = kStateHeaderSize;
    for (std::size_t i = 0; i < count; ++i)
        size += kNoteRecordFixedSize +
                (i < fromNotes ? TextOf(notes[i]).size() : records[i - fromNotes].text.size());
    std::string out;
    out.reserve(size);
    // The main window is an invisible point in the middle of the screen.
    const QSize screen = PrimaryScreenSize();
    AppendStateHeader(&out, screen.width() / 2, screen.height() / 2, count);
    if (keys) {
        keys->clear();
        keys->reserve(count);
    }
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t start = out.size();
        if (i < fromNotes)
            AppendRecordOf(&out, notes[i]);
        else
            AppendNoteRecord(&out, records[i - fromNotes]);
        if (keys) keys->push_back(KeyOfRecord(std::string_view(out).substr(start)));
    }
    return out;
}

bool DesktopStateFile::StoreStateFile(const QString& path) {
    if (path != stateFilePath) return SafeSave(path, StateFileBytes());
    if (watch) watch->Watch(QFileInfo(path).absolutePath());
    bool saved = false;
    {
        // No other copy reads or replaces the file between this reading and this renaming.
        FolderLock::Hold hold(lock);
        // A sync tool takes no lock: what it puts there while the file is written is merged
        // too, and written again (a few times at most, then saved over).
        constexpr int kTries = 3;
        for (int attempt = 1;; ++attempt) {
            if (!stateFileToMoveAside && StampOf(path) != baseStamp_)
                unshown_.Absorb(Plan(ReadOnDisk()));
            if (stateFileToMoveAside) {
                // Nothing is saved over what could not be read until it is out of the way.
                const QFileInfo there(path);
                if (MoveAsideDamaged(path, std::time(nullptr)).isEmpty() &&
                    (there.exists() || there.isSymLink())) {
                    ShowUnshownSoon();
                    return false;
                }
                stateFileToMoveAside = false;
                baseStamp_ = StampOf(path);
            }
            // The merged desktop: the notes that stay and the records that come.
            std::vector<CNote*> notes;
            notes.reserve(static_cast<std::size_t>(frame_.allNotes.size()));
            for (CNote* note : frame_.allNotes) {
                const bool closing =
                    std::any_of(unshown_.close.begin(), unshown_.close.end(),
                                [note](const Incoming::Closing& c) { return c.note == note; });
                if (!closing) notes.push_back(note);
            }
            std::vector<RecordKey> keys;
            const std::string bytes = DesktopBytes(notes, unshown_.add, &keys);
            FileStamp written;
            QString error;
            const FileStamp over = baseStamp_;
            saved =
                SafeSave(path, bytes, &error, true, &written, attempt < kTries ? &over : nullptr);
            if (!saved && error == kChangedMeanwhile) continue;
            if (saved) {
                // What was written is the base, and each note the record it was written as.
                for (std::size_t i = 0; i < keys.size(); ++i) {
                    if (i < notes.size())
                        SetSynced(notes[i], keys[i]);
                    else
                        unshown_.addKeys[i - notes.size()] = keys[i];
                }
                std::erase_if(synced_,
                              [](const auto& entry) { return entry.second.note.isNull(); });
                base_ = Sorted(std::move(keys));
                baseStamp_ = written;
                if (autosave) autosave->Saved();
            }
            break;
        }
    }
    ShowUnshownSoon();
    return saved;
}

void DesktopStateFile::ShowUnshownSoon() {
    // The notes come and go once the save is done, outside the lock, and never while the
    // program saves on its way out (the display may be gone).
    if (unshown_.Empty() || showQueued_) return;
    showQueued_ = true;
    QMetaObject::invokeMethod(
        frame_.MessagePort(),
        [this] {
            showQueued_ = false;
            Show(std::exchange(unshown_, {}));
        },
        Qt::QueuedConnection);
}

void DesktopStateFile::Incoming::Absorb(Incoming&& later) {
    for (Closing& c : later.close) close.push_back(std::move(c));
    for (NoteRecord& r : later.add) add.push_back(std::move(r));
    for (auto& k : later.addKeys) addKeys.push_back(k);
    if (!later.message.isEmpty()) message = later.message;
    saveSoon = saveSoon || later.saveSoon;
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

QString DesktopStateFile::MoveDesktopAside() {
    const QString kept = MoveAsideDamaged(stateFilePath, std::time(nullptr));
    if (!kept.isEmpty()) return u' ' + KeptAsideNotice(kept);
    stateFileToMoveAside = true;
    return u' ' + NotKeptNotice(stateFilePath);
}

QString DesktopStateFile::DamagedMessage(const StateFileContents& contents,
                                         const QString& kept) const {
    if (contents.status == StateFileContents::TooShort)
        return FormatString1(IDS_STATE_FILE_SHORT, stateFilePath) + kept;
    if (contents.status == StateFileContents::Damaged) return LoadString(IDS_STATE_DAMAGED) + kept;
    // A file that ended early goes aside without a word, unless it could not.
    if (stateFileToMoveAside) return NotKeptNotice(stateFilePath);
    return QString();
}

CNote* DesktopStateFile::MakeStoredNote(const NoteRecord& r,
                                        const std::vector<ScreenSpace>& screens, bool reveal,
                                        bool* placedElsewhere) {
    auto* note = new CNote(&frame_, frame_.noteBitmaps);
    // A note from a screen that is gone comes onto one that is there, one under a panel
    // comes out from under it, and one too small to hold grows.
    note->noteRect = PlaceStoredNote(r.rect, r.folded != 0, screens);
    note->colorIndex = r.colorIndex;
    note->textColor = r.textColor;
    note->alarmTime = r.alarmTime;
    note->folded = r.folded != 0 ? 1 : 0;
    note->logFont = r.font;
    // A note that comes while the user works elsewhere takes no focus from there.
    if (!reveal) note->setAttribute(Qt::WA_ShowWithoutActivating);
    // Folds a folded note and shows or hides it as the notes are.
    note->CreateNoteWindow(r.text, reveal);
    if (!reveal) note->setAttribute(Qt::WA_ShowWithoutActivating, false);
    if (note->folded) note->Fold();
    note->modified = 0;
    if (r.alarmState != AlarmNone) {
        // A note stored while ringing rings again at the first check once its time is due.
        note->alarmState = AlarmSet;
        frame_.alarms.AddAlarmNote(note);
        note->update();
    }
    // Where and how large the window came out is what is saved.
    *placedElsewhere = *placedElsewhere || note->noteRect != r.rect;
    return note;
}

bool DesktopStateFile::AddNotes(const std::vector<const NoteRecord*>& records, bool reveal,
                                const std::vector<std::optional<RecordKey>>* keys) {
    if (records.empty()) return false;
    const std::vector<ScreenSpace> screens = ScreenSpaces();
    const CNote::WindowBatch batch;
    bool placedElsewhere = false;
    for (std::size_t k = 0; k < records.size(); ++k) {
        CNote* note = MakeStoredNote(*records[k], screens, reveal, &placedElsewhere);
        frame_.allNotes.append(note);
        if (keys && (*keys)[k]) SetSynced(note, *(*keys)[k]);
    }
    return placedElsewhere;
}

bool DesktopStateFile::ReadStateFile(const QString& path) {
    // The desktop's own file, when it cannot be read whole, is moved aside before
    // anything is saved over it.
    const bool desktop = path == stateFilePath;
    RegularFile file;
    switch (file.Open(path)) {
        case RegularFile::Missing:
            return false;  // a first start
        case RegularFile::Unreadable:
            // There but not readable (no permission, a FIFO, a device): it may still hold
            // the user's notes and must not be saved over.
            if (!desktop) return false;
            {
                const QString text = UnreadableMessage(path) + MoveDesktopAside();
                // What stands there now (nothing, or what could not be moved) was told of.
                baseStamp_ = StampOf(path);
                MessageBoxText(text, MB_OK | MB_ICONSTOP);
            }
            return true;
        case RegularFile::Opened:
            break;
    }
    const FileStamp stamp = file.Stamp();
    const StateFileContents contents = ParseStateFile(file);
    file.Close();
    if (contents.status == StateFileContents::TooShort) {
        const QString text =
            FormatString1(IDS_STATE_FILE_SHORT, path) + (desktop ? MoveDesktopAside() : QString());
        if (desktop) baseStamp_ = StampOf(path);
        MessageBoxText(text, MB_OK | MB_ICONSTOP);
        return true;
    }
    std::vector<const NoteRecord*> records;
    for (const NoteRecord& r : contents.notes) records.push_back(&r);
    std::vector<RecordKey> keys;
    std::vector<std::optional<RecordKey>> synced;
    if (desktop) {
        keys = KeysOf(contents.notes);
        synced.assign(keys.begin(), keys.end());
    }
    const bool changed = AddNotes(records, true, desktop ? &synced : nullptr);
    if (desktop) {
        base_ = Sorted(std::move(keys));
        baseStamp_ = stamp;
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
    if (desktop) {
        const QString message = DamagedMessage(contents, MoveDesktopAside());
        if (!message.isEmpty()) MessageBoxText(message, MB_OK | MB_ICONSTOP);
    } else if (contents.status == StateFileContents::Damaged) {
        MessageBoxText(LoadString(IDS_STATE_DAMAGED), MB_OK | MB_ICONSTOP);
    }
    return true;
}

// --- The file as others change it. ---

const RecordKey* DesktopStateFile::SyncedKey(const CNote* note) const {
    const auto it = synced_.find(note);
    // An entry of a note that is gone is no entry of another one made where it was.
    if (it == synced_.end() || it->second.note.data() != note) return nullptr;
    return &it->second.key;
}

void DesktopStateFile::SetSynced(CNote* note, RecordKey key) {
    synced_[note] = Synced{note, key};
}

std::vector<NoteHere> DesktopStateFile::NotesHere() const {
    std::vector<NoteHere> here;
    here.reserve(static_cast<std::size_t>(frame_.allNotes.size()));
    std::string bytes;
    for (const CNote* note : frame_.allNotes) {
        NoteHere h;
        if (const RecordKey* key = SyncedKey(note)) h.synced = *key;
        bytes.clear();
        AppendRecordOf(&bytes, note);
        h.now = KeyOfRecord(bytes);
        h.inUse = InUse(note);
        here.push_back(h);
    }
    return here;
}

DesktopStateFile::OnDisk DesktopStateFile::ReadOnDisk() const {
    OnDisk disk;
    RegularFile file;
    disk.status = file.Open(stateFilePath);
    if (disk.status != RegularFile::Opened) {
        disk.stamp = StampOf(stateFilePath);
        return disk;
    }
    disk.stamp = file.Stamp();
    disk.contents = ParseStateFile(file);
    disk.keys = KeysOf(disk.contents.notes);
    return disk;
}

void DesktopStateFile::TakeInOutsideChange() {
    if (!frame_.IsWindow() || stateFilePath.isEmpty()) return;
    // The program's own last write, or what it read last.
    if (StampOf(stateFilePath) == baseStamp_) return;
    unshown_.Absorb(Plan(ReadOnDisk()));
    Show(std::exchange(unshown_, {}));
}

DesktopStateFile::Incoming DesktopStateFile::Plan(const OnDisk& disk) {
    Incoming incoming;
    switch (disk.status) {
        case RegularFile::Missing:
            // Nothing to go by (a folder unmounted, a file removed): the notes stay, and the
            // next save makes the file again.
            baseStamp_ = disk.stamp;
            return incoming;
        case RegularFile::Unreadable:
            incoming.message = UnreadableMessage(stateFilePath) + MoveDesktopAside();
            incoming.saveSoon = true;
            baseStamp_ = StampOf(stateFilePath);
            return incoming;
        case RegularFile::Opened:
            break;
    }
    if (!disk.contents.readWhole) {
        // What could be read of a damaged file closes nothing; its new notes come, and the
        // file goes aside as at start-up.
        for (std::size_t j : PlanConflictCopy(base_, disk.keys, NotesHere())) {
            incoming.add.push_back(disk.contents.notes[j]);
            incoming.addKeys.emplace_back();
        }
        incoming.message = DamagedMessage(disk.contents, MoveDesktopAside());
        incoming.saveSoon = true;
        baseStamp_ = StampOf(stateFilePath);
        return incoming;
    }
    std::vector<RecordKey> fileKeys = Sorted(disk.keys);
    if (fileKeys == base_) {
        // Touched, or written again as it was.
        baseStamp_ = disk.stamp;
        return incoming;
    }
    // Text typed in the manager's editor is a change here.
    frame_.noteManager->StoreEditorText();
    const QList<CNote*>& notes = frame_.allNotes;
    const std::vector<NoteHere> here = NotesHere();
    const MergePlan plan = PlanMerge(base_, disk.keys, here);
    for (const auto& [i, j] : plan.same) SetSynced(notes[i], disk.keys[j]);
    for (std::size_t i : plan.close) incoming.close.push_back({notes[i], here[i].now});
    for (std::size_t j : plan.add) {
        incoming.add.push_back(disk.contents.notes[j]);
        incoming.addKeys.emplace_back(disk.keys[j]);
    }
    base_ = std::move(fileKeys);
    baseStamp_ = disk.stamp;
    return incoming;
}

void DesktopStateFile::Show(const Incoming& incoming) {
    if (!frame_.IsWindow() || incoming.Empty()) return;
    const bool waiting = autosave && autosave->Pending();
    // Closed without the discard sound and without a question; one changed or taken hold
    // of since it was decided stays.
    const std::string sound = frame_.settings.discardSound;
    frame_.settings.discardSound.clear();
    std::string bytes;
    bool kept = false;
    for (const Incoming::Closing& closing : incoming.close) {
        CNote* note = closing.note;
        if (!note || note->IsDestroyed() || !frame_.allNotes.contains(note)) continue;
        bytes.clear();
        AppendRecordOf(&bytes, note);
        if (KeyOfRecord(bytes) != closing.key || InUse(note)) {
            kept = true;
            continue;
        }
        note->DestroyNote();
    }
    frame_.settings.discardSound = sound;
    std::vector<const NoteRecord*> records;
    for (const NoteRecord& record : incoming.add) records.push_back(&record);
    const bool placedElsewhere = AddNotes(records, false, &incoming.addKeys);
    if (!incoming.add.empty()) frame_.noteManager->NotesChanged();
    if (!incoming.message.isEmpty()) TellLater(frame_, incoming.message);
    // What came and went is the file's own: nothing is saved for it, unless a change here
    // was waiting already, a note had to be placed elsewhere on this computer's screens or
    // stayed, or the file went aside.
    if (incoming.saveSoon || placedElsewhere || kept)
        NoteChanged();
    else if (autosave && !waiting)
        autosave->Saved();
}

void DesktopStateFile::TakeInConflictCopies() {
    if (stateFilePath.isEmpty()) return;
    const QFileInfo state(stateFilePath);
    const QDir folder = state.absoluteDir();
    const std::time_t now = std::time(nullptr);
    bool came = false;
    for (const QString& name :
         folder.entryList(QDir::Files | QDir::System | QDir::Hidden, QDir::Name)) {
        if (!IsConflictCopyName(name)) continue;
        const QString path = folder.filePath(name);
        RegularFile file;
        if (file.Open(path) == RegularFile::Opened) {
            const StateFileContents copy = ParseStateFile(file);
            file.Close();
            std::vector<const NoteRecord*> fresh;
            for (std::size_t j : PlanConflictCopy(base_, KeysOf(copy.notes), NotesHere()))
                fresh.push_back(&copy.notes[j]);
            AddNotes(fresh, false, nullptr);
            came = came || !fresh.empty();
        }
        // Kept, whatever it held, under a name no sync tool's copy has.
        MoveToKeptCopy(path, stateFilePath, QStringLiteral("merged"), now);
    }
    if (!came) return;
    NoteChanged();
    frame_.noteManager->NotesChanged();
}
