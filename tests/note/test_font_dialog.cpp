#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>

#include "platform/Cp949.h"
#include "platform/FontDialog.h"
#include "platform/SystemInfo.h"

namespace {

LogFont Gulim(int height) {
    LogFont f;
    f.lfHeight = height;
    f.lfWeight = 400;
    f.lfCharSet = HANGUL_CHARSET;
    f.SetFaceBytes(ToCp949(QString::fromUtf8("굴림")));
    return f;
}

TEST(FontDialog, StartsFromTheDescriptionAndColour) {
    LogFont start = Gulim(PointsToFontHeight(9, ScreenLogicalDpiY()));
    start.lfWeight = 700;
    start.lfUnderline = 1;
    CFontDialog dialog(start, 0x00808000, nullptr);  // teal
    EXPECT_EQ(dialog.FaceBox()->currentText(), QString::fromUtf8("굴림"));
    EXPECT_EQ(dialog.StyleBox()->currentIndex(), 2);  // bold
    EXPECT_EQ(dialog.SizeBox()->currentText(), "9");
    EXPECT_TRUE(dialog.UnderlineBox()->isChecked());
    EXPECT_FALSE(dialog.StrikeOutBox()->isChecked());
    EXPECT_EQ(dialog.ColorBox()->count(), 16);
    EXPECT_EQ(dialog.ChosenColor(), 0x00808000u);
    EXPECT_EQ(dialog.ChosenFont(), start);  // unchanged controls give the start back
}

TEST(FontDialog, GivesWhatTheControlsShow) {
    const LogFont start = Gulim(-12);
    CFontDialog dialog(start, 0x00000000, nullptr);
    dialog.FaceBox()->setCurrentText(QString::fromUtf8("바탕체"));
    dialog.StyleBox()->setCurrentIndex(3);
    dialog.SizeBox()->setCurrentText("20");
    dialog.StrikeOutBox()->setChecked(true);
    dialog.ColorBox()->setCurrentIndex(9);  // red
    const LogFont f = dialog.ChosenFont();
    EXPECT_EQ(FromCp949(f.FaceBytes()), QString::fromUtf8("바탕체"));
    EXPECT_EQ(f.lfWeight, 700);
    EXPECT_EQ(f.lfItalic, 1);
    EXPECT_EQ(f.lfStrikeOut, 1);
    EXPECT_EQ(f.lfUnderline, 0);
    EXPECT_EQ(f.lfHeight, PointsToFontHeight(20, ScreenLogicalDpiY()));
    EXPECT_EQ(f.lfCharSet, HANGUL_CHARSET);
    EXPECT_EQ(dialog.ChosenColor(), 0x000000FFu);
}

TEST(FontDialog, AColourOfItsOwnAndALongFaceAreKept) {
    CFontDialog dialog(Gulim(-12), 0x00123456, nullptr);
    EXPECT_EQ(dialog.ChosenColor(), 0x00123456u);
    // 20 Hangul syllables are 40 bytes: the face keeps 15 whole ones (30 bytes).
    dialog.FaceBox()->setCurrentText(QString(20, QChar(0xAC00)));
    EXPECT_EQ(FromCp949(dialog.ChosenFont().FaceBytes()), QString(15, QChar(0xAC00)));
    EXPECT_EQ(PointsToFontHeight(9, 96), -12);
    EXPECT_EQ(FontHeightToPoints(-12, 96), 9);
}

}  // namespace
