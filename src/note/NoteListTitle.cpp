// SPDX-License-Identifier: GPL-3.0-or-later
// The title of a note, as lists of notes show it.
#include "note/NoteListTitle.h"

#include <string>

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
