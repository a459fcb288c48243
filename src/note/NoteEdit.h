#pragma once

#include <QPlainTextEdit>
#include <string>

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

// The whole text as the program's files and wire carry it: CP949 bytes with CR LF
// line breaks, no terminating zero.
std::string CopyText(const CNoteEdit* edit);
// Inserts CP949 text at byte position of the text (-1: at the end) by replacing the
// whole text. Returns false (and leaves the control unchanged) when it cannot.
bool InsertText(CNoteEdit* edit, const std::string& text, int position);
