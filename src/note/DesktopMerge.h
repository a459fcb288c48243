// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

// Merging the desktop state file as another computer (or a sync tool) left it with the
// notes here. The desktop is a set of note records, each known by its bytes; the base is
// the set of the file as this program last read or wrote it. Nothing here knows a window.

// A record's bytes, hashed: two records are the same when their keys are.
using RecordKey = std::uint64_t;
RecordKey KeyOfRecord(std::string_view recordBytes);

// One note here: the record it was last read or written as (none for a note made here
// since), the record it would be saved as now, and whether it is in use (a press on it not
// yet let go, text being composed, a window open on its behalf): such a note never closes.
struct NoteHere {
    std::optional<RecordKey> synced;
    RecordKey now = 0;
    bool inUse = false;

    bool ChangedHere() const { return !synced || *synced != now; }
};

struct MergePlan {
    // Notes here whose record was discarded or changed elsewhere and which are unchanged
    // here: they close.
    std::vector<std::size_t> close;
    // Records of the file made or changed elsewhere: they come as notes.
    std::vector<std::size_t> add;
    // Notes changed here into a record the file now holds as well (the same change on both
    // sides): (note, record), no second note comes.
    std::vector<std::pair<std::size_t, std::size_t>> same;
};

// base: the records of the file as last read or written; file: its records now; here: the
// notes (indices of close and same count in it). Everything changed here stays, so a
// note changed on both sides ends as two notes.
MergePlan PlanMerge(const std::vector<RecordKey>& base, const std::vector<RecordKey>& file,
                    const std::vector<NoteHere>& here);

// The records of a sync tool's conflict copy that come as notes: those neither in the base
// nor held by a note here. Nothing closes for a copy.
std::vector<std::size_t> PlanConflictCopy(const std::vector<RecordKey>& base,
                                          const std::vector<RecordKey>& copy,
                                          const std::vector<NoteHere>& here);

// Whether name (in the folder of "duduzoz.dsk") is a conflict copy of it that a sync tool
// left beside it: Syncthing's "duduzoz.sync-conflict-*.dsk", Nextcloud's and Dropbox's
// "duduzoz (*conflicted copy*).dsk", ownCloud's "duduzoz_conflict-*.dsk" and Seafile's
// "duduzoz (SFConflict *).dsk".
bool IsConflictCopyName(const QString& name);
