// SPDX-License-Identifier: GPL-3.0-or-later
// Finding a text among the notes without a window: the order of the notes, what matches
// what, and where the match is.

#include <gtest/gtest.h>

#include <QStringList>
#include <optional>

#include "manager/NoteSearch.h"

namespace {

// The search gets a count and a function instead of the texts themselves. The function uses at(),
// so an index outside the list would stop a debug build of Qt at once.
std::optional<NoteMatch> Find(const QString& text, const QStringList& texts, int selected) {
    return FindInNotes(text, static_cast<int>(texts.size()), selected,
                       [&](int i) { return texts.at(i); });
}

// The form is made for failure messages: a match in note 2 at position 3 with length 2 reads "note
// 2 at 3+2".
std::string Describe(const std::optional<NoteMatch>& m) {
    if (!m) return "nothing";
    return "note " + std::to_string(m->note) + " at " + std::to_string(m->start) + "+" +
           std::to_string(m->length);
}

// The texts for the second search are given separately because the notes may change between the
// two searches. No value in found means that nothing may match.
struct SearchCase {
    const char* name;
    QStringList texts;
    int selected;
    QString text;
    std::optional<NoteMatch> found = std::nullopt;
    // Then "다음 찾기" from the note found, over these texts (none: no second search).
    std::optional<QStringList> then = std::nullopt;
    std::optional<NoteMatch> next = std::nullopt;
};

// The order is the note after the selected one, on to the end, round to the start, and the
// selected note last. With note 0 selected, "회의" is passed over there and found in note 2 at
// position 3; the next search starts after note 2, wraps and finds note 0.
TEST(FindInNotes, FollowsTheListFromTheSelectedNoteAndMatchesLatinLettersOfEitherCase) {
    // With 65534 letters a before the b, a search for 254 of them and a b fails only at its last
    // character at nearly every start. The one match begins at 65534 - 254 = 65280 and is 255
    // long.
    const QString longRun = QString(65534, 'a') + "b";
    // Only A to Z match in either case. "CAFé" therefore finds "café" but not "CAFÉ": the first
    // three letters may differ in case, the accented one may not.
    const SearchCase cases[] = {
        {"a Korean word, from the note after the selected one",
         {"회의 준비", "장보기\n우유", "내일 회의 자료"},
         0,
         "회의",
         NoteMatch{2, 3, 2},
         QStringList{"회의 준비", "장보기\n우유", "내일 회의 자료"},
         NoteMatch{0, 0, 2}},
        {"Latin letters of either case",
         {"Meeting at 10", "call MEETING"},
         -1,
         "mEEting",
         NoteMatch{0, 0, 7},
         QStringList{"Meeting at 10", "call MEETING"},
         NoteMatch{1, 5, 7}},
        {"accented letters only as they are", {"CAFÉ", "café"}, -1, "CAFé", NoteMatch{1, 0, 4}},
        {"Cyrillic letters only as they are", {"Дом"}, -1, "дом", {}},
        {"full-width letters only as they are", {"ａｂｃ"}, -1, "ＡＢＣ", {}},
        {"a syllable is not its jamo", {"\u1112\u1161\u11AB\uAE00"}, -1, "한", {}},
        {"past the end of the list round to its start",
         {"사과 하나", "배", "사과 둘"},
         2,
         "사과",
         NoteMatch{0, 0, 2},
         QStringList{"사과 하나", "배", "사과 둘"},
         NoteMatch{2, 0, 2}},
        {"the selected note itself last, from its start",
         {"가", "나 사과와 사과"},
         1,
         "사과",
         NoteMatch{1, 2, 2},
         QStringList{"가", "나 사과와 사과"},
         NoteMatch{1, 2, 2}},
        {"nothing selected: from the first note", {"a", "b a"}, -1, "a", NoteMatch{0, 0, 1}},
        {"a selection beyond the list: from the first note",
         {"a", "b a"},
         5,
         "a",
         NoteMatch{0, 0, 1}},
        {"no match", {"가", "나"}, 0, "다", {}},
        {"no notes", {}, -1, "가", {}},
        {"an empty search text finds nothing", {"가", ""}, 0, "", {}},
        {"a search text longer than every note", {"짧다", "abc"}, -1, "짧다abc", {}},
        {"a search text as long as the note", {"짧다", "abc"}, 0, "ABC", NoteMatch{1, 0, 3}},
        {"positions count characters, not bytes", {"가나다 abc"}, -1, "ABC", NoteMatch{0, 4, 3}},
        {"one line: what follows its line break is not looked for",
         {"회의\n자료", "오늘 회의"},
         0,
         "회의\r\n자료",
         NoteMatch{1, 3, 2}},
        {"a line break in the text is not a blank", {"준비\n자료"}, -1, "준비 자료", {}},
        {"control characters match themselves",
         {"a\x01"
          "b",
          "x\ty"},
         0,
         "\t",
         NoteMatch{1, 1, 1}},
        {"a note changed since the search began is searched as it is now",
         {"우유 사기", "장보기"},
         -1,
         "우유",
         NoteMatch{0, 0, 2},
         QStringList{"우유 사기", "장보기: 우유"},
         NoteMatch{1, 5, 2}},
        {"the note found changed: its match is found where it is now",
         {"가 우유", "나"},
         1,
         "우유",
         NoteMatch{0, 2, 2},
         QStringList{"우유", "나"},
         NoteMatch{0, 0, 2}},
        {"a long run that nearly matches everywhere",
         {longRun},
         -1,
         QString(254, 'A') + "B",
         NoteMatch{0, 65534 - 254, 255}},
    };
    for (const SearchCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<NoteMatch> found = Find(c.text, c.texts, c.selected);
        EXPECT_EQ(found, c.found) << Describe(found);
        // Cases without second texts end here; the others must have found something, since the
        // next search starts from that note.
        if (!c.then) continue;
        ASSERT_TRUE(found);
        // Only the note's number is passed on, not the position of the match. A note that is the
        // sole one to match is thus found again at its first match, even if it contains a second.
        const std::optional<NoteMatch> next = Find(c.text, *c.then, found->note);
        EXPECT_EQ(next, c.next) << Describe(next);
    }
}

// Starting after note 1, the search fetches note 2, which is "c", then note 3, which matches, and
// stops there. Notes 4, 0 and 1 are not fetched, although note 1 would match as well. Texts are
// therefore read one at a time as needed, not collected beforehand.
TEST(FindInNotes, AsksOnlyForTheTextsItReaches) {
    QList<int> asked;
    const QStringList texts = {"a", "b", "c", "b", "e"};
    const auto match = FindInNotes("B", 5, 1, [&](int i) {
        asked << i;
        return texts.at(i);
    });
    EXPECT_EQ(match, (NoteMatch{3, 0, 1}));
    EXPECT_EQ(asked, (QList<int>{2, 3}));
}

// CR, LF and the Unicode line and paragraph separators each end the line, while a tab stays in it.
// A break at the very start leaves an empty line, and an empty search text finds nothing.
TEST(SearchLine, IsWhatStandsBeforeTheFirstLineBreak) {
    const struct {
        QString typed;
        QString line;
    } cases[] = {
        {"회의", "회의"},  {"회의\r\n자료", "회의"}, {"a\nb", "a"}, {"a\rb", "a"},
        {"a\u2029b", "a"}, {"a\u2028b", "a"},        {"\n뒤", ""},  {"탭\t그대로", "탭\t그대로"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(SearchLine(c.typed), c.line) << c.typed.toStdString();
}

}  // namespace
