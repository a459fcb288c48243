// SPDX-License-Identifier: GPL-3.0-or-later
// Bundles and discarding all notes, with the questions and choosers answered by script.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "app/Bundles.h"
#include "app/MainFrame.h"
#include "common/FrameFixture.h"
#include "note/Note.h"
#include "note/NoteEdit.h"
#include "platform/MessageBox.h"
#include "platform/ModalLoop.h"
#include "platform/Sound.h"
#include "res/CommandIds.h"
#include "res/Strings.h"
#include "settings/NoteDialog.h"

namespace {

// Answers like the scripted services and notes what the program looked like meanwhile.
class WatchingModal : public ScriptedModalServices {
public:
    // The program's state while a question or chooser is up, taken before the scripted answer
    // returns.
    struct Moment {
        int modalDepth;
        int noteDialogOpen;
        int blockedNotes;
        QString currentFolder;
    };
    // Recording comes first, because once the base has answered, the caller goes on and the state
    // changes.
    int MessageBox(QWidget* owner, const QString& text, UINT type) override {
        moments.append(Now());
        return ScriptedModalServices::MessageBox(owner, text, type);
    }
    // Choosers share one list with questions, so moments follow the order in which both were
    // asked.
    bool ChooseFileName(QWidget* owner, const FileChooserRequest& r, QString* path) override {
        moments.append(Now());
        return ScriptedModalServices::ChooseFileName(owner, r, path);
    }
    // Without a frame only the modal depth and the current folder are filled in.
    Moment Now() const {
        int blocked = 0;
        if (frame)
            for (CNote* n : frame->allNotes) blocked += IsInputBlocked(n) ? 1 : 0;
        return {g_modalDepth, frame ? frame->noteDialogOpen : 0, blocked, QDir::currentPath()};
    }
    // Not owned; set once the frame exists and cleared before it goes.
    CMainFrame* frame = nullptr;
    // Clearing the script with Clear() leaves this list alone; a test that needs a fresh one
    // empties it itself.
    QList<Moment> moments;
};

// Starts each test with an empty desktop, a temporary work folder and no sounds on record.
class Bundles : public frametest::FrameFixture<WatchingModal> {
protected:
    void SetUp() override {
        FrameFixture::SetUp();
        // Without this check a failed base setup would go on to use a frame that may not exist.
        if (HasFatalFailure()) return;
        modal.frame = frame.get();
        frame->DestroyAllNotes(true);
        frame->workFolder = work.path() + "/";
        Settle();
        // Cleared last, so sounds from the start or from removing the first notes are not counted.
        sounds.played.clear();
    }
    void TearDown() override {
        modal.frame = nullptr;
        // The path comes from the frame, so the file must go before the base teardown. A test that
        // has already reset the frame skips this.
        if (frame) QFile::remove(StatePath());
        FrameFixture::TearDown();
    }
    QString StatePath() const { return frame ? frame->userFolder + "duduzoz.dsk" : QString(); }
    static void Put(const QString& path, const std::string& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes.data(), static_cast<qint64>(bytes.size()));
    }
    // A missing file reads as a marker text, so a file absent both before and after an action
    // compares as unchanged.
    static std::string Get(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : "<missing>";
    }
    // Three notes at distinct places with distinct texts.
    void MakeNotes() {
        for (const char* text : {"one", "two", "three"})
            InsertText(frame->CreateNote(nullptr, -1)->Edit(), text, -1);
    }
    // Text and rectangle of each note in list order, so comparing two results checks content,
    // place and order at once.
    QList<QPair<QString, QRect>> Desktop() const {
        QList<QPair<QString, QRect>> notes;
        for (CNote* n : frame->allNotes)
            notes.append({QString::fromStdString(CopyText(n->Edit())), ToQRect(n->noteRect)});
        return notes;
    }
    // Saves the open notes as a bundle through the command.
    QString SaveBundle(const char* name) {
        // The answer must be queued before the command, since the chooser opens and is answered
        // inside OnCommand. The path returned is the one queued, without any extension added
        // later.
        modal.QueueFile(work.filePath(name));
        EXPECT_TRUE(frame->OnCommand(ID_SAVE_BUNDLE));
        return work.filePath(name);
    }

