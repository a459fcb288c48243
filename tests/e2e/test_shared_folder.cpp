// SPDX-License-Identifier: GPL-3.0-or-later
// One notes folder for two computers: two copies of the real program, each on a desktop
// of its own, share one user folder (as a network home or a sync tool gives it), and a
// sync tool replaces the state file or leaves a conflict copy beside it.

#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <memory>

#include "ProgramWindows.h"
#include "note/StateFile.h"

namespace {

using e2e::DesktopSession;
using e2e::Program;
using e2e::WindowInfo;

constexpr int kWaitMs = 15000;

// The texts of the notes the file holds, sorted.
std::vector<std::string> Texts(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {"<missing>"};
    const QByteArray bytes = f.readAll();
    std::vector<std::string> texts;
    for (const NoteRecord& r : ParseStateFile(std::string_view(bytes.data(), bytes.size())).notes)
        texts.push_back(r.text);
    std::sort(texts.begin(), texts.end());
    return texts;
}

std::string Bytes(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return "<missing>";
    const QByteArray bytes = f.readAll();
    return bytes.toStdString();
}

// The file's records and one more note with text, put in its place as a sync tool does:
// written beside it, then renamed over it.
void ReplaceAddingNote(const QString& path, const std::string& text, int left) {
    const StateFileContents now = ParseStateFile(Bytes(path));
    std::vector<NoteRecord> notes = now.notes;
    NoteRecord added;
    added.rect = RECT{left, 400, left + 200, 550};
    added.text = text;
    notes.push_back(added);
    const std::string bytes = SerializeStateFile(0, 0, notes);
    const QString temporary = QFileInfo(path).dir().filePath(".syncthing.duduzoz.dsk.tmp");
    QFile f(temporary);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes.data(), static_cast<qint64>(bytes.size())),
              static_cast<qint64>(bytes.size()));
    f.close();
    ASSERT_EQ(
        ::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()), 0);
}

