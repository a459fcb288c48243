#include <gtest/gtest.h>

#include "platform/Cp949.h"

namespace {

struct EncodeCase {
    const char* name;
    QString text;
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
    bool lineBreaks;
    QString text;
};

TEST(Cp949, Decodes) {
    const DecodeCase cases[] = {
        {"korean", "\xB1\xBC\xB8\xB2", false, u"굴림"_qs},
        {"invalid bytes",
         "a\x80"
         "b\xFF",
         false, "a?b?"},
        {"cut lead byte", "ab\xB1", false, "ab?"},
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
    EXPECT_EQ(bytes.size(), 3000u * (4 + 1 + 4 + 1 + 6 + 2));
    EXPECT_EQ(FromCp949(bytes, true), text);
}

TEST(Cp949, RestrictKeepsWhatTheCodePageCarries) {
    EXPECT_EQ(RestrictToCp949(u"가\U0001F600나é\u2029다\r\n"_qs), u"가?나?\u2029다\r\n"_qs);
    const QString plain = u"쪽지 그대로"_qs;
    EXPECT_EQ(RestrictToCp949(plain), plain);
    EXPECT_EQ(Cp949Length(u"가\n\U0001F600"_qs), 5u);
}

}  // namespace
