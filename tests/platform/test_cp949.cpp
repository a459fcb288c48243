// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/Cp949.h"

namespace {

struct EncodeCase {
    const char* name;
    QString text;
    // When true, each break becomes CR LF. When false, CR LF and LF stay as they are, but U+2029
    // still becomes LF.
    bool crlf;
    std::string bytes;
};

TEST(Cp949, Encodes) {
    const EncodeCase cases[] = {
        {"korean", u"굴림"_qs, false, "\xB1\xBC\xB8\xB2"},
        {"ascii and backslash", "a\\b~", false, "a\\b~"},
        {"emoji is one character", u"a\U0001F600b"_qs, false, "a?b"},
        {"lone surrogate", QString(u'x') + QChar(0xD800) + u'y', false, "x?y"},
        {"outside the code page", u"é©ก굴"_qs, false, "???\xB1\xBC"},
        // Characters ICU drops without a trace.
        {"ignorable characters", u"a\u200Db\uFE0Fc\uFEFF"_qs, false, "a?b?c?"},
        {"Windows additions", u"\u20AC\u00AE\uE000"_qs, false, "\xA2\xE6\xA2\xE7\xC9\xA1"},
        {"breaks become CR LF", "a\nb\r\nc\rd", true, "a\r\nb\r\nc\r\nd"},
        {"paragraph separators", u"a\u2029b\u2028c"_qs, true, "a\r\nb\r\nc"},
        {"CR CR LF", "a\r\r\nb", true, "a\r\n\r\nb"},
        {"breaks kept without crlf", "a\r\nb\nc", false, "a\r\nb\nc"},
        {"separator without crlf", u"a\u2029b"_qs, false, "a\nb"},
    };
    for (const auto& c : cases) EXPECT_EQ(ToCp949(c.text, c.crlf), c.bytes) << c.name;
}

struct DecodeCase {
    const char* name;
    std::string bytes;
    // When true, CR LF, a lone CR and a lone LF each become one LF; when false, breaks pass
    // unchanged.
    bool lineBreaks;
    QString text;
};

TEST(Cp949, Decodes) {
    // Some literals are split because a hex escape takes in every hex digit that follows: "\x80b"
    // would be a single escape.
    const DecodeCase cases[] = {
        {"korean", "\xB1\xBC\xB8\xB2", false, u"굴림"_qs},
        {"0x80 and 0xFF of the Windows table",
         "a\x80"
         "b\xFF",
         false, u"a\u0080b\uF8F7"_qs},
        {"user-defined rows", "\xC9\xA1\xFE\xFE", false, u"\uE000\uE0BB"_qs},
        {"unified Hangul extension", "\x81\x41\xC6\x52", false, u"갂힣"_qs},
        {"cut lead byte", "ab\xB1", false, "ab?"},
        {"unknown pair at the end", "abc\xA2\xE8", false, "abc??"},
        {"unknown pair in the middle",
         "a\xA2\xE8"
         "b",
         false, "a??b"},
        {"unknown pair alone", "\xA2\xE8", false, "??"},
        {"unknown pair after a long text", std::string(4094, 'x') + "\xA2\xE8", false,
         QString(4094, u'x') + "??"},
        // ICU would take the byte after a lead byte with it even where it is no trail byte.
        {"lead byte before no trail byte",
         "\x81@\xFE\x7B"
         "a",
         false, "?@?{a"},
        {"bad trail resyncs",
         "\xB1\x0A"
         "a",
         false, "?\na"},
        {"breaks", "a\r\nb\rc\nd\r", true, "a\nb\nc\nd\n"},
        {"CR CR LF", "a\r\r\nb", true, "a\n\nb"},
        {"breaks untouched", "a\r\nb\r", false, "a\r\nb\r"},
        {"empty", "", true, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(FromCp949(c.bytes, c.lineBreaks), c.text) << c.name;
}

TEST(Cp949, RoundTripOfLongText) {
    QString text;
    for (int i = 0; i < 3000; ++i) text += u"쪽지 memo 가나다\n"_qs;
    const std::string bytes = ToCp949(text, true);
    EXPECT_EQ(bytes.size(), Cp949Length(text));
    // Bytes of one line: two syllables, space, "memo", space, three syllables and CR LF make 18,
    // so 54,000 in all.
    EXPECT_EQ(bytes.size(), 3000u * (4 + 1 + 4 + 1 + 6 + 2));
    EXPECT_EQ(FromCp949(bytes, true), text);
}

TEST(Cp949, RestrictKeepsWhatTheCodePageCarries) {
    EXPECT_EQ(RestrictToCp949(u"가\U0001F600나é\u2029다\r\n"_qs), u"가?나?\u2029다\r\n"_qs);
    // The joiner and each emoji become one "?" each; the last "?" was in the input.
    EXPECT_EQ(RestrictToCp949(u"\u200D가\U0001F468\u200D\U0001F469?"_qs), u"?가????"_qs);
    const QString plain = u"쪽지 그대로"_qs;
    EXPECT_EQ(RestrictToCp949(plain), plain);
    // Two bytes for the syllable, two for the break counted as CR LF, and one for the "?".
    EXPECT_EQ(Cp949Length(u"가\n\U0001F600"_qs), 5u);
}

// Every two-byte input decodes without reading outside it; each byte that does not
// decode is one "?", so the text keeps its length; and every pair that decodes to one
// character comes back as the same two bytes. The table has no exception to that, and
// its Hangul covers each of the 11,172 modern syllables once.
TEST(Cp949, EveryPairDecodesInPlaceAndComesBackAsItWas) {
    int characters = 0;
    std::vector<int> syllables(11172, 0);
    for (int lead = 0; lead < 256; ++lead) {
        for (int trail = 0; trail < 256; ++trail) {
            const std::string pair{static_cast<char>(lead), static_cast<char>(trail)};
            // A buffer of exactly two bytes, so that ASan sees any read past them.
            const auto bytes = std::make_unique<char[]>(2);
            std::copy(pair.begin(), pair.end(), bytes.get());
            const QString text = FromCp949(std::string_view(bytes.get(), 2));
            ASSERT_EQ(ToCp949(text).size(), 2u) << lead << " " << trail;
            // Two characters mean that the bytes decoded separately; only pairs that form one
            // character are counted and compared.
            if (text.size() != 1 || text == u"?") continue;
            ++characters;
            EXPECT_EQ(ToCp949(text), pair) << lead << " " << trail;
            // The modern syllables run from U+AC00 to U+D7A3, which gives indexes 0 to 11171.
            const int s = text[0].unicode() - 0xAC00;
            if (s >= 0 && s < 11172) ++syllables[static_cast<std::size_t>(s)];
        }
    }
    EXPECT_EQ(characters, 17236);
    // Counts entries that are exactly 1, so both a missing and a doubled syllable fail.
    EXPECT_EQ(std::count(syllables.begin(), syllables.end(), 1), 11172);
}

// The decoding is a table generated from ICU's: every pair of bytes decodes as ICU
// decodes it, in two parts where the first byte is no lead byte or the second no trail
// byte, and what ICU cannot make one character of is a "?" for each of its bytes.
TEST(Cp949, EveryPairDecodesAsIcuDecodesIt) {
    QStringDecoder icu("windows-949", QStringConverter::Flag::Stateless);
    ASSERT_TRUE(icu.isValid());
    const auto alone = [&](const std::string& bytes) {
        const QString text = icu.decode(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
        return text.size() == 1 && text != u"\uFFFD"_qs ? text
                                                        : QString(qsizetype(bytes.size()), u'?');
    };
    const auto isLead = [](int b) { return b >= 0x81 && b <= 0xFE; };
    const auto isTrail = [](int b) {
        return (b >= 0x41 && b <= 0x5A) || (b >= 0x61 && b <= 0x7A) || (b >= 0x81 && b <= 0xFE);
    };
    for (int lead = 0; lead < 256; ++lead) {
        for (int trail = 0; trail < 256; ++trail) {
            const std::string pair{char(lead), char(trail)};
            QString expected;
            if (isLead(lead) && isTrail(trail))
                expected = alone(pair);
            else
                expected = (isLead(lead) ? u"?"_qs : alone(pair.substr(0, 1))) +
                           (isLead(trail) ? u"?"_qs : alone(pair.substr(1)));
            ASSERT_EQ(FromCp949(pair), expected) << lead << " " << trail;
        }
    }
}

// ASCII is encoded without ICU, as ICU encodes it: each character as its own byte.
TEST(Cp949, AsciiEncodesAsIcuEncodesIt) {
    QStringEncoder icu("windows-949", QStringConverter::Flag::Stateless);
    ASSERT_TRUE(icu.isValid());
    QString ascii;
    for (char16_t c = 0; c < 0x80; ++c) ascii.append(QChar(c));
    const QByteArray expected = icu.encode(ascii);
    EXPECT_EQ(ToCp949(ascii), std::string(expected.constData(), std::size_t(expected.size())));
    EXPECT_EQ(RestrictToCp949(ascii), ascii);
    EXPECT_EQ(Cp949Length(ascii), 128u + 2u);  // CR and LF each become CR LF
}

struct FitCase {
    const char* name;
    std::string bytes;
    // In bytes, measured after the breaks have grown to CR LF.
    std::size_t limit;
    std::string kept;
};

TEST(Cp949, FitNoteTextKeepsWhatFitsAfterTheBreaksGrow) {
    std::string lines;
    for (int i = 0; i < 16383; ++i) lines += "abc\n";
    lines += "abc";  // 65,535 bytes: 16,383 lines and a last one
    std::string fitted;
    // Each line grows from 4 to 5 bytes, so 13,107 of the 16,384 lines fit: 13,107 * 5 = 65,535.
    for (int i = 0; i < 13107; ++i) fitted += "abc\r\n";  // 65,535 bytes
    std::string crlfs;
    // These are 65,534 bytes. The one byte left under the limit cannot hold a whole break and
    // stays unused.
    for (int i = 0; i < 32767; ++i) crlfs += "\r\n";
    const FitCase cases[] = {
        {"65,535 lone CRs", std::string(65535, '\r'), 65535, crlfs},
        {"65,535 bytes of LF lines", lines, 65535, fitted},
        {"breaks of every kind", "a\rb\nc\r\nd\r\r\ne\n\r", 100,
         "a\r\nb\r\nc\r\nd\r\n\r\ne\r\n\r\n"},
        {"never half a CR LF", "ab\r\n", 3, "ab"},
        {"never half a grown break", "ab\ncd", 3, "ab"},
        {"never half a character", "a\xB0\xA1", 2, "a"},
        {"a lead byte without trail is one byte", "\x81@", 1, "\x81"},
        {"up to the first zero byte", std::string("ab\0cd", 5), 100, "ab"},
        {"what fits passes unchanged", "\xB0\xA1\r\nx", 5, "\xB0\xA1\r\nx"},
        {"nothing fits", "abc", 0, ""},
    };
    for (const FitCase& c : cases) EXPECT_EQ(FitNoteText(c.bytes, c.limit), c.kept) << c.name;
}

// A note's text from one decoding: what fits, with each byte that does not decode kept as
// "?", which is what the text shown gives back encoded.
TEST(Cp949, DecodeNoteTextKeepsTheBytesItDecoded) {
    const struct {
        const char* name;
        std::string bytes;
        std::size_t limit;
        std::string kept;
        QString text;
    } cases[] = {
        {"korean lines", "\xB1\xBC\r\n\xB8\xB2", 100, "\xB1\xBC\r\n\xB8\xB2", u"굴\n림"_qs},
        {"lone breaks grow", "a\rb\nc", 100, "a\r\nb\r\nc", "a\nb\nc"},
        {"unknown pair", "x\xA2\xE8y", 100, "x??y", "x??y"},
        {"lead byte without trail", "\x81@\xB1", 100, "?@?", "?@?"},
        {"Windows table", "\x80\xFF\xC9\xA1", 100, "\x80\xFF\xC9\xA1", u"\u0080\uF8F7\uE000"_qs},
        {"cut between characters", "ab\xB1\xBC\xB8\xB2", 5, "ab\xB1\xBC", u"ab굴"_qs},
        {"up to the first zero byte", std::string("a\xA2\xE8\0cd", 6), 100, "a??", "a??"},
    };
    for (const auto& c : cases) {
        const NoteText note = DecodeNoteText(c.bytes, c.limit);
        EXPECT_EQ(note.bytes, c.kept) << c.name;
        EXPECT_EQ(note.text, c.text) << c.name;
        EXPECT_EQ(ToCp949(note.text, true), note.bytes) << c.name;
    }
}

}  // namespace
