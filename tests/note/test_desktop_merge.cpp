// SPDX-License-Identifier: GPL-3.0-or-later
// The merge of a desktop another computer wrote with the notes here, as sets of records.

#include <gtest/gtest.h>

#include "note/DesktopMerge.h"

namespace {

// A note here that was read or written as record `synced` (0: made here since) and would
// be saved as `now`.
NoteHere Here(RecordKey synced, RecordKey now, bool inUse = false) {
    NoteHere h;
    if (synced) h.synced = synced;
    h.now = now;
    h.inUse = inUse;
    return h;
}

using Pairs = std::vector<std::pair<std::size_t, std::size_t>>;

TEST(DesktopMerge, EveryChangeOnEitherSideSurvives) {
    const struct {
        const char* what;
        std::vector<RecordKey> base, file;
        std::vector<NoteHere> here;
        std::vector<std::size_t> close, add;
        Pairs same;
    } cases[] = {
        {"a note made elsewhere comes", {1}, {1, 2}, {Here(1, 1)}, {}, {1}, {}},
        {"a note discarded elsewhere closes here",
         {1, 2},
         {1},
         {Here(1, 1), Here(2, 2)},
         {1},
         {},
         {}},
        {"a note changed elsewhere: the old one closes, the new one comes",
         {1, 2},
         {1, 3},
         {Here(1, 1), Here(2, 2)},
         {1},
         {1},
         {}},
        {"discarded elsewhere but changed here: it stays",
         {1, 2},
         {1},
         {Here(1, 1), Here(2, 5)},
         {},
         {},
         {}},
        {"changed on both sides: both versions", {1}, {3}, {Here(1, 4)}, {}, {0}, {}},
        {"the same change on both sides: one note", {1}, {3}, {Here(1, 3)}, {}, {}, {{0, 0}}},
        {"a note made here stays when the file does not have it",
         {1},
         {1, 2},
         {Here(1, 1), Here(0, 7)},
         {},
         {1},
         {}},
        {"a note the user holds is never closed",
         {1, 2},
         {1},
         {Here(1, 1), Here(2, 2, true)},
         {},
         {},
         {}},
        {"two equal notes, one discarded elsewhere: one closes",
         {1, 1},
         {1},
         {Here(1, 1), Here(1, 1)},
         {0},
         {},
         {}},
        {"an equal note made elsewhere comes beside the one here",
         {1},
         {1, 1},
         {Here(1, 1)},
         {},
         {0},
         {}},
        {"nothing changed", {1, 2}, {2, 1}, {Here(1, 1), Here(2, 2)}, {}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const MergePlan plan = PlanMerge(c.base, c.file, c.here);
        EXPECT_EQ(plan.close, c.close);
        EXPECT_EQ(plan.add, c.add);
        EXPECT_EQ(plan.same, c.same);
    }
}

TEST(DesktopMerge, AConflictCopyBringsOnlyWhatNeitherTheFileNorANoteHereHolds) {
    // 1: in the base; 2: a note here changed to it; 3: only in the copy, twice.
    const std::vector<std::size_t> add =
        PlanConflictCopy({1}, {1, 2, 3, 3}, {Here(1, 1), Here(0, 2)});
    EXPECT_EQ(add, (std::vector<std::size_t>{2, 3}));
}

TEST(DesktopMerge, RecordsAreKnownByEveryByte) {
    EXPECT_EQ(KeyOfRecord("abc"), KeyOfRecord(std::string("abc")));
    EXPECT_NE(KeyOfRecord(std::string("ab\0c", 4)), KeyOfRecord(std::string("ab\0d", 4)));
}

TEST(DesktopMerge, ConflictCopiesOfTheSyncToolsAreToldByTheirNames) {
    const struct {
        const char* name;
        bool copy;
    } cases[] = {
        {"duduzoz.sync-conflict-20270104-081500-ABCDEFG.dsk", true},             // Syncthing
        {"duduzoz (conflicted copy 2027-01-04 081500).dsk", true},               // Nextcloud
        {"duduzoz (conflicted copy kim 2027-01-04 081500).dsk", true},           // Nextcloud, newer
        {"duduzoz (Kim's conflicted copy 2027-01-04).dsk", true},                // Dropbox
        {"duduzoz_conflict-20270104-081500.dsk", true},                          // ownCloud
        {"duduzoz (SFConflict kim@example.org 2027-01-04-08-15-00).dsk", true},  // Seafile
        {"duduzoz.dsk", false},
        {"duduzoz.dsk.1", false},
        {"duduzoz.dsk.damaged-20270104-081500", false},
        {"duduzoz.dsk.merged-20270104-081500", false},
        {"duduzoz.sync-conflict-20270104-081500-ABCDEFG.env", false},
        {"other.sync-conflict-20270104-081500-ABCDEFG.dsk", false},
        {".syncthing.duduzoz.dsk.tmp", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsConflictCopyName(c.name), c.copy) << c.name;
}

}  // namespace
