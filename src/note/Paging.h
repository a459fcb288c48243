// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QRect>
#include <QString>
#include <vector>

// Paging of a note's text for printing, apart from any printer: the text, the way the
// printer's font wraps a paragraph and the page rectangle go in, pages of lines come out.
// Everything is in the printer's device pixels.

// The drawing rectangle less min(width, height) / 15 on every side.
QRect PageRectangle(const QRect& drawingRect);

// One line of a wrapped paragraph: the characters it takes and its height.
struct WrappedLine {
    int start = 0;  // in the paragraph
    int length = 0;
    int height = 0;
};

// How the printer's font lays text out.
class TextWrapper {
public:
    virtual ~TextWrapper() = default;
    // The lines a paragraph (text without line breaks) wraps into within width, in
    // order and covering it all; an empty paragraph is one empty line.
    virtual std::vector<WrappedLine> Wrap(const QString& paragraph, int width) const = 0;
};

struct PrintedLine {
    int paragraph = 0;  // which paragraph of the text it belongs to
    QString text;       // its characters, tabs included
    int top = 0;        // from the top of the page rectangle
    int height = 0;
};
using PrintedPage = std::vector<PrintedLine>;

// Paragraphs are the runs of text between line breaks ("\n"). A page takes whole
// paragraphs while they fit; a paragraph that does not fit on the rest of a page starts
// the next one, and one taller than a whole page is broken between its lines. So no line
// reaches below the page rectangle, unless a single line is taller than the rectangle
// itself. An empty text prints no page, and empty paragraphs at its end add none.
std::vector<PrintedPage> LayOutPages(const QString& text, const TextWrapper& wrapper,
                                     const QRect& pageRect);
