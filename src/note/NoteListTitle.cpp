// SPDX-License-Identifier: GPL-3.0-or-later
// The title of a note, as lists of notes show it.
#include "note/NoteListTitle.h"

#include <QTextDocument>
#include <algorithm>
#include <string>

#include "note/Note.h"
#include "note/NoteEdit.h"
#include "platform/Cp949.h"
#include "res/Strings.h"

namespace {

constexpr unsigned IDS_UNTITLED = 57396;
constexpr std::size_t kTitleBytes = 79;

}  // namespace

QString NoteListTitle(std::string_view text) {
    // The first 79 bytes, without a character whose second half lies beyond them.
    const std::string head = CutCp949(text, kTitleBytes);
    std::size_t at = 0;
    while (at < head.size() &&
           (head[at] == '\n' || head[at] == '\r' || head[at] == ' ' || head[at] == '\t'))
        ++at;
    std::string title;
    while (at < head.size() && head[at] != '\n' && head[at] != '\r') {
        const std::size_t length = Cp949CharLength(head, at);
        if (length == 1 && head[at] == '\t')
            title.push_back(' ');
        else
            title.append(head, at, length);
        at += length;
    }
    return title.empty() ? LoadString(IDS_UNTITLED) : FromCp949(title);
}

QString NoteListTitle(const CNote& note) {
    if (!note.Edit()) return NoteListTitle(std::string_view());
    const QTextDocument& document = *note.Edit()->document();
    // A note holds only what CP949 carries, one byte or more a character: the first 79
    // bytes come from at most 79 characters.
    const int length = std::min<int>(document.characterCount() - 1, kTitleBytes);
    QString head;
    head.reserve(length);
    for (int i = 0; i < length; ++i) head.append(document.characterAt(i));
    return NoteListTitle(ToCp949(head, true));
}
