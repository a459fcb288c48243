// SPDX-License-Identifier: GPL-3.0-or-later
// The real program's command line: "duduzoz --new --text ..." and the other verbs reach
// the running copy, or start the program and then act; what they carry lands in the
// desktop state file byte for byte.

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <algorithm>
#include <string>
#include <vector>

#include "ProgramWindows.h"
#include "note/StateFile.h"

namespace {

using e2e::DesktopSession;
using e2e::NoteWindows;
using e2e::Program;

// "쪽지 하나", a line break, "둘": as typed, and as a note stores it (CP949, CR LF).
const QString kKoreanText = QStringLiteral("쪽지 하나\n둘");
const std::string kKoreanStored = "\xC2\xCA\xC1\xF6 \xC7\xCF\xB3\xAA\r\n\xB5\xD1";

class Verbs : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(session.Start()); }

    // Runs the program with args (standard input from the file input, when given) and
    // waits for it to end; its exit status.
    int Run(const QStringList& args, const QByteArray& input = QByteArray()) {
        QStringList prefix;
        if (!input.isNull()) {
            const QString path = session.Root() + "/input";
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(input) == input.size());
            file.close();
            prefix = {"/bin/sh", "-c", "exec \"$0\" \"$@\" < \"$DUDUZOZ_INPUT\""};
            QProcessEnvironment env;
            env.insert("DUDUZOZ_INPUT", path);
            last = &session.StartProgram(args, env, prefix);
        } else {
            last = &session.StartProgram(args);
        }
        return last->WaitForExit(40000);
    }

    Program& StartRunning() {
        Program& running = session.StartProgram();
        EXPECT_TRUE(session.WaitForCommandSocket(20000)) << running.Stderr().constData();
        EXPECT_TRUE(session.WaitUntil([&] { return NoteWindows(session, running).size() == 1; }));
        return running;
    }

    // Ends the running copy through "--quit" and reads the notes it saved.
    std::vector<NoteRecord> QuitAndReadNotes(Program& running) {
        EXPECT_EQ(Run({"--quit"}), 0) << last->Stderr().constData();
        EXPECT_EQ(running.WaitForExit(20000), 0) << running.Stderr().constData();
        QFile file(session.UserFolder() + "/duduzoz.dsk");
        if (!file.open(QIODevice::ReadOnly)) return {};
        const QByteArray bytes = file.readAll();
        return ParseStateFile(std::string_view(bytes.constData(), bytes.size())).notes;
    }

    DesktopSession session;
    Program* last = nullptr;
};

TEST_F(Verbs, TheRunningCopyActsBeforeTheCallEnds) {
    Program& running = StartRunning();

    ASSERT_EQ(Run({"--new", "--text", kKoreanText}), 0) << last->Stderr().constData();
    EXPECT_TRUE(last->Stderr().isEmpty()) << last->Stderr().constData();
    EXPECT_TRUE(session.WindowsOf(*last, true).empty());
    ASSERT_TRUE(session.WaitUntil([&] { return NoteWindows(session, running).size() == 2; }));

    // The note "--new" makes has the keyboard: what is typed next is its text.
    const std::vector<e2e::WindowInfo> before = NoteWindows(session, running);
    ASSERT_EQ(Run({"--new"}), 0) << last->Stderr().constData();
    uint32_t made = 0;
    ASSERT_TRUE(session.WaitUntil([&] {
        for (const e2e::WindowInfo& note : NoteWindows(session, running))
            if (std::none_of(before.begin(), before.end(),
                             [&](const e2e::WindowInfo& old) { return old.id == note.id; }))
                made = note.id;
        return made != 0;
    }));
    ASSERT_TRUE(e2e::WaitForFocus(session, made));
    ASSERT_TRUE(session.TypeText("typed"));
    // Saved a moment after the change.
    ASSERT_TRUE(session.WaitUntil([&] {
        QFile file(session.UserFolder() + "/duduzoz.dsk");
        return file.open(QIODevice::ReadOnly) && file.readAll().endsWith("typed");
    }));

    // The tray icon's click: hide all notes, then show them again.
    ASSERT_EQ(Run({"--toggle"}), 0);
    EXPECT_TRUE(session.WaitUntil([&] { return NoteWindows(session, running).empty(); }));
    ASSERT_EQ(Run({"--toggle"}), 0);
    EXPECT_TRUE(session.WaitUntil([&] { return NoteWindows(session, running).size() == 3; }));

    // A wrong command line does nothing and says why.
    EXPECT_EQ(Run({"--frobnicate"}), 2);
    EXPECT_TRUE(last->Stderr().contains("unknown option \"--frobnicate\""))
        << last->Stderr().constData();
    EXPECT_EQ(Run({"--new", "--text"}), 2);
    EXPECT_TRUE(last->Stderr().contains("--text needs a text")) << last->Stderr().constData();

    const std::vector<NoteRecord> notes = QuitAndReadNotes(running);
    ASSERT_EQ(notes.size(), 3u);
    EXPECT_EQ(notes[0].text, "");
    EXPECT_EQ(notes[1].text, kKoreanStored);
    EXPECT_EQ(notes[2].text, "typed");
}

