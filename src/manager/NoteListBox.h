// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QListWidget>
#include <QPointer>

class CNote;
class QPainter;

// The manager's list of notes: one owner-drawn line 16 pixels high for each note, in the
// order it was given, without sorting or stored strings. A line whose note has gone is
// drawn empty until the list is filled again.
class CNoteListBox : public QListWidget {
    Q_OBJECT
public:
    static constexpr int kLineHeight = 16;

    explicit CNoteListBox(QWidget* parent = nullptr);

    // Empties the list, or adds one line for note.
    void ResetContent();
    void AddNote(CNote* note);
    // The note of a line: null for no such line or a note that has gone.
    CNote* NoteAt(int line) const;
    // The notes of the lines, top to bottom (null for a note that has gone).
    QList<CNote*> Notes() const;
    // The selected line, -1 for none; selecting a line outside the list clears the selection.
    int CurSel() const;
    void SetCurSel(int line);

    // One line as the list shows it.
    void DrawItem(QPainter& p, const QRect& item, CNote* note, bool selected) const;

private:
    QList<QPointer<CNote>> notes_;
};
