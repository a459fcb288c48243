// SPDX-License-Identifier: GPL-3.0-or-later
#include "note/Print.h"

#include <QCursor>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>
#include <cmath>

#include "note/Paging.h"

namespace {

// The platform's word-wrapped text in one font: lines break between words, inside a
// word only when it is wider than a line, and tabs stand every eight average characters.
class PrinterTextWrapper : public TextWrapper {
public:
    PrinterTextWrapper(const QFont& font, QPaintDevice* device) : font_(font), device_(device) {
        option_.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        // Qt scales a layout's tab distance from 96 dpi to the device's resolution.
        const qreal toLogical = 96.0 / std::max(device_->logicalDpiY(), 1);
        option_.setTabStopDistance(8 * QFontMetricsF(font_, device_).averageCharWidth() *
                                   toLogical);
    }

    std::vector<WrappedLine> Wrap(const QString& paragraph, int width) const override {
        QTextLayout layout(paragraph, font_, device_);
        layout.setTextOption(option_);
        std::vector<WrappedLine> lines;
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLeadingIncluded(true);
            line.setLineWidth(width);
            lines.push_back(
                {line.textStart(), line.textLength(), static_cast<int>(std::ceil(line.height()))});
        }
        layout.endLayout();
        if (lines.empty()) lines.push_back({0, 0, LineHeight()});
        return lines;
    }

    // Draws one line that Wrap made at width, its top-left corner at topLeft.
    void Draw(QPainter& painter, const QString& line, int width, const QPointF& topLeft) const {
        QTextLayout layout(line, font_, device_);
        QTextOption option = option_;
        option.setWrapMode(QTextOption::NoWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine only = layout.createLine();
        if (only.isValid()) {
            // Laid out at the width it was wrapped at.
            only.setLeadingIncluded(true);
            only.setLineWidth(width);
            only.setPosition(QPointF(0, 0));
        }
        layout.endLayout();
        layout.draw(&painter, topLeft);
    }

private:
    int LineHeight() const {
        return static_cast<int>(std::ceil(QFontMetricsF(font_, device_).lineSpacing()));
    }

    QFont font_;
    QPaintDevice* device_;
    QTextOption option_;
};

// The wait cursor for as long as it lives.
class WaitCursor {
public:
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace

int PrintPages(QPainter& painter, QPagedPaintDevice& device, const QString& text,
               const QRect& drawingRect) {
    WaitCursor wait;
    const QRect page = PageRectangle(drawingRect);
    // The device's default font, sized for its resolution; the note's own font and
    // colours are for the screen.
    const QFont font(QGuiApplication::font(), &device);
    const PrinterTextWrapper wrapper(font, &device);
    const std::vector<PrintedPage> pages = LayOutPages(text, wrapper, page);
    for (std::size_t i = 0; i < pages.size(); ++i) {
        if (i > 0) device.newPage();
        for (const PrintedLine& line : pages[i])
            wrapper.Draw(painter, line.text, page.width(),
                         QPointF(page.left(), page.top() + line.top));
    }
    return static_cast<int>(pages.size());
}