TEST_F(Verbs, WhenNothingRunsTheVerbStartsTheProgramAndThenActs) {
    // Nothing to end, and a wrong command line starts nothing.
    EXPECT_EQ(Run({"--quit"}), 0);
    EXPECT_EQ(Run({"--new", "--bogus"}), 2);
    EXPECT_FALSE(QFile::exists(session.CommandSocketPath()));
    EXPECT_FALSE(QFile::exists(session.UserFolder() + "/duduzoz.dsk"));

    // This start makes the note it was asked for, and no other.
    Program& running = session.StartProgram({"--new", "--text", kKoreanText});
    ASSERT_TRUE(session.WaitForCommandSocket(20000)) << running.Stderr().constData();
    ASSERT_TRUE(session.WaitUntil([&] { return NoteWindows(session, running).size() == 1; }));
    const std::vector<NoteRecord> notes = QuitAndReadNotes(running);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].text, kKoreanStored);
}

TEST_F(Verbs, ALongOrBrokenTextMakesANoteOfWhatFits) {
    Program& running = StartRunning();
    // 70,000 bytes whose "가" would end past 65,535 bytes: it stays out whole.
    const QByteArray input =
        QByteArray(65534, 'a') + "\xEA\xB0\x80" + QByteArray(70000 - 65537, 'b');
    ASSERT_EQ(Run({"--new", "-"}, input), 0) << last->Stderr().constData();
    // A million bytes that are no UTF-8: each one a "?", as many as fit.
    ASSERT_EQ(Run({"--new", "-"}, QByteArray(1000000, '\xFF')), 0);
    // A zero byte ends the text, as in every text that enters a note.
    ASSERT_EQ(Run({"--new", "-"}, QByteArray("ab\0cd", 5)), 0);
    ASSERT_EQ(Run({"--new", "-"}, QByteArray("")), 0);

    // A broken request on the socket is refused and makes nothing.
    QByteArray answer;
    ASSERT_TRUE(session.AskCommandSocket("note *not base64*\n", &answer));
    EXPECT_EQ(answer, "refused\n");

    EXPECT_TRUE(session.WaitUntil([&] { return NoteWindows(session, running).size() == 5; }));
    const std::vector<NoteRecord> notes = QuitAndReadNotes(running);
    ASSERT_EQ(notes.size(), 5u);
    EXPECT_EQ(notes[1].text, std::string(65534, 'a'));
    EXPECT_EQ(notes[2].text, std::string(65535, '?'));
    EXPECT_EQ(notes[3].text, "ab");
    EXPECT_EQ(notes[4].text, "");
}

TEST_F(Verbs, TheSelectionElseTheClipboardMakesTheNote) {
    const QString xclip = QStandardPaths::findExecutable("xclip");
    if (xclip.isEmpty()) GTEST_SKIP() << "xclip is not installed: nobody to own a selection";
    Program& running = StartRunning();
    // xclip, in the foreground, owns the selection until it ends.
    auto offer = [&](const char* selection, const QString& text) {
        auto owner = std::make_unique<QProcess>();
        owner->setProcessEnvironment(session.Env());
        owner->start(xclip, {"-quiet", "-selection", selection});
        EXPECT_TRUE(owner->waitForStarted());
        owner->write(text.toUtf8());
        owner->closeWriteChannel();
        EXPECT_TRUE(session.WaitUntil([&] {
            QProcess probe;
            probe.setProcessEnvironment(session.Env());
            probe.start(xclip, {"-selection", selection, "-o"});
            return probe.waitForFinished() && probe.readAllStandardOutput() == text.toUtf8();
        }));
        return owner;
    };
    auto primary = offer("primary", QStringLiteral("선택"));
    ASSERT_EQ(Run({"--new", "--selection"}), 0) << last->Stderr().constData();
    // Nothing selected any more: the clipboard's text.
    primary->kill();
    primary->waitForFinished();
    auto clipboard = offer("clipboard", QStringLiteral("클립"));
    ASSERT_EQ(Run({"--new", "--selection"}), 0) << last->Stderr().constData();
    clipboard->kill();
    clipboard->waitForFinished();

    const std::vector<NoteRecord> notes = QuitAndReadNotes(running);
    ASSERT_EQ(notes.size(), 3u);
    EXPECT_EQ(notes[1].text, "\xBC\xB1\xC5\xC3");
    EXPECT_EQ(notes[2].text, "\xC5\xAC\xB8\xB3");
}

}  // namespace
