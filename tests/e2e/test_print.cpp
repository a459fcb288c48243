// SPDX-License-Identifier: GPL-3.0-or-later
// Printing from the real program through a print server that the test runs itself: a
// print is one job named "솔마루 쪽지" holding the note's text, later prints go where the
// printer set-up pointed without a question, and a printer or server that is not there
// prints nothing and says nothing.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryFile>
#include <QTest>

#include "DesktopSession.h"
#include "PrintServer.h"
#include "ProgramWindows.h"

namespace {

using e2e::DesktopSession;
using e2e::Program;
using e2e::WindowInfo;

const QStringList kParagraphs = {QStringLiteral("첫째 문단은 여기에"),
                                 QStringLiteral("둘째 문단 hello 123")};
const QString kJobName = QStringLiteral("솔마루 쪽지");
const QString kSetUpTitle = QStringLiteral("프린터 설정");

// Entries of the note menu by the presses of Down that reach them.
constexpr int kPrinterSetUp = 7;
constexpr int kPrint = 8;

// The text lines of a PDF as pdftotext reads them. Ligatures are folded back into their
// letters, and the space of the Korean font, whose glyph it shares with U+0001, reads as
// that.
QStringList PdfLines(const QByteArray& pdf) {
    QTemporaryFile file;
    if (!file.open()) return {"<no temporary file>"};
    file.write(pdf);
    file.flush();
    QProcess text;
    text.start("pdftotext", {"-layout", file.fileName(), "-"});
    if (!text.waitForFinished(60000)) return {"<pdftotext did not finish>"};
    QStringList lines;
    const QString all = QString::fromUtf8(text.readAllStandardOutput())
                            .normalized(QString::NormalizationForm_KC)
                            .replace(QChar(1), u' ');
    for (const QString& line : all.split(u'\n'))
        if (!line.simplified().isEmpty()) lines << line.simplified();
    return lines;
}

class PrintE2E : public ::testing::Test {
protected:
    void SetUp() override {
        if (geteuid() != 0) GTEST_SKIP() << "the print server runs its jobs as user lp";
        ASSERT_TRUE(session.Start());
        // User lp must pass through to the server's spool below.
        ASSERT_EQ(chmod(QFile::encodeName(session.Root()).constData(), 0711), 0);
        server = std::make_unique<e2e::PrintServer>(session.Root() + "/cups");
    }
    // The program with its one note holding the two paragraphs.
    void StartProgram(const QString& cupsServer) {
        QProcessEnvironment env;
        env.insert("CUPS_SERVER", cupsServer);
        program = &session.StartProgram({}, env);
        ASSERT_TRUE(session.WaitForCommandSocket(20000)) << program->Stderr().constData();
        ASSERT_TRUE(session.WaitUntil([&] { return Notes().size() == 1; }));
        noteId = Notes().front().id;
        ASSERT_TRUE(e2e::TypeIntoNote(session, Notes().front(), kParagraphs));
    }
    std::vector<WindowInfo> Notes() const { return e2e::NoteWindows(session, *program); }
    // Chooses an entry of the menu of the note with the text.
    testing::AssertionResult Choose(int entry) {
        return e2e::ChooseFromNoteMenu(session, *program, session.Window(noteId), entry);
    }
    // Windows of the program other than its notes, its tray stand-in and menus: a
    // question or a dialog.
    std::vector<WindowInfo> OtherWindows() const {
        std::vector<WindowInfo> others;
        const std::vector<WindowInfo> notes = Notes();
        for (const WindowInfo& w : session.WindowsOf(*program)) {
            const bool note = std::any_of(notes.begin(), notes.end(),
                                          [&](const WindowInfo& n) { return n.id == w.id; });
            if (!note && !w.overrideRedirect && w.geometry.size() != QSize(26, 26))
                others.push_back(w);
        }
        return others;
    }
    // After a print that must print nothing: the program still takes commands (a new
    // note), nothing asked, and no job came meanwhile.
    void ExpectNothingPrintedAndTheProgramGoesOn(int jobsBefore) {
        ASSERT_TRUE(session.SendCommand(32866));
        ASSERT_TRUE(session.WaitUntil([&] { return Notes().size() == 2; }))
            << program->Stderr().constData();
        QTest::qWait(2000);  // a job would have reached a printer by now
        EXPECT_EQ(AllJobs(), jobsBefore);
        EXPECT_TRUE(OtherWindows().empty()) << e2e::DescribeWindows(OtherWindows());
        EXPECT_TRUE(program->Running());
    }
    int AllJobs() const {
        return static_cast<int>(server->Jobs("first").size() + server->Jobs("second").size());
    }

