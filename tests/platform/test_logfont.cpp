// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <limits>

#include "platform/Cp949.h"
#include "platform/FontDialog.h"
#include "platform/LogFont.h"
#include "platform/SystemInfo.h"

namespace {

TEST(LogFont, FaceBytesRoundTripAndStayInsideTheField) {
    for (const char* face : {"굴림체", "Arial", ""}) {
        LogFont f;
        f.SetFaceBytes(ToCp949(QString::fromUtf8(face)));
        EXPECT_EQ(FromCp949(f.FaceBytes()), QString::fromUtf8(face));
    }
    // 20 Hangul syllables are 40 bytes: 15 fit before the zero, none is cut in half.
    LogFont f;
    f.SetFaceBytes(ToCp949(QString(20, QChar(0xAC00))));
    EXPECT_EQ(f.FaceBytes().size(), 30u);
    EXPECT_EQ(FromCp949(f.FaceBytes()), QString(15, QChar(0xAC00)));
    // A shorter name is copied like a string: what lies after its zero stays.
    f.SetFaceBytes("ABCDEFGH");
    f.SetFaceBytes("AB");
    EXPECT_EQ(f.FaceBytes(), "AB");
    EXPECT_EQ(f.lfFaceName[3], 'D');
    // A field without a zero gives all 32 bytes.
    f.lfFaceName.fill('x');
    EXPECT_EQ(f.FaceBytes(), std::string(32, 'x'));
}

TEST(LogFont, WindowsKoreanFacesBecomeInstalledFamilies) {
    const struct {
        const char* face;
        const char* family;
    } table[] = {
        {"굴림", "NanumGothic"},
        {"돋움", "NanumGothic"},
        {"굴림체", "NanumGothicCoding"},
        {"돋움체", "NanumGothicCoding"},
        {"바탕", "NanumMyeongjo"},
        {"바탕체", "NanumMyeongjo"},
        {"궁서", "NanumMyeongjo"},
        {"궁서체", "NanumMyeongjo"},
        {"Arial", "Arial"},
        {"NanumSquare", "NanumSquare"},
    };
    for (const auto& row : table) {
        const QString family = SubstituteFontFamily(QString::fromUtf8(row.face));
        EXPECT_EQ(family, QString::fromUtf8(row.family)) << row.face;
        if (QString::fromUtf8(row.face) != QLatin1String("Arial")) {
            EXPECT_TRUE(QFontDatabase::hasFamily(family)) << row.face;
        }
    }
}

TEST(LogFont, QFontTakesSizeWeightAndStyleFromTheRecord) {
    LogFont f;
    f.SetFaceBytes(ToCp949(QStringLiteral("굴림")));
    f.lfHeight = -12;
    f.lfWeight = 700;
    f.lfItalic = 1;
    f.lfStrikeOut = 1;
    QFont q = ToQFont(f);
    EXPECT_EQ(q.family(), QStringLiteral("NanumGothic"));
    EXPECT_EQ(q.pixelSize(), 12);
    EXPECT_EQ(q.weight(), QFont::Bold);
    EXPECT_TRUE(q.italic());
    EXPECT_FALSE(q.underline());
    EXPECT_TRUE(q.strikeOut());
    EXPECT_EQ(QFontInfo(q).family(), QStringLiteral("NanumGothic"));

    f = LogFont{};
    f.SetFaceBytes(ToCp949(QStringLiteral("굴림체")));
    f.lfUnderline = 1;
    f.lfHeight = 20;  // cell height: ascent and descent together
    q = ToQFont(f);
    EXPECT_EQ(q.weight(), QFont::Normal);
    EXPECT_TRUE(q.underline());
    const QFontMetricsF m(q);
    EXPECT_NEAR(m.ascent() + m.descent(), 20.0, 1.0);
}

// Any stored height is legal: the shown pixel size stays within 1 to kMaxFontPixels,
// and the font dialog's point size follows it.
TEST(LogFont, ExtremeHeightsShowAtASaneSize) {
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    const struct {
        std::int32_t height;
        int pixels;
    } table[] = {
        {kMin, kMaxFontPixels},
        {-kMax, kMaxFontPixels},
        {kMax, kMaxFontPixels},
        {1000000000, kMaxFontPixels},
        {-kMaxFontPixels - 1, kMaxFontPixels},
        {-1, 1},
        {1, 1},
    };
    for (const auto& row : table) {
        LogFont f;
        f.lfHeight = row.height;
        EXPECT_EQ(ToQFont(f).pixelSize(), row.pixels) << row.height;
        EXPECT_EQ(FontHeightToPoints(row.height, 96), MulDiv(row.pixels, 72, 96)) << row.height;
    }
}

}  // namespace
