// SPDX-License-Identifier: GPL-3.0-or-later
// Printing a note and the printer set-up, on a printer that writes PDF files (the
// print system itself is met by the end-to-end tests): the set-up's choice serves every
// later print without a question, the text arrives whole across pages, and with no
// printer nothing happens.

#include <gtest/gtest.h>

#include <QFile>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <map>

#include "NoteTestSupport.h"
#include "note/Print.h"
#include "platform/Cp949.h"
#include "res/CommandIds.h"
#include "settings/NoteDialog.h"

namespace {

using notetest::NoteTest;

QString Output(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000)) return "<" + program + " did not finish>";
    return QString::fromUtf8(p.readAllStandardOutput());
}

class Print : public NoteTest {
protected:
    void SetUp() override {
        NoteTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        pdf = dir.path() + "/out.pdf";
    }
    void SetText(const QString& text) { note->edit->setPlainText(text); }
    // The set-up's answer: the printer becomes one that writes pdf.
    void ChoosePdfPrinter() {
        modal.QueuePrinterSetup([this](QPrinter* printer) {
            depthDuringSetup = g_modalDepth;
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(pdf);
        });
        note->OnCommand(ID_PRINTER_SETUP);
    }
    int Pages() const {
        const QRegularExpressionMatch m =
            QRegularExpression("Pages:\\s+(\\d+)").match(Output("pdfinfo", {pdf}));
        return m.hasMatch() ? m.captured(1).toInt() : 0;
    }
    QString PdfText() const { return Output("pdftotext", {"-layout", pdf, "-"}); }
    // The text lines of the file. The Korean font's space comes out of the file as
    // U+0001 (its glyph serves both); on paper it is a space.
    QStringList PdfLines() const {
        QStringList lines;
        for (const QString& line : PdfText().replace(QChar(1), u' ').split(u'\n'))
            if (!line.simplified().isEmpty()) lines << line.simplified();
        return lines;
    }

    QTemporaryDir dir;
    QString pdf;
    int depthDuringSetup = 0;
};

TEST_F(Print, TheSetUpsPrinterServesEveryLaterPrintWithoutAQuestion) {
    SetText(QString::fromUtf8("첫째 문단입니다\n둘째 문단 hello"));
    const int depthBefore = g_modalDepth;
    ChoosePdfPrinter();
    EXPECT_EQ(modal.printerSetupRequests(), 1);
    EXPECT_LT(depthDuringSetup, depthBefore);  // a counted modal run
    EXPECT_EQ(g_modalDepth, depthBefore);

    note->OnCommand(ID_PRINT);
    ASSERT_TRUE(QFile::exists(pdf));
    EXPECT_EQ(Pages(), 1);
    const QStringList lines = PdfLines();
    ASSERT_EQ(lines.size(), 2) << lines.join(u'|').toStdString();
    EXPECT_EQ(lines[0], QString::fromUtf8("첫째 문단입니다"));
    EXPECT_EQ(lines[1], QString::fromUtf8("둘째 문단 hello"));

    ASSERT_TRUE(QFile::remove(pdf));
    note->OnCommand(ID_PRINT);
    EXPECT_TRUE(QFile::exists(pdf));
    EXPECT_EQ(modal.printerSetupRequests(), 1);
    EXPECT_TRUE(modal.messages().isEmpty());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);  // the wait cursor is gone
}

TEST_F(Print, ALongNoteArrivesWholeAcrossPages) {
    // Three hundred short paragraphs, then one far taller than a page.
    QString text;
    for (int i = 0; i < 300; ++i) text += QString("p%1\n").arg(i, 4, 10, QChar('0'));
    for (int i = 0; i < 3000; ++i) text += QString("w%1 ").arg(i, 4, 10, QChar('0'));
    SetText(text);
    ChoosePdfPrinter();
    note->OnCommand(ID_PRINT);
    EXPECT_GT(Pages(), 3);

    std::map<QString, int> seen;
    const QRegularExpression token("[pw]\\d{4}");
    for (auto it = token.globalMatch(PdfText()); it.hasNext();) ++seen[it.next().captured()];
    EXPECT_EQ(seen.size(), 3300u);
    for (const auto& [word, count] : seen) EXPECT_EQ(count, 1) << word.toStdString();
}

TEST_F(Print, TabsStandEveryEightAverageCharacters) {
    SetText("x\n\tb\n\t\tc");
    ChoosePdfPrinter();
    note->OnCommand(ID_PRINT);
    // Where each word begins, in points.
    std::map<QString, double> left;
    const QRegularExpression word("<word xMin=\"([0-9.]+)\"[^>]*>([^<]*)</word>");
    for (auto it = word.globalMatch(Output("pdftotext", {"-bbox", pdf, "-"})); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        left[m.captured(2)] = m.captured(1).toDouble();
    }
    ASSERT_EQ(left.size(), 3u) << Output("pdftotext", {"-bbox", pdf, "-"}).toStdString();
    QPrinter* printer = frame->printing.printerSelection.PrinterForPrinting();
    ASSERT_NE(printer, nullptr);
    const QFont font(QGuiApplication::font(), printer);
    const double tab =
        8 * QFontMetricsF(font, printer).averageCharWidth() * 72.0 / printer->resolution();
    EXPECT_NEAR(left["b"] - left["x"], tab, 1.0);
    EXPECT_NEAR(left["c"] - left["x"], 2 * tab, 1.0);
}

TEST_F(Print, NothingIsPrintedForAnEmptyNoteOrWithoutPrinter) {
    // No print server is reachable in tests, so there is no default printer either.
    SetText("text");
    note->OnCommand(ID_PRINT);
    EXPECT_TRUE(modal.messages().isEmpty());

    // A cancelled set-up chooses nothing.
    note->OnCommand(ID_PRINTER_SETUP);
    EXPECT_EQ(modal.printerSetupRequests(), 1);
    EXPECT_FALSE(frame->printing.printerSelection.HasChoice());
    note->OnCommand(ID_PRINT);

    ChoosePdfPrinter();
    for (const QString& empty : {QString(), QString("\n\n")}) {
        SetText(empty);
        note->OnCommand(ID_PRINT);
        EXPECT_FALSE(QFile::exists(pdf)) << empty.size();
    }
    EXPECT_TRUE(modal.messages().isEmpty());
}

}  // namespace
