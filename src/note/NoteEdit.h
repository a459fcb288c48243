// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPlainTextEdit>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Cp949.h"
#include "platform/Wheel.h"

class CNote;

// The note's text: a plain-text edit without border or scroll bars whose lines wrap at
// the right edge and which scrolls by itself as typing reaches the last line.
//
// It holds only what the program's files can keep: a character outside CP949 becomes
// "?" as soon as it arrives, and a change that would take the text past kMaxBytes of
// CP949 is taken back and reported (57377), whether it came from typing, pasting,
// dropping or undoing.
class CNoteEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    // The edit of note, inside parent (the note itself when parent is null). An edit of no
    // note keeps the same rules without the note's own keys.
    explicit CNoteEdit(CNote* note, QWidget* parent = nullptr);

    // The most a note holds: its length field in the desktop state file is 16 bits.
    static constexpr std::size_t kMaxBytes = 65535;

    // Byte position in the CP949 text (CR LF line breaks) of a character position of
    // the control, and back.
    int BytePosition(int charPosition) const;
    int CharPosition(int bytePosition) const;
    // Bytes of the text in CP949 with CR LF line breaks, kept as the text changes.
    std::size_t Cp949Bytes() const { return bytes_; }
    // The whole text in CP949 with CR LF line breaks, converted once per change.
    const std::string& Cp949Text() const;
    // Replaces the text by a stored one (CP949, up to its first zero byte), at the cost of
    // one conversion: the checks typing needs are left out. False, and nothing changed,
    // when it does not fit.
    bool SetStoredText(std::string_view bytes);
    // The same with the text as DecodeNoteText gave it (at most kMaxBytes).
    void SetStoredText(NoteText text);

    // Puts what the input method is still composing here into the text, as typed, and
    // has the input method let go of it: a syllable half composed is kept, and kept
    // once, when the focus moves on and before the program saves on its way out.
    void CommitComposition();
    // CommitComposition for every edit of the program.
    static void CommitAllCompositions();
    // An input method is composing text here that is not in the text yet.
    bool IsComposing() const { return !preedit_.isEmpty(); }

    // A composition of an input method committed as a whole, and when.
    struct Committed {
        QString text;
        std::uint32_t tick = 0;
    };

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void insertFromMimeData(const QMimeData* source) override;
    void focusOutEvent(QFocusEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    // True when replacing the selection by text keeps the note within kMaxBytes.
    bool Fits(const QString& text) const;
    // Keeps text_, bytes_ and the change since the last check in step with the document.
    void TrackChange(int position, int removed, int added);
    void Resync();
    void CheckChange();
    void ReportTooLong();
    void UpdateTabStops();

    CNote* note_;
    // The raw text, changed with the document piece by piece: typing costs the same in a
    // long note as in a short one.
    QString text_;
    std::size_t bytes_ = 0;  // of text_ in CP949
    // Since the last check, text_[changedFrom_, changedTo_) replaced changedOld_.
    bool changed_ = false;
    qsizetype changedFrom_ = 0;
    qsizetype changedTo_ = 0;
    QString changedOld_;
    mutable std::optional<std::string> encoded_;  // Cp949Text() until the text changes
    bool correcting_ = false;
    bool settingStored_ = false;  // SetStoredText keeps text_ and bytes_ itself
    QString preedit_;             // what the input method is composing here, not yet in the text
    Committed lastCommitted_;     // the last composition committed here as a whole
    WheelAccumulator wheel_;
};

// The whole text as the program's files and wire carry it: CP949 bytes with CR LF
// line breaks, no terminating zero.
std::string CopyText(const CNoteEdit* edit);
// Inserts CP949 text (up to its first zero byte) at byte position of the text (-1: at
// the end; a position inside a double-byte character goes to that character's start)
// by replacing the whole text. Returns false and leaves the control unchanged when the
// result would not fit a note (more than CNoteEdit::kMaxBytes).
bool InsertText(CNoteEdit* edit, const std::string& text, int position);
