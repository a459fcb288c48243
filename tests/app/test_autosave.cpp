// SPDX-License-Identifier: GPL-3.0-or-later
// Saving the desktop a little while after its notes change.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTest>
#include <optional>

#include "app/DesktopAutosave.h"
#include "common/FrameFixture.h"
#include "note/Note.h"
#include "note/StateFile.h"
#include "platform/Cp949.h"
#include "platform/SystemInfo.h"
#include "settings/NoteSettings.h"

namespace {

// Checks that changes to the desktop are saved after a quiet delay, or after a longest wait when
// they keep coming, and that starting the program asks for a save only when the desktop differs
// from its file. The first tests drive DesktopAutosave alone: its callbacks count into a Counts,
// whose succeed flag decides how the next save ends. The StartUp tests write a state file, start a
// main frame on it and look at whether its autosave is pending.
struct Counts {
    int saves = 0;
    // Failures reported through the second callback.
    int told = 0;
    bool succeed = true;
};

// The callbacks hold c by reference, so the Counts must outlive the autosave; the tests declare it
// first.
std::unique_ptr<DesktopAutosave> Autosave(Counts& c, int delayMs = 50, int longestMs = 200) {
    return std::make_unique<DesktopAutosave>(
        [&c] {
            ++c.saves;
            return c.succeed;
        },
        [&c] { ++c.told; }, delayMs, longestMs);
}

TEST(DesktopAutosave, ABurstOfChangesIsSavedOnceAfterItEnds) {
    Counts c;
    auto autosave = Autosave(c);
    // No events run between these calls and the checks, so no timer can fire yet.
    for (int i = 0; i < 5; ++i) autosave->Changed();
    EXPECT_TRUE(autosave->Pending());
    EXPECT_EQ(c.saves, 0);  // never at once
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.saves > 0; }));
    // Three times the delay, long enough for a wrongly scheduled second save to show.
    QTest::qWait(150);
    EXPECT_EQ(c.saves, 1);
    EXPECT_FALSE(autosave->Pending());
}

TEST(DesktopAutosave, ChangesThatKeepComingAreSavedMeanwhile) {
    Counts c;
    auto autosave = Autosave(c, 100, 200);
    // A change every few milliseconds never leaves the delay's quiet time.
    for (int i = 0; i < 200 && c.saves == 0; ++i) {
        autosave->Changed();
        QTest::qWait(5);
    }
    // The loop gives up after 200 rounds of 5 ms, about a second, well past the longest wait of
    // 200 ms.
    EXPECT_GE(c.saves, 1);
}

TEST(DesktopAutosave, AFailedSaveIsToldOnceAndTriedAgainWithTheNextChange) {
    Counts c;
    c.succeed = false;
    auto autosave = Autosave(c);
    autosave->Changed();
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.saves == 1; }));
    EXPECT_EQ(c.told, 1);
    EXPECT_TRUE(autosave->Pending());  // the change is still unsaved
    autosave->Changed();
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.saves == 2; }));
    // The second failure in a row is not told again.
    EXPECT_EQ(c.told, 1);
    c.succeed = true;
    autosave->Changed();
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.saves == 3; }));
    EXPECT_FALSE(autosave->Pending());
    // Failing again after a success is told again.
    c.succeed = false;
    autosave->Changed();
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.saves == 4; }));
    EXPECT_EQ(c.told, 2);
}

TEST(DesktopAutosave, FlushSavedAndStop) {
    Counts c;
    // With delays of a minute no timer fires during the test, so a save can only come from Flush.
    auto autosave = Autosave(c, 60000, 60000);
    autosave->Flush();
    EXPECT_EQ(c.saves, 0);  // nothing waits
    autosave->Changed();
    autosave->Flush();
    // Flush saves within the call, without waiting for events.
    EXPECT_EQ(c.saves, 1);
    autosave->Changed();
    autosave->Saved();  // written by other means
    autosave->Flush();
    EXPECT_EQ(c.saves, 1);
    autosave->Stop();
    autosave->Changed();
    autosave->Flush();
    // After Stop a change is no longer taken up, so Flush finds nothing to write.
    EXPECT_EQ(c.saves, 1);
    EXPECT_FALSE(autosave->Pending());
}

// A main frame started on a desktop file the test writes (none when it is not given).
class StartUp : public frametest::FrameFixture<> {
protected:
    void SetUp() override {}  // each case starts its own frame
    // The files go after the base teardown, so anything written during it is removed too.
    void TearDown() override {
        FrameFixture::TearDown();
        RemoveStateFiles();
    }
    // QDir lists names with a leading dot only when Hidden is given.
    static void RemoveStateFiles() {
        QDir folder(DefaultUserFolder());
        for (const QString& name :
             folder.entryList({"duduzoz.dsk*", ".duduzoz.dsk*"}, QDir::Files | QDir::Hidden))
            folder.remove(name);
    }
    void Start(const std::optional<std::string>& file) {
        RemoveStateFiles();
        if (file) {
            // The file closes at the end of this block, so its bytes are on disk before the frame
            // starts.
            QFile f(DefaultUserFolder() + "duduzoz.dsk");
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(file->data(), static_cast<qint64>(file->size()));
        }
        FrameFixture::SetUp();
        // A fatal failure inside SetUp returns only from SetUp, so it must be checked before the
        // frame is used.
        if (HasFatalFailure()) return;
        // Whatever showing the notes brings has happened.
        for (CNote* note : frame->allNotes) ASSERT_TRUE(QTest::qWaitForWindowExposed(note));
        QCoreApplication::processEvents();
    }
};

NoteRecord StoredNote(RECT rect, const char* text) {
    NoteRecord note;
    note.rect = rect;
    note.font = DefaultNoteFont(96);
    note.text = ToCp949(QString::fromUtf8(text), true);
    return note;
}

TEST_F(StartUp, ReadingTheStoredNotesIsNoChangeButWhatReadingChangedIsSaved) {
    // On the 800 x 800 test screen.
    const NoteRecord first = StoredNote({544, 0, 784, 210}, "첫째");
    const NoteRecord second = StoredNote({100, 120, 340, 330}, "둘째");
    const std::string good = SerializeStateFile(400, 400, {first, second});
    // One bit is flipped 20 bytes into the second record: past the header, the first record's
    // fixed part and its text. The first record stays intact.
    std::string damaged = good;
    // The second record's size check.
    damaged[kStateHeaderSize + kNoteRecordFixedSize + first.text.size() + 20] ^= 1;
    const struct {
        const char* what;
        std::optional<std::string> file;
        // Whether a save must be pending after the start: true when the desktop no longer matches
        // the file.
        bool saved;
    } cases[] = {
        {"stored notes as they were", good, false},
        {"a note off every screen comes onto it",
         SerializeStateFile(400, 400, {first, StoredNote({5000, 5000, 5240, 5210}, "멀리")}), true},
        {"a damaged file", damaged, true},
        {"a file that ends inside a record", good.substr(0, good.size() - 60), true},
        {"a first start: one new note", std::nullopt, true},
        {"a file without notes: one new note", SerializeStateFile(400, 400, {}), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(Start(c.file));
        EXPECT_EQ(frame->stateFile.autosave->Pending(), c.saved);
        // Ends this case's frame before the next Start writes its own file.
        FrameFixture::TearDown();
    }
}

}  // namespace
