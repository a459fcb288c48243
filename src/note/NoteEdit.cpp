#include "note/NoteEdit.h"

#include "note/Note.h"
#include "platform/Cp949.h"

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

std::string CopyText(const CNoteEdit* edit) {
    return edit ? ToCp949(edit->toPlainText(), true) : std::string();
}

bool InsertText(CNoteEdit* edit, const std::string& text, int position) {
    if (!edit) return false;
    const std::string old = CopyText(edit);
    std::string result;
    if (position < 0 || static_cast<std::size_t>(position) >= old.size()) {
        result = old + text;
    } else {
        result = old.substr(0, position) + text + old.substr(position);
    }
    edit->setPlainText(FromCp949(result, true));
    return true;
}