    QTemporaryDir work;
};

TEST_F(Bundles, SavingAsksForANameInTheWorkFolderAndWritesTheNotes) {
    MakeNotes();
    const QString path = SaveBundle("set");  // the extension comes with the chooser
    ASSERT_EQ(modal.fileRequests().size(), 1);
    const FileChooserRequest& r = modal.fileRequests()[0];
    EXPECT_FALSE(r.open);
    EXPECT_EQ(r.filter, LoadString(57364));
    EXPECT_EQ(r.title, LoadString(57365));
    EXPECT_EQ(r.defaultExtension, "DSK");
    EXPECT_EQ(r.initialName, "*.DSK");
    EXPECT_EQ(r.initialFolder, frame->workFolder);
    ASSERT_EQ(modal.moments.size(), 1);
    // The modal depth is below zero while the chooser is open and must be back at 0 afterwards.
    EXPECT_LT(modal.moments[0].modalDepth, 0);
    // The current folder is the work folder while choosing. Comparing as QDir ignores the trailing
    // slash.
    EXPECT_EQ(QDir(modal.moments[0].currentFolder), QDir(work.path()));
    EXPECT_EQ(g_modalDepth, 0);

    // A state file written directly from the same desktop is the reference: the bundle must match
    // it byte for byte.
    ASSERT_TRUE(frame->WriteStateFile(work.filePath("direct.dsk")));
    EXPECT_EQ(Get(path + ".dsk"), Get(work.filePath("direct.dsk")));
    // A bundle that cannot be written: 57361, nothing else.
    modal.Clear();
    // The parent folders do not exist, so the file cannot be opened for writing.
    modal.QueueFile(work.filePath("no/such/folder.dsk"));
    frame->SaveBundle();
    ASSERT_EQ(modal.messages().size(), 1);
    EXPECT_EQ(modal.messages()[0].text, LoadString(57361));
    EXPECT_EQ(frame->allNotes.size(), 3);
}

TEST_F(Bundles, LoadingTheSameBundleTwiceWithNoGivesEveryNoteTwice) {
    MakeNotes();
    const QList<QPair<QString, QRect>> before = Desktop();
    const QString path = SaveBundle("twice.dsk");
    modal.Clear();
    for (int round = 0; round < 2; ++round) {
        // No keeps the open notes and goes on to the chooser, so each round needs both an answer
        // and a file.
        modal.QueueAnswer(IDNO);
        modal.QueueFile(path);
        ASSERT_TRUE(frame->OnCommand(ID_LOAD_BUNDLE));
    }
    ASSERT_EQ(modal.messages().size(), 2);
    EXPECT_EQ(modal.messages()[0].text, LoadString(57366));
    EXPECT_EQ(modal.messages()[0].type, MB_YESNOCANCEL | MB_ICONQUESTION);
    EXPECT_LT(modal.moments[0].modalDepth, 0);
    EXPECT_EQ(modal.fileRequests()[0].title, LoadString(57367));
    EXPECT_TRUE(modal.fileRequests()[0].open);
    // Three notes become six, then nine; each round appends the bundle's notes at their stored
    // places.
    EXPECT_EQ(Desktop(), before + before + before);
    // Keeping the notes discards none, so the discard sound stays silent.
    EXPECT_EQ(sounds.Count("whiz.wav"), 0);
    // The desktop as it now is was saved.
    ASSERT_TRUE(frame->WriteStateFile(work.filePath("now.dsk")));
    EXPECT_EQ(Get(StatePath()), Get(work.filePath("now.dsk")));
}

