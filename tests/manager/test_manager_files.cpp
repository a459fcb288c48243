// SPDX-License-Identifier: GPL-3.0-or-later
// The note manager's text files and printing: they act on its selected note (a new one
// for loading) through the notes' own operations, with what its editor holds.

#include <QFile>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "ManagerFixture.h"
#include "res/Strings.h"
#include "settings/NoteDialog.h"

namespace {

using Manager = managertest::ManagerFixture;

std::string Read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : "<missing>";
}

TEST_F(Manager, LoadMakesANewNoteWithTheFilesText) {
    QTemporaryDir dir;
    const QString path = dir.path() + "/in.txt";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(ToCp949(QStringLiteral("불러온\r\n글")).c_str());
    file.close();
    CNote* old = NewNote("있던 쪽지");
    CNoteManagerDlg& d = Open();

    modal.QueueFile(path);
    Command(ID_MANAGER_LOAD);
    ASSERT_EQ(modal.fileRequests().size(), 1);
    const FileChooserRequest asked = modal.fileRequests().first();
    EXPECT_TRUE(asked.open);
    EXPECT_EQ(asked.title, "불러오기");
    EXPECT_EQ(asked.defaultExtension, "TXT");
    EXPECT_EQ(asked.initialFolder, d.workFolder);
    ASSERT_EQ(frame->allNotes.size(), 2);
    CNote* loaded = frame->allNotes.last();
    EXPECT_EQ(TextOf(loaded), QStringLiteral("불러온\n글"));
    EXPECT_EQ(loaded->modified, 1);
    EXPECT_EQ(TextOf(old), QStringLiteral("있던 쪽지"));
    EXPECT_EQ(d.SelectedNote(), loaded);
    EXPECT_EQ(d.editor->toPlainText(), QStringLiteral("불러온\n글"));

    // Cancelled: no new note.
    Command(ID_MANAGER_LOAD);
    EXPECT_EQ(frame->allNotes.size(), 2);
}

TEST_F(Manager, SaveAndPrintTakeWhatTheEditorHolds) {
    QTemporaryDir dir;
    NewNote("처음");
    CNoteManagerDlg& d = Open();
    d.editor->moveCursor(QTextCursor::End);
    QTest::keyClicks(d.editor, " more");

    const QString path = dir.path() + "/out";
    modal.QueueFile(path);
    Command(ID_MANAGER_SAVE);
    ASSERT_EQ(modal.fileRequests().size(), 1);
    EXPECT_FALSE(modal.fileRequests().first().open);
    EXPECT_EQ(modal.fileRequests().first().title, "저장하기");
    EXPECT_EQ(Read(path + ".txt"), ToCp949(QStringLiteral("처음 more")));

    // The printer set-up is counted as a modal run; the print follows its choice.
    const QString pdf = dir.path() + "/out.pdf";
    int depthDuringSetUp = 0;
    modal.QueuePrinterSetup([&](QPrinter* printer) {
        depthDuringSetUp = g_modalDepth;
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(pdf);
    });
    const int depth = g_modalDepth;
    Command(ID_PRINTER_SETUP);
    EXPECT_LT(depthDuringSetUp, depth);
    QTest::keyClicks(d.editor, "!");
    Command(ID_PRINT);
    ASSERT_TRUE(QFile::exists(pdf));
    QProcess text;
    text.start("pdftotext", {pdf, "-"});
    ASSERT_TRUE(text.waitForFinished(60000));
    EXPECT_EQ(QString::fromUtf8(text.readAllStandardOutput()).simplified().replace(QChar(1), u' '),
              QStringLiteral("처음 more!"));
    EXPECT_EQ(modal.printerSetupRequests(), 1);
}

}  // namespace
