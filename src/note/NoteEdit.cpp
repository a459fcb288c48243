#include "note/NoteEdit.h"

#include "note/Note.h"

CNoteEdit::CNoteEdit(CNote* note) : QPlainTextEdit(note), note_(note) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    document()->setDocumentMargin(0);
    setContentsMargins(0, 0, 0, 0);
    setViewportMargins(0, 0, 0, 0);
    setBackgroundVisible(false);
}

void CNoteEdit::SetColors(const QColor& text, const QColor& background) {
    QPalette pal = palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        pal.setColor(group, QPalette::Text, text);
        pal.setColor(group, QPalette::Base, background);
        pal.setColor(group, QPalette::Window, background);
    }
    setPalette(pal);
    viewport()->setAutoFillBackground(true);
}
