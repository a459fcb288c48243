// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <functional>
#include <optional>

// Finding a text among the notes, free of windows. Texts are as the editor shows them:
// Unicode, one "\n" for each line break; positions count those characters, not the
// bytes the text takes in the program's files.

// Where a search text was found: the note's position in the list and the characters of
// its text that match.
struct NoteMatch {
    int note = -1;
    qsizetype start = 0;
    qsizetype length = 0;

    bool operator==(const NoteMatch&) const = default;
};

// The search text is one line: what typed text holds before its first line break.
QString SearchLine(const QString& typed);

// Looks for the search line of text in the texts of count notes, in list order, from the
// note after selected round to selected itself, which is searched last and from its start
// (selected -1, or outside the list: from the first note). Each note gives its first
// match. The letters A-Z and a-z match either case; every other character, Hangul
// included, matches only itself. textOf(i) is asked for note i's text as the search
// reaches it. Nothing is found for an empty search text.
std::optional<NoteMatch> FindInNotes(const QString& text, int count, int selected,
                                     const std::function<QString(int)>& textOf);
