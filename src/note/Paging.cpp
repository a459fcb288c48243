// SPDX-License-Identifier: GPL-3.0-or-later
#include "note/Paging.h"

#include <QStringList>
#include <algorithm>

QRect PageRectangle(const QRect& drawingRect) {
    const int margin = std::min(drawingRect.width(), drawingRect.height()) / 15;
    return drawingRect.adjusted(margin, margin, -margin, -margin);
}

std::vector<PrintedPage> LayOutPages(const QString& text, const TextWrapper& wrapper,
                                     const QRect& pageRect) {
    QStringList paragraphs = text.split(u'\n');
    // Blank lines at the end would only add blank paper.
    while (!paragraphs.isEmpty() && paragraphs.last().isEmpty()) paragraphs.removeLast();

    std::vector<PrintedPage> pages;
    const int pageHeight = std::max(pageRect.height(), 0);
    int used = 0;  // height taken on the last page
    auto startPage = [&] {
        pages.emplace_back();
        used = 0;
    };
    for (qsizetype index = 0; index < paragraphs.size(); ++index) {
        const QString& paragraph = paragraphs[index];
        const std::vector<WrappedLine> lines = wrapper.Wrap(paragraph, pageRect.width());
        int height = 0;
        for (const WrappedLine& line : lines) height += line.height;
        // A paragraph that does not fit on the rest of the page goes to the next one.
        if (pages.empty() || (used > 0 && used + height > pageHeight)) startPage();
        for (const WrappedLine& line : lines) {
            // Only a paragraph taller than a whole page gets here with a full page.
            if (used > 0 && used + line.height > pageHeight) startPage();
            pages.back().push_back(PrintedLine{static_cast<int>(index),
                                               paragraph.mid(line.start, line.length), used,
                                               line.height});
            used += line.height;
        }
    }
    return pages;
}
