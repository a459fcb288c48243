// SPDX-License-Identifier: GPL-3.0-or-later
// The title of a note as lists of notes show it.

#include <gtest/gtest.h>

#include "note/NoteListTitle.h"
#include "platform/Cp949.h"

namespace {

struct TitleCase {
    const char* name;
    QString text;
    QString title;
};

TEST(NoteListTitle, FollowsTheTitleRule) {
    const QString untitled = QStringLiteral("제목 없음");
    const TitleCase cases[] = {
        {"first line", "장보기\r\n우유", "장보기"},
        {"leading blank lines and blanks", "\r\n\r\n \t  둘째 줄\r\n셋째", "둘째 줄"},
        {"only spaces and line breaks", "  \r\n\t\r\n   ", untitled},
        {"empty", "", untitled},
        {"tab inside", "a\tb\tc", "a b c"},
        {"lone line feed ends it", "one\ntwo", "one"},
        {"cut at 79 bytes", QString(100, 'x'), QString(79, 'x')},
        {"a character across byte 79 is left out", QString(78, 'x') + "가", QString(78, 'x')},
        {"a character ending at byte 79 stays", QString(77, 'x') + "가나", QString(77, 'x') + "가"},
        {"blanks inside the first 79 bytes only", QString(79, ' ') + "late", untitled},
    };
    for (const TitleCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NoteListTitle(ToCp949(c.text)), c.title);
    }
    // A lead byte without its trail byte is a character of its own: the line ends after it.
    EXPECT_EQ(NoteListTitle("abc\xB0\r\ndef"), "abc?");
}

}  // namespace
