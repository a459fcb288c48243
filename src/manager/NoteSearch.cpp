// SPDX-License-Identifier: GPL-3.0-or-later
// Finding a text among the notes' texts.
#include "manager/NoteSearch.h"

#include <algorithm>
#include <functional>

namespace {

// Only the Latin letters of ASCII have another case here: no locale's rules, no
// normalisation, so Hangul, full-width letters and the rest stand for themselves.
constexpr char16_t Fold(char16_t c) {
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

struct FoldedHash {
    std::size_t operator()(char16_t c) const { return std::hash<char16_t>()(Fold(c)); }
};

struct FoldedEqual {
    bool operator()(char16_t a, char16_t b) const { return Fold(a) == Fold(b); }
};

bool IsLineBreak(QChar c) {
    return c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
}

const char16_t* Chars(const QString& text) {
    return reinterpret_cast<const char16_t*>(text.utf16());
}

}  // namespace

QString SearchLine(const QString& typed) {
    const auto end = std::find_if(typed.begin(), typed.end(), IsLineBreak);
    return typed.left(end - typed.begin());
}

std::optional<NoteMatch> FindInNotes(const QString& text, int count, int selected,
                                     const std::function<QString(int)>& textOf) {
    const QString needle = SearchLine(text);
    if (needle.isEmpty() || count <= 0) return std::nullopt;
    // Boyer-Moore keeps the search linear in the text, whatever the search text holds.
    const std::boyer_moore_searcher searcher(Chars(needle), Chars(needle) + needle.size(),
                                             FoldedHash(), FoldedEqual());
    const int first = selected >= 0 && selected < count ? selected + 1 : 0;
    for (int step = 0; step < count; ++step) {
        const int note = (first + step) % count;
        const QString haystack = textOf(note);
        if (haystack.size() < needle.size()) continue;
        const char16_t* begin = Chars(haystack);
        const char16_t* end = begin + haystack.size();
        const char16_t* at = searcher(begin, end).first;
        if (at != end) return NoteMatch{note, at - begin, needle.size()};
    }
    return std::nullopt;
}