TEST_F(Bundles, YesThenCancellingTheChooserLeavesNoNotes) {
    MakeNotes();
    const std::string stored = Get(StatePath());
    // Yes discards the open notes before the chooser appears, so cancelling there does not bring
    // them back.
    modal.QueueAnswer(IDYES);
    modal.QueueFile(QString());  // cancel
    frame->LoadBundle();
    Settle();
    EXPECT_TRUE(frame->allNotes.isEmpty());
    // One sound for each of the three discarded notes.
    EXPECT_EQ(sounds.Count("whiz.wav"), 3);
    EXPECT_EQ(Get(StatePath()), stored);  // nothing chosen, nothing saved
    // Cancel at the question: nothing at all.
    MakeNotes();
    modal.Clear();
    modal.QueueAnswer(IDCANCEL);
    frame->LoadBundle();
    EXPECT_EQ(frame->allNotes.size(), 3);
    // Cancelling the question ends the command before a chooser opens.
    EXPECT_TRUE(modal.fileRequests().isEmpty());
}

TEST_F(Bundles, WithoutNotesLoadingAsksNothingAndABrokenBundleAddsNothing) {
    Put(work.filePath("short.dsk"), "abc");
    // No answer is queued, because an empty desktop leaves nothing to ask about.
    modal.QueueFile(work.filePath("short.dsk"));
    frame->LoadBundle();
    ASSERT_EQ(modal.messages().size(), 1);  // only the damaged file's
    EXPECT_EQ(modal.messages()[0].text, FormatString1(57360, work.filePath("short.dsk")));
    EXPECT_TRUE(frame->allNotes.isEmpty());
    // The desktop state is saved all the same: now an empty desktop.
    EXPECT_EQ(Get(StatePath()).substr(4), std::string("\0\0", 2));
}

TEST_F(Bundles, DiscardAllAsksOnceWithNotesBlockedAndPlaysTheSoundPerNote) {
    // Asked also without notes; yes does nothing visible.
    frame->OnCommand(ID_DISCARD_ALL);
    ASSERT_EQ(modal.messages().size(), 1);
    EXPECT_EQ(modal.messages()[0].text, LoadString(57363));
    EXPECT_EQ(modal.messages()[0].type, MB_YESNO | MB_ICONQUESTION);

    MakeNotes();
    // The note is given both the alarm state and an entry in the alarm list, to show that
    // discarding clears the list as well.
    frame->allNotes[1]->alarmState = AlarmSet;
    frame->alarms.AddAlarmNote(frame->allNotes[1]);
    const std::string stored = Get(StatePath());
    modal.Clear();
    modal.moments.clear();
    modal.QueueAnswer(IDNO);
    frame->DiscardAllNotes();
    EXPECT_EQ(frame->allNotes.size(), 3);
    ASSERT_EQ(modal.moments.size(), 1);
    EXPECT_LT(modal.moments[0].modalDepth, 0);
    // While the question is up, the dialog count is 1 and all three notes refuse input; answering
    // No must undo both.
    EXPECT_EQ(modal.moments[0].noteDialogOpen, 1);
    EXPECT_EQ(modal.moments[0].blockedNotes, 3);
    EXPECT_EQ(frame->noteDialogOpen, 0);
    for (CNote* n : frame->allNotes) EXPECT_FALSE(IsInputBlocked(n));

    modal.QueueAnswer(IDYES);
    frame->DiscardAllNotes();
    Settle();
    EXPECT_TRUE(frame->allNotes.isEmpty());
    // The list refers to notes, so no entry may remain once they are gone.
    EXPECT_TRUE(frame->alarms.alarmNotes.isEmpty());
    EXPECT_EQ(sounds.Count("whiz.wav"), 3);
    // One question for the No and one for the Yes since the script was cleared.
    EXPECT_EQ(modal.messages().size(), 2);  // no question per note, alarm or not
    EXPECT_EQ(Get(StatePath()), stored);    // discarding does not save
}

TEST_F(Bundles, ShutdownDestroysNotesWithoutSound) {
    MakeNotes();
    frame->ExitProgram();
    Settle();
    EXPECT_EQ(sounds.Count("whiz.wav"), 0);
    // Destroying the frame is a second point at which notes could go, and it must be silent too.
    frame.reset();
    EXPECT_EQ(sounds.Count("whiz.wav"), 0);
}

}  // namespace