    DesktopSession session;
    std::unique_ptr<e2e::PrintServer> server;
    Program* program = nullptr;
    uint32_t noteId = 0;
};

TEST_F(PrintE2E, APrintIsOneJobOfTheNotesTextAndTheNextAsksNothing) {
    ASSERT_TRUE(server->Start());
    ASSERT_TRUE(server->AddQueue("first", true));
    ASSERT_NO_FATAL_FAILURE(StartProgram(server->Socket()));

    ASSERT_TRUE(Choose(kPrint));
    ASSERT_TRUE(session.WaitUntil([&] { return server->Jobs("first").size() == 1; }, 60000))
        << server->Log().constData() << program->Stderr().constData();
    const QByteArray job = server->Jobs("first").front();
    EXPECT_TRUE(job.startsWith("%PDF-")) << job.left(20).toStdString();
    EXPECT_EQ(PdfLines(job), kParagraphs);
    ASSERT_TRUE(session.WaitUntil([&] { return server->JobNames().size() == 1; }, 30000));
    EXPECT_EQ(server->JobNames(), QStringList{kJobName});
    EXPECT_TRUE(OtherWindows().empty()) << e2e::DescribeWindows(OtherWindows());

    ASSERT_TRUE(Choose(kPrint));
    ASSERT_TRUE(session.WaitUntil([&] { return server->Jobs("first").size() == 2; }, 60000));
    EXPECT_EQ(PdfLines(server->Jobs("first").back()), kParagraphs);
    ASSERT_TRUE(session.WaitUntil([&] { return server->JobNames().size() == 2; }, 30000));
    EXPECT_EQ(server->JobNames(), (QStringList{kJobName, kJobName}));
    EXPECT_TRUE(OtherWindows().empty()) << e2e::DescribeWindows(OtherWindows());
}

TEST_F(PrintE2E, TheSetUpsChoiceServesLaterPrintsUntilThatPrinterGoes) {
    ASSERT_TRUE(server->Start());
    ASSERT_TRUE(server->AddQueue("first", true));
    ASSERT_TRUE(server->AddQueue("second", false));
    ASSERT_NO_FATAL_FAILURE(StartProgram(server->Socket()));

    // The set-up starts on the default printer; Down chooses the next one, Enter is OK.
    ASSERT_TRUE(Choose(kPrinterSetUp));
    const WindowInfo setUp = e2e::SettledWindow(session, *program, kSetUpTitle);
    ASSERT_TRUE(setUp.id) << e2e::DescribeWindows(session.WindowsOf(*program));
    ASSERT_TRUE(e2e::WaitForFocus(session, setUp.id));
    ASSERT_TRUE(session.KeyPress("Down"));
    ASSERT_TRUE(session.KeyPress("Return"));
    ASSERT_TRUE(
        session.WaitUntil([&] { return !e2e::TitledWindow(session, *program, kSetUpTitle).id; }));

    for (int n = 1; n <= 2; ++n) {
        ASSERT_TRUE(Choose(kPrint));
        ASSERT_TRUE(session.WaitUntil([&] { return server->Jobs("second").size() == n; }, 60000))
            << server->Log().constData();
        EXPECT_EQ(PdfLines(server->Jobs("second").back()), kParagraphs);
        EXPECT_TRUE(OtherWindows().empty()) << e2e::DescribeWindows(OtherWindows());
    }
    EXPECT_TRUE(server->Jobs("first").isEmpty());

    // The chosen printer goes away: the next print prints nowhere, not on the default.
    ASSERT_TRUE(server->RemoveQueue("second"));
    ASSERT_TRUE(Choose(kPrint));
    ExpectNothingPrintedAndTheProgramGoesOn(2);
}

TEST_F(PrintE2E, WithoutAPrintServerNothingIsPrintedAndNothingSaid) {
    ASSERT_NO_FATAL_FAILURE(StartProgram(session.Root() + "/no-cups.sock"));
    ASSERT_TRUE(Choose(kPrint));
    ExpectNothingPrintedAndTheProgramGoesOn(0);

    // A set-up without printers, confirmed, then a print: still nothing.
    ASSERT_TRUE(Choose(kPrinterSetUp));
    const WindowInfo setUp = e2e::SettledWindow(session, *program, kSetUpTitle);
    ASSERT_TRUE(setUp.id) << e2e::DescribeWindows(session.WindowsOf(*program));
    ASSERT_TRUE(e2e::WaitForFocus(session, setUp.id));
    ASSERT_TRUE(session.KeyPress("Return"));
    ASSERT_TRUE(
        session.WaitUntil([&] { return !e2e::TitledWindow(session, *program, kSetUpTitle).id; }));
    ASSERT_TRUE(Choose(kPrint));
    ASSERT_TRUE(session.SendCommand(32866));
    ASSERT_TRUE(session.WaitUntil([&] { return Notes().size() == 3; }));
    EXPECT_TRUE(OtherWindows().empty()) << e2e::DescribeWindows(OtherWindows());
    ASSERT_TRUE(session.SendCommand(32779));
    EXPECT_EQ(program->WaitForExit(20000), 0) << program->Stderr().constData();
}

}  // namespace
