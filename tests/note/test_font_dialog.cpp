// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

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

TEST(FontDialog, FaceAndSizeKeepWhatIsTyped) {
    CFontDialog dialog(Gulim(-12), 0x00000000, nullptr);
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    // "1" beside 10, 11, 12 ... is one point; the start of a listed face is no face of it.
    dialog.SizeBox()->setFocus();
    dialog.SizeBox()->lineEdit()->clear();
    QTest::keyClicks(dialog.SizeBox()->lineEdit(), "1");
    EXPECT_EQ(dialog.SizeBox()->currentText().toStdString(), "1");
    EXPECT_EQ(dialog.ChosenFont().lfHeight, PointsToFontHeight(1, ScreenLogicalDpiY()));
    const QString listed = dialog.FaceBox()->itemText(dialog.FaceBox()->count() - 1);
    ASSERT_GT(listed.size(), 1);
    dialog.FaceBox()->setFocus();
    dialog.FaceBox()->lineEdit()->clear();
    QTest::keyClicks(dialog.FaceBox()->lineEdit(), listed.left(1));
    EXPECT_EQ(dialog.FaceBox()->currentText().toStdString(), listed.left(1).toStdString());
    EXPECT_EQ(FromCp949(dialog.ChosenFont().FaceBytes()).toStdString(),
              listed.left(1).toStdString());
}

TEST(FontDialog, AColourOfItsOwnAndALongFaceAreKept) {
    CFontDialog dialog(Gulim(-12), 0x00123456, nullptr);
    EXPECT_EQ(dialog.ChosenColor(), 0x00123456u);
    // 20 Hangul syllables are 40 bytes: the face keeps 15 whole ones (30 bytes).
    dialog.FaceBox()->setCurrentText(QString(20, QChar(0xAC00)));
    EXPECT_EQ(FromCp949(dialog.ChosenFont().FaceBytes()), QString(15, QChar(0xAC00)));
    // The byte 0xFF is one character: after it, still 15 whole ones.
    const QString afterFF = QChar(0xF8F7) + QString(16, QChar(0xAC00));
    ASSERT_EQ(ToCp949(afterFF).size(), 33u);
    dialog.FaceBox()->setCurrentText(afterFF);
    EXPECT_EQ(FromCp949(dialog.ChosenFont().FaceBytes()), afterFF.left(16));
    EXPECT_EQ(PointsToFontHeight(9, 96), -12);
    EXPECT_EQ(FontHeightToPoints(-12, 96), 9);
}

TEST(FontDialog, LabelsLeadTheirAltKeysToTheirControls) {
    CFontDialog dialog(Gulim(-12), 0, nullptr);
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    const struct {
        Qt::Key key;
        QWidget* control;
    } table[] = {
        {Qt::Key_Y, dialog.StyleBox()},
        {Qt::Key_S, dialog.SizeBox()},
        {Qt::Key_C, dialog.ColorBox()},
        {Qt::Key_F, dialog.FaceBox()},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.key);
        QTest::keyClick(QApplication::focusWidget(), row.key, Qt::AltModifier);
        QWidget* focus = QApplication::focusWidget();
        EXPECT_TRUE(focus == row.control || (focus && row.control->isAncestorOf(focus)));
    }
    // No label shows its ampersand: each has a buddy that takes it as its key.
    for (QLabel* label : dialog.findChildren<QLabel*>()) {
        if (label->text().contains(u'&')) {
            EXPECT_NE(label->buddy(), nullptr) << label->text().toStdString();
        }
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_U, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.UnderlineBox()->isChecked(); }));
}

}  // namespace
