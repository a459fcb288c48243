// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <string_view>

class CNote;

// The title a note goes by where a line names it (the note manager's list, the desktop's
// notification of its alarm, the note's accessible name): the first 79 bytes of its CP949 text
// (never half a character), leading line breaks, spaces and tabs skipped, up to the first line
// break, tabs as spaces; "제목 없음" when nothing is left.
QString NoteListTitle(std::string_view cp949Text);
// The same of the text a note holds now, reading only its first characters.
QString NoteListTitle(const CNote& note);
