// SPDX-License-Identifier: GPL-3.0-or-later
// The real program keeps its notes across runs: the session's end saves them, and a run
// killed in the middle of a save leaves the previous desktop to the next start.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <algorithm>
#include <csignal>

#include "ProgramWindows.h"
#include "app/DesktopAutosave.h"
#include "note/StateFile.h"

namespace {

using e2e::DesktopSession;
using e2e::Program;
using e2e::WindowInfo;

std::vector<QRect> NotePlaces(const DesktopSession& s, const Program& p) {
    std::vector<QRect> places;
    for (const WindowInfo& w : e2e::NoteWindows(s, p)) places.push_back(w.geometry);
    std::sort(places.begin(), places.end(), [](const QRect& a, const QRect& b) {
        return std::pair(a.x(), a.y()) < std::pair(b.x(), b.y());
    });
    return places;
}

QByteArray Read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

class Persistence : public ::testing::Test {
protected:
    Program& Start(std::size_t notes) {
        Program& p = session.StartProgram();
        EXPECT_TRUE(session.WaitForCommandSocket(20000)) << p.Stderr().constData();
        EXPECT_TRUE(session.WaitUntil([&] { return NotePlaces(session, p).size() == notes; }))
            << NotePlaces(session, p).size();
        return p;
    }
    // New notes through the command socket, as the tray menu's "새 쪽지" makes them.
    void AddNotes(const Program& p, std::size_t count) {
        const std::size_t before = NotePlaces(session, p).size();
        for (std::size_t i = 0; i < count; ++i) ASSERT_TRUE(session.SendCommand(32866));
        ASSERT_TRUE(
            session.WaitUntil([&] { return NotePlaces(session, p).size() == before + count; }));
    }
    QString StateFile() const { return session.UserFolder() + "/duduzoz.dsk"; }
    QString SettingsFile() const { return session.UserFolder() + "/duduzoz.env"; }

    DesktopSession session;
};

TEST_F(Persistence, SigtermSavesBothFilesAndTheNotesComeBackInTheirPlaces) {
    ASSERT_TRUE(session.Start());
    Program& first = Start(1);
    AddNotes(first, 2);
    const std::vector<QRect> places = NotePlaces(session, first);
    first.Terminate();
    ASSERT_EQ(first.WaitForExit(10000), 0) << first.Stderr().constData();

    const QByteArray state = Read(StateFile());
    ASSERT_EQ(state.size(), 6 + 3 * 96);  // three empty notes
    EXPECT_EQ(state.mid(4, 2), QByteArray("\x03\x00", 2));
    EXPECT_GT(Read(SettingsFile()).size(), 88);
    // Nothing half-written is left beside them; the folder's lock stays, empty.
    EXPECT_EQ(QDir(session.UserFolder()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{"duduzoz.dsk", "duduzoz.env", "duduzoz.lock"}));
    EXPECT_EQ(QFileInfo(session.UserFolder() + "/duduzoz.lock").size(), 0);

    Program& second = Start(3);
    EXPECT_EQ(NotePlaces(session, second), places);
    ASSERT_TRUE(session.SendCommand(32779));
    EXPECT_EQ(second.WaitForExit(10000), 0);
    EXPECT_EQ(Read(StateFile()), state);
}

TEST_F(Persistence, AStartRewritesNothingButAChangeIsSavedSoonAfter) {
    ASSERT_TRUE(session.Start());
    Program& first = Start(1);
    AddNotes(first, 2);
    ASSERT_TRUE(session.SendCommand(32779));
    ASSERT_EQ(first.WaitForExit(10000), 0);

    Program& second = Start(3);
    // Every save puts a new file in the old one's place.
    const auto inode = [&] {
        struct stat st {};
        return ::stat(StateFile().toLocal8Bit().constData(), &st) == 0 ? st.st_ino : ino_t{0};
    };
    const ino_t read = inode();
    ASSERT_NE(read, ino_t{0});
    // Longer than the desktop waits to be saved after a change.
    QTest::qWait(DesktopAutosave::kDelayMs + 1500);
    EXPECT_EQ(inode(), read);
    AddNotes(second, 1);
    EXPECT_TRUE(session.WaitUntil([&] { return inode() != read; }));
    ASSERT_TRUE(session.SendCommand(32779));
    EXPECT_EQ(second.WaitForExit(10000), 0);
}

TEST_F(Persistence, ARunKilledInTheMiddleOfASaveLeavesThePreviousDesktop) {
    ASSERT_TRUE(session.Start());
    Program& first = Start(1);
    AddNotes(first, 2);
    const std::vector<QRect> places = NotePlaces(session, first);
    ASSERT_TRUE(session.SendCommand(32779));
    ASSERT_EQ(first.WaitForExit(10000), 0);
    ASSERT_EQ(Read(StateFile()).size(), 6 + 3 * 96);

    Program& second = Start(3);
    // One note first: the sound it plays has started up (a sound server's shared memory
    // would not fit the limit below either).
    AddNotes(second, 1);
    // No file of the program may grow past 300 bytes: any save of more than three notes
    // (294 bytes), the autosave's or the one at the end, is killed by SIGXFSZ part-way
    // through its writing.
    const rlimit noCore{0, 0};
    const rlimit small{300, 300};
    ASSERT_EQ(prlimit(static_cast<pid_t>(second.Pid()), RLIMIT_CORE, &noCore, nullptr), 0);
    ASSERT_EQ(prlimit(static_cast<pid_t>(second.Pid()), RLIMIT_FSIZE, &small, nullptr), 0);
    // The autosave may have kept the fourth note already.
    const QByteArray previous = Read(StateFile());
    const std::size_t kept = ParseStateFile(previous.toStdString()).notes.size();
    ASSERT_TRUE(kept == 3 || kept == 4) << kept;
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(session.SendCommand(32866));
    session.WaitUntil([&] { return !second.Running() || NotePlaces(session, second).size() == 6; });
    if (second.Running()) second.Terminate();
    ASSERT_EQ(second.WaitForExit(10000), 128 + SIGXFSZ) << second.Stderr().constData();

    // It died inside the save: the new file stopped at the limit, the old one is whole.
    const QStringList temporaries =
        QDir(session.UserFolder()).entryList({".duduzoz.dsk.*"}, QDir::Files | QDir::Hidden);
    ASSERT_EQ(temporaries.size(), 1);
    EXPECT_EQ(QFileInfo(session.UserFolder() + "/" + temporaries[0]).size(), 300);
    EXPECT_EQ(Read(StateFile()), previous);

    Program& third = Start(kept);
    const std::vector<QRect> back = NotePlaces(session, third);
    for (const QRect& place : places)
        EXPECT_NE(std::find(back.begin(), back.end(), place), back.end())
            << place.x() << "," << place.y();
    ASSERT_TRUE(session.SendCommand(32779));
    EXPECT_EQ(third.WaitForExit(10000), 0);
}

}  // namespace
