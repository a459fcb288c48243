// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPointer>
#include <QString>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/DesktopAutosave.h"
#include "note/DesktopMerge.h"
#include "note/StateFile.h"
#include "platform/Messages.h"
#include "platform/RegularFile.h"

class CMainFrame;
class CNote;
class FolderLock;
class FolderWatch;
struct ScreenSpace;

// The desktop state file "duduzoz.dsk" and what keeps it: the notes of the main frame's
// registry into a file and back (the desktop's own file, and bundles in the same format),
// the autosave after every change, the ring of earlier desktops beside the file, and a
// file that could not be read whole, which is moved aside before anything is saved over it.
//
// Other copies of the program (on other computers sharing the folder) and sync tools
// change the desktop's own file too. What the file held when this program last read or
// wrote it is the base; a file that is not the base any more, seen when it changes and
// again just before every save, is merged with the notes here: its new records come as
// notes, notes whose records it no longer holds close if they are unchanged here, and
// everything changed here stays. The save that follows holds the user folder's lock from
// reading the file to replacing it.
class DesktopStateFile {
public:
    explicit DesktopStateFile(CMainFrame& frame);
    ~DesktopStateFile();

    // Saves start a little after a change of any note (the desktop's own file only).
    void StartAutosave();
    // A note changed what the state file keeps of it, came or went: the desktop is saved
    // a little later.
    void NoteChanged();

    // Makes a note of every record of the file at path. True when the desktop must be
    // written again to hold it as read: a note was brought onto a screen or out from under
    // a panel or grew to the least size of a note, or the file could not be read whole
    // (the desktop's own file is then moved aside first).
    bool ReadStateFile(const QString& path);
    BOOL WriteStateFile(const QString& path);
    // WriteStateFile without its message: true when the file was written.
    bool StoreStateFile(const QString& path);
    // The state file's bytes for the notes as they are now.
    std::string StateFileBytes() const;
    // Before a bundle load or discarding all: the desktop as it is goes into the ring of
    // earlier states beside the state file (note/StateHistory).
    void KeepEarlierDesktop();

    // Something else gave the desktop's own file new contents: they are merged with the
    // notes here. Notes come open at their stored places without a sound and without
    // taking the focus; notes close without a sound or a question; a file that cannot be
    // read whole closes nothing and is moved aside as at start-up.
    void TakeInOutsideChange();
    // The conflict copies of the desktop's own file that sync tools leave beside it: their
    // records that neither the base nor a note here holds come as notes, and each copy is
    // then moved to "duduzoz.dsk.merged-<date>-<time>", never removed.
    void TakeInConflictCopies();

    QString stateFilePath;
    // The state file could not be read whole and not be moved aside either: nothing is
    // saved over it until it can be.
    bool stateFileToMoveAside = false;
    std::unique_ptr<DesktopAutosave> autosave;
    // The user folder's lock, held by every save of the desktop's own file from reading it
    // to replacing it, and the folder's watch, taken up again by each save (the folder may
    // have come back). Either may be null.
    FolderLock* lock = nullptr;
    FolderWatch* watch = nullptr;

private:
    // The desktop's own file as it stands now.
    struct OnDisk {
        RegularFile::Status status = RegularFile::Missing;
        FileStamp stamp;
        StateFileContents contents;
        std::vector<RecordKey> keys;  // of contents.notes
    };
    // What the file brings, decided before anything is written or shown.
    struct Incoming {
        struct Closing {
            QPointer<CNote> note;
            RecordKey key;  // what it was when decided: changed since, it stays
        };
        std::vector<Closing> close;
        std::vector<NoteRecord> add;
        // The base record each added note is; none for one new here (read from a damaged
        // file or a conflict copy).
        std::vector<std::optional<RecordKey>> addKeys;
        QString message;        // about a file that could not be read whole
        bool saveSoon = false;  // such a file went aside: the desktop is written again

        bool Empty() const { return close.empty() && add.empty() && message.isEmpty(); }
        void Absorb(Incoming&& later);
    };
    OnDisk ReadOnDisk() const;
    // Decides what the file on disk brings when it is not the base, which it becomes.
    Incoming Plan(const OnDisk& disk);
    // Closes and adds the notes decided; nothing is saved for it unless a note had to be
    // placed elsewhere or a file went aside.
    void Show(const Incoming& incoming);
    // Shows what a save merged once the save is done.
    void ShowUnshownSoon();
    // The bytes of notes and then of records, at most as many as the file holds; *keys gets
    // the key of each record written, in order.
    std::string DesktopBytes(const std::vector<CNote*>& notes,
                             const std::vector<NoteRecord>& records,
                             std::vector<RecordKey>* keys) const;
    // Makes notes of records, at their stored places, shown as the notes are; true when
    // one had to be placed elsewhere (then the desktop is saved soon).
    bool AddNotes(const std::vector<const NoteRecord*>& records, bool reveal,
                  const std::vector<std::optional<RecordKey>>* keys);
    CNote* MakeStoredNote(const NoteRecord& record, const std::vector<ScreenSpace>& screens,
                          bool reveal, bool* placedElsewhere);
    // The notes here as the merge sees them, in registry order.
    std::vector<NoteHere> NotesHere() const;
    const RecordKey* SyncedKey(const CNote* note) const;
    void SetSynced(CNote* note, RecordKey key);
    // Moves the desktop's own file aside as damaged; the sentence that tells where it went,
    // to add to the message about it.
    QString MoveDesktopAside();
    // The message about a file that could not be read whole, as at start-up.
    QString DamagedMessage(const StateFileContents& contents, const QString& kept) const;

    CMainFrame& frame_;
    std::vector<RecordKey> base_;  // sorted
    FileStamp baseStamp_;
    struct Synced {
        QPointer<CNote> note;
        RecordKey key;
    };
    std::unordered_map<const CNote*, Synced> synced_;
    // Merged into a file already written but not shown yet: every save until then writes
    // its records and leaves out its closing notes.
    Incoming unshown_;
    bool showQueued_ = false;
};