bool Holds(const std::vector<std::string>& texts, const std::string& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// A desktop whose user folder is the shared one.
struct Computer {
    DesktopSession session;
    Program* program = nullptr;

    testing::AssertionResult Start(const QString& folder) {
        if (auto started = session.Start(); !started) return started;
        QDir().mkpath(session.ConfigHome() + "/duduzoz");
        QFile ini(session.ConfigHome() + "/duduzoz/win.ini");
        if (!ini.open(QIODevice::WriteOnly))
            return testing::AssertionFailure() << "win.ini cannot be written";
        ini.write(("[ZEL Path]\nZELUSER=" + folder + "/\n").toUtf8());
        ini.close();
        program = &session.StartProgram();
        if (auto up = session.WaitForCommandSocket(20000); !up)
            return up << program->Stderr().constData();
        return testing::AssertionSuccess();
    }
    std::vector<WindowInfo> Notes() const { return e2e::NoteWindows(session, *program); }
    testing::AssertionResult WaitForNotes(std::size_t count) {
        if (session.WaitUntil([&] { return Notes().size() == count; }, kWaitMs))
            return testing::AssertionSuccess();
        return testing::AssertionFailure()
               << Notes().size() << " notes, not " << count << "\n"
               << e2e::DescribeWindows(Notes()) << program->Stderr().constData();
    }
    // A new note with text typed into it; the state file holds it when this returns.
    testing::AssertionResult NewNote(const QString& text, const QString& stateFile) {
        const std::size_t before = Notes().size();
        if (auto sent = session.SendCommand(32866); !sent) return sent;
        if (auto shown = WaitForNotes(before + 1); !shown) return shown;
        return Type(text, stateFile);
    }
    // Types text into the newest note (the one on top).
    testing::AssertionResult Type(const QString& text, const QString& stateFile) {
        const std::vector<WindowInfo> notes = Notes();
        if (auto typed = e2e::TypeIntoNote(session, notes.back(), {text}); !typed) return typed;
        if (session.WaitUntil([&] { return Holds(Texts(stateFile), text.toStdString()); }, kWaitMs))
            return testing::AssertionSuccess();
        return testing::AssertionFailure() << "\"" << text.toStdString() << "\" was not saved";
    }
    testing::AssertionResult Exit() {
        if (auto sent = session.SendCommand(32779); !sent) return sent;
        const int code = program->WaitForExit(15000);
        if (code == 0) return testing::AssertionSuccess();
        return testing::AssertionFailure()
               << "ended with " << code << program->Stderr().constData();
    }
};

class SharedFolder : public ::testing::Test {
protected:
    QString StateFile() const { return folder.path() + "/duduzoz.dsk"; }

    QTemporaryDir folder;
};

TEST_F(SharedFolder, TwoComputersEachShowTheOthersNewNotesAndTheFileEndsWithAllOfThem) {
    Computer a, b;
    ASSERT_TRUE(a.Start(folder.path()));
    ASSERT_TRUE(a.WaitForNotes(1));  // a first start makes one note
    ASSERT_TRUE(a.Type("A1", StateFile()));

    ASSERT_TRUE(b.Start(folder.path()));
    ASSERT_TRUE(b.WaitForNotes(1));
    ASSERT_TRUE(b.NewNote("B1", StateFile()));
    // While both run, each shows what the other made.
    ASSERT_TRUE(a.WaitForNotes(2));
    ASSERT_TRUE(a.NewNote("A2", StateFile()));
    ASSERT_TRUE(b.WaitForNotes(3));

    // A ends first, B last: B's view holds A's last note as well.
    ASSERT_TRUE(a.Exit());
    ASSERT_TRUE(b.Exit());
    EXPECT_EQ(Texts(StateFile()), (std::vector<std::string>{"A1", "A2", "B1"}));
}

TEST_F(SharedFolder, ANoteEditedOnBothComputersAtOnceIsKeptInBothVersions) {
    Computer a, b;
    ASSERT_TRUE(a.Start(folder.path()));
    ASSERT_TRUE(a.WaitForNotes(1));
    ASSERT_TRUE(a.Type("plan", StateFile()));
    ASSERT_TRUE(b.Start(folder.path()));
    ASSERT_TRUE(b.WaitForNotes(1));

    // B's edit waits for its save while A's edit is saved: B is held still meanwhile.
    ASSERT_TRUE(e2e::TypeIntoNote(b.session, b.Notes().front(), {"B"}));
    ASSERT_EQ(::kill(static_cast<pid_t>(b.program->Pid()), SIGSTOP), 0);
    ASSERT_TRUE(e2e::TypeIntoNote(a.session, a.Notes().front(), {"A"}));
    auto edited = [&](char side) {
        const std::vector<std::string> texts = Texts(StateFile());
        return std::count_if(texts.begin(), texts.end(), [&](const std::string& t) {
            return t.find("plan") != std::string::npos && t.find(side) != std::string::npos;
        });
    };
    EXPECT_TRUE(a.session.WaitUntil([&] { return edited('A') == 1; }, kWaitMs));
    ASSERT_EQ(::kill(static_cast<pid_t>(b.program->Pid()), SIGCONT), 0);

    ASSERT_TRUE(b.WaitForNotes(2));
    ASSERT_TRUE(a.WaitForNotes(2));
    ASSERT_TRUE(b.Exit());
    ASSERT_TRUE(a.Exit());
    EXPECT_EQ(Texts(StateFile()).size(), 2u) << ::testing::PrintToString(Texts(StateFile()));
    EXPECT_EQ(edited('A'), 1);
    EXPECT_EQ(edited('B'), 1);
}

TEST_F(SharedFolder, ASyncToolsReplacementComesInAndTheChangeHereStays) {
    Computer c;
    ASSERT_TRUE(c.Start(folder.path()));
    ASSERT_TRUE(c.WaitForNotes(1));
    ASSERT_TRUE(c.Type("here", StateFile()));

    // Nothing changed here: the new note comes.
    ReplaceAddingNote(StateFile(), "far1", 300);
    ASSERT_TRUE(c.WaitForNotes(2));

    // A change here not saved yet when the file is replaced: both stay.
    ASSERT_TRUE(e2e::TypeIntoNote(c.session, c.Notes().front(), {"+"}));
    ReplaceAddingNote(StateFile(), "far2", 600);
    ASSERT_TRUE(c.WaitForNotes(3));
    ASSERT_TRUE(c.session.WaitUntil([&] { return Texts(StateFile()).size() == 3; }, kWaitMs));

    ASSERT_TRUE(c.Exit());
    const std::vector<std::string> texts = Texts(StateFile());
    ASSERT_EQ(texts.size(), 3u) << ::testing::PrintToString(texts);
    EXPECT_EQ(texts[0], "far1");
    EXPECT_EQ(texts[1], "far2");
    EXPECT_NE(texts[2].find('+'), std::string::npos) << texts[2];
    EXPECT_NE(texts[2].find("here"), std::string::npos) << texts[2];
}

TEST_F(SharedFolder, AConflictCopysExtraNoteComesAndTheCopyIsKeptAside) {
    Computer c;
    ASSERT_TRUE(c.Start(folder.path()));
    ASSERT_TRUE(c.WaitForNotes(1));
    ASSERT_TRUE(c.Type("mine", StateFile()));

    // The sync tool's copy: this desktop as the other computer had it, with one more note.
    NoteRecord extra;
    extra.rect = RECT{500, 300, 700, 450};
    extra.text = "theirs";
    std::vector<NoteRecord> notes = ParseStateFile(Bytes(StateFile())).notes;
    notes.push_back(extra);
    const std::string copy = SerializeStateFile(0, 0, notes);
    const QString copyPath = folder.path() + "/duduzoz.sync-conflict-20270104-081500-ABCDEFG.dsk";
    {
        QFile f(copyPath + ".tmp");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(copy.data(), static_cast<qint64>(copy.size()));
    }
    ASSERT_EQ(::rename(QFile::encodeName(copyPath + ".tmp").constData(),
                       QFile::encodeName(copyPath).constData()),
              0);

    ASSERT_TRUE(c.WaitForNotes(2));
    ASSERT_TRUE(c.session.WaitUntil([&] { return !QFile::exists(copyPath); }, kWaitMs));
    const QStringList kept =
        QDir(folder.path()).entryList({"duduzoz.dsk.merged-*"}, QDir::Files | QDir::Hidden);
    ASSERT_EQ(kept.size(), 1) << kept.join(' ').toStdString();
    EXPECT_EQ(Bytes(folder.path() + "/" + kept.front()), copy);

    ASSERT_TRUE(c.Exit());
    EXPECT_EQ(Texts(StateFile()), (std::vector<std::string>{"mine", "theirs"}));
}

}  // namespace
