// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTest>

#include "note/ColorMenu.h"
#include "platform/Dispatch.h"
#include "res/CommandIds.h"
#include "settings/NoteColors.h"

namespace {

class Recorder : public CCmdTarget {
public:
    bool OnCommand(UINT id) override {
        commands.push_back(id);
        return true;
    }
    std::vector<UINT> commands;
};

class ColorMenuTest : public ::testing::Test {
protected:
    void Open() {
        menu.popup(QPoint(200, 200));
        QTest::qWait(10);
    }
    void Settle() {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    Recorder owner;
    CColorMenu menu{&owner};
};

TEST_F(ColorMenuTest, FourSwatchesOf30By12) {
    Open();
    const QList<QAction*> items = menu.actions();
    ASSERT_EQ(items.size(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(items[i]->data().toUInt(), ID_COLOR_0 + i);
        EXPECT_EQ(menu.actionGeometry(items[i]).size(), QSize(30, 12)) << i;
    }
    // Stacked without gaps.
    EXPECT_EQ(menu.actionGeometry(items[1]).top(), menu.actionGeometry(items[0]).bottom() + 1);
}

TEST_F(ColorMenuTest, TheHighlightedSwatchHasAFrameInTheInverseColour) {
    Open();
    const QList<QAction*> items = menu.actions();
    menu.setActiveAction(items[0]);
    QImage img = menu.grab().toImage();
    const QRect r0 = menu.actionGeometry(items[0]);
    const QRect r1 = menu.actionGeometry(items[1]);
    EXPECT_EQ(img.pixelColor(r0.topLeft()), QColor(33, 33, 33));
    EXPECT_EQ(img.pixelColor(r0.bottomRight()), QColor(33, 33, 33));
    EXPECT_EQ(img.pixelColor(r0.center()), QColor(222, 222, 222));
    EXPECT_EQ(img.pixelColor(r1.topLeft()), NoteColor(1));  // not highlighted
    // Moving on restores the plain swatch.
    menu.setActiveAction(items[1]);
    img = menu.grab().toImage();
    EXPECT_EQ(img.pixelColor(r0.topLeft()), QColor(222, 222, 222));
    EXPECT_EQ(img.pixelColor(r1.topLeft()), InverseNoteColor(1));
}

TEST_F(ColorMenuTest, ADarkFrameSetsItOffALightGreyNote) {
    Open();
    const QImage img = menu.grab().toImage();
    const QRect r0 = menu.actionGeometry(menu.actions()[0]);
    const QRect r3 = menu.actionGeometry(menu.actions()[3]);
    for (const QPoint& p : {QPoint(0, 0), QPoint(img.width() - 1, img.height() - 1),
                            QPoint(0, r0.center().y()), QPoint(img.width() - 1, r3.center().y())})
        EXPECT_EQ(img.pixelColor(p), QColor(64, 64, 64)) << p.x() << "," << p.y();
    // The swatches lie inside it, still 30 x 12.
    EXPECT_EQ(r0.topLeft(), QPoint(1, 1));
    EXPECT_EQ(img.pixelColor(r0.center()), NoteColor(0));
    EXPECT_EQ(img.size(), QSize(32, 4 * 12 + 2));
}

TEST_F(ColorMenuTest, AClickPicksAnItem) {
    Open();
    const QRect r2 = menu.actionGeometry(menu.actions()[2]);
    QTest::mouseMove(&menu, r2.center());
    QTest::mouseClick(&menu, Qt::LeftButton, {}, r2.center());
    Settle();
    EXPECT_EQ(owner.commands, std::vector<UINT>{ID_COLOR_2});
    EXPECT_FALSE(menu.isVisible());
}

TEST_F(ColorMenuTest, TheKeyboardPicksAnItem) {
    Open();
    QTest::keyClick(&menu, Qt::Key_Down);
    QTest::keyClick(&menu, Qt::Key_Down);
    QTest::keyClick(&menu, Qt::Key_Down);
    QTest::keyClick(&menu, Qt::Key_Return);
    Settle();
    EXPECT_EQ(owner.commands, std::vector<UINT>{ID_COLOR_2});
}

}  // namespace
