// SPDX-License-Identifier: GPL-3.0-or-later
// Paging of a note's text for printing, with a font of fixed-width characters: pages
// take whole paragraphs, and no line is ever drawn below the page rectangle.

#include <gtest/gtest.h>

#include <QStringList>

#include "note/Paging.h"

namespace {

// Every character 10 pixels wide, every line 20 high; lines break after the last space
// that fits, or inside a word wider than a line.
class FixedWidthWrapper : public TextWrapper {
public:
    static constexpr int kCharWidth = 10;
    static constexpr int kLineHeight = 20;

    std::vector<WrappedLine> Wrap(const QString& paragraph, int width) const override {
        const int perLine = std::max(1, width / kCharWidth);
        std::vector<WrappedLine> lines;
        int start = 0;
        while (true) {
            int length = static_cast<int>(paragraph.size()) - start;
            if (length > perLine) {
                const int space =
                    static_cast<int>(paragraph.lastIndexOf(u' ', start + perLine - 1));
                length = space >= start ? space - start + 1 : perLine;
            }
            lines.push_back({start, length, kLineHeight});
            start += length;
            if (start >= paragraph.size()) break;
        }
        return lines;
    }
};

// A paragraph that wraps into exactly n lines of a 100-pixel-wide page.
QString Lines(int n, QChar letter) {
    return QString(10 * n, letter);
}

// Joins the lines of the pages back into the text, paragraph by paragraph.
QString Rejoin(const std::vector<PrintedPage>& pages) {
    QString text;
    int paragraph = 0;
    for (const PrintedPage& page : pages)
        for (const PrintedLine& line : page) {
            for (; paragraph < line.paragraph; ++paragraph) text += u'\n';
            text += line.text;
        }
    return text;
}

// The paragraphs each page holds (some only in part), as "0 1|2".
std::string Layout(const std::vector<PrintedPage>& pages) {
    QStringList out;
    for (const PrintedPage& page : pages) {
        QStringList numbers;
        for (const PrintedLine& line : page)
            if (numbers.isEmpty() || numbers.last() != QString::number(line.paragraph))
                numbers << QString::number(line.paragraph);
        out << numbers.join(u' ');
    }
    return out.join(u'|').toStdString();
}

TEST(Paging, TheMarginIsAFifteenthOfTheShorterSide) {
    const struct {
        QRect drawing;
        QRect page;
    } cases[] = {
        {QRect(0, 0, 600, 900), QRect(40, 40, 520, 820)},
        {QRect(0, 0, 610, 900), QRect(40, 40, 530, 820)},
        {QRect(0, 0, 900, 600), QRect(40, 40, 820, 520)},
        {QRect(0, 0, 9583, 13699), QRect(638, 638, 8307, 12423)},
        {QRect(0, 0, 14, 14), QRect(0, 0, 14, 14)},
    };
    for (const auto& c : cases) EXPECT_EQ(PageRectangle(c.drawing), c.page) << c.drawing.width();
}

TEST(Paging, PagesTakeWholeParagraphsAndNoLineBelowThePage) {
    const FixedWidthWrapper wrapper;
    // 100 wide: ten characters a line; 100 high: five lines a page.
    const QRect page(40, 40, 100, 100);
    const struct {
        const char* what;
        QString text;
        std::string layout;
    } cases[] = {
        {"fits on one page", "one\ntwo\n\nthree", "0 1 2 3"},
        {"wrapped at a space", "aaaa bbbb cccc dddd\nx", "0 1"},
        {"a paragraph that does not fit starts the next page",
         Lines(2, 'a') + "\n" + Lines(2, 'b') + "\n" + Lines(2, 'c'), "0 1|2"},
        {"exactly full", Lines(3, 'a') + "\n" + Lines(2, 'b') + "\n" + Lines(1, 'c'), "0 1|2"},
        {"one taller than a page starts a page and breaks between lines",
         "x\n" + Lines(12, 'a') + "\ny", "0|1|1|1 2"},
        {"taller than a page as the first paragraph", Lines(7, 'a') + "\nb", "0|0 1"},
        {"a word wider than a line", QString(23, 'w') + " end", "0"},
        {"blank lines at the end add nothing", "one\n\n\n", "0"},
        {"blank lines in the middle count", "a\n\n\n\n\nb", "0 1 2 3 4|5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<PrintedPage> pages = LayOutPages(c.text, wrapper, page);
        EXPECT_EQ(Layout(pages), c.layout);
        QString kept = c.text;
        while (kept.endsWith(u'\n')) kept.chop(1);
        // Every character of the text once, in order, across the pages.
        EXPECT_EQ(Rejoin(pages), kept);
        for (const PrintedPage& p : pages) {
            ASSERT_FALSE(p.empty());
            int next = 0;
            for (const PrintedLine& line : p) {
                EXPECT_EQ(line.top, next);  // lines follow one another from the top
                EXPECT_LE(line.top + line.height, page.height()) << line.text.toStdString();
                EXPECT_LE(line.text.size(), 10);
                next = line.top + line.height;
            }
        }
    }
}

TEST(Paging, AnEmptyNotePrintsNothing) {
    const FixedWidthWrapper wrapper;
    for (const QString& text : {QString(), QString("\n"), QString("\n\n\n")})
        EXPECT_TRUE(LayOutPages(text, wrapper, QRect(0, 0, 100, 100)).empty());
}

TEST(Paging, ALineTallerThanThePageStillGetsAPageOfItsOwn) {
    const FixedWidthWrapper wrapper;
    const std::vector<PrintedPage> pages = LayOutPages("a\nb", wrapper, QRect(0, 0, 100, 15));
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(Rejoin(pages), "a\nb");
}

}  // namespace
