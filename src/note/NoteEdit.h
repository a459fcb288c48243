#pragma once

#include <QPlainTextEdit>

class CNote;

// The note's text: a plain-text edit without border or scroll bars whose lines wrap at
// the right edge and which scrolls by itself as typing reaches the last line.
class CNoteEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit CNoteEdit(CNote* note);
    // Text colour and background of the note's colour.
    void SetColors(const QColor& text, const QColor& background);

private:
    CNote* note_;
};
