// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QPixmap>
#include <set>

#include "res/Menus.h"
#include "res/Pictures.h"

namespace {

bool IsWhite(QRgb c) {
    return (c & 0xFFFFFF) == 0xFFFFFF;
}
bool IsDark(QRgb c) {
    return qGray(c) <= 128;
}

}  // namespace

TEST(Pictures, EveryBitmapHasItsSize) {
    struct Case {
        unsigned id;
        int w, h;
    };
    const Case cases[] = {
        {172, 18, 18},
        {171, 11, 12},
        {181, 10, 11},
        {180, 13, 12},
        {184, 14, 13},
        {182, 13, 12},
        {183, 13, 12},
        {112, 6, 6},
        {338, 6, 6},
        {336, 40, 14},
        {110, 71, 11},
        {191, 17 * 16, 16},
        // Sizes of our own choosing.
        {142, 13, 12},
        {175, 13, 12},
        {148, 16, 16},
        {149, 16, 16},
        {210, 16, 16},
        {337, 18, 18},
    };
    for (const Case& c : cases) {
        const QImage& image = LoadPicture(c.id);
        ASSERT_FALSE(image.isNull()) << c.id;
        EXPECT_EQ(image.size(), QSize(c.w, c.h)) << c.id;
        EXPECT_EQ(PictureSize(c.id), QSize(c.w, c.h)) << c.id;
        EXPECT_EQ(image.format(), QImage::Format_RGB32) << c.id;
        // Drawn afresh gives the same pixels, and the cache hands out one image.
        EXPECT_EQ(RenderPicture(c.id), image) << c.id;
        EXPECT_EQ(&LoadPicture(c.id), &image) << c.id;
        std::set<QRgb> colours;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) colours.insert(image.pixel(x, y));
        EXPECT_GE(colours.size(), 2u) << c.id << " is blank";
    }
    for (unsigned id : {0u, 111u, 168u, 226u, 339u}) {
        EXPECT_TRUE(LoadPicture(id).isNull()) << id;
        EXPECT_TRUE(PictureSize(id).isEmpty()) << id;
    }
}

TEST(Pictures, GripsAreAndMasks) {
    // ANDed onto the note: white keeps the note colour. The lower-right grip leaves its
    // top-left corner alone and darkens its bottom-right, the lower-left one the mirror.
    const QImage& right = LoadPicture(112);
    const QImage& left = LoadPicture(338);
    EXPECT_TRUE(IsWhite(right.pixel(0, 0)));
    EXPECT_TRUE(IsWhite(left.pixel(5, 0)));
    int darkRight = 0, darkLeft = 0;
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) {
            const QRgb r = right.pixel(x, y);
            EXPECT_TRUE(IsWhite(r) || IsDark(r)) << x << "," << y;
            darkRight += IsDark(r);
            darkLeft += IsDark(left.pixel(x, y));
            EXPECT_EQ(left.pixel(x, y), right.pixel(5 - x, y)) << x << "," << y;
        }
    EXPECT_GE(darkRight, 6);
    EXPECT_EQ(darkRight, darkLeft);
}

TEST(Pictures, RingingPicturesDiffer) {
    EXPECT_NE(LoadPicture(182), LoadPicture(183));
    EXPECT_NE(LoadPicture(180), LoadPicture(184).copy(0, 0, 13, 12));
    // The strip behind the title-strip pictures is the note's light gray.
    for (unsigned id : {171u, 180u, 181u, 182u, 183u, 184u})
        EXPECT_EQ(LoadPicture(id).pixel(LoadPicture(id).width() - 1, 0), qRgb(192, 192, 192)) << id;
}

TEST(Pictures, FoldedTabFramesTheSwatch) {
    const QImage& tab = LoadPicture(336);
    // The swatch inside is plain (the note paints its colour there); its frame is not.
    const QRgb inside = tab.pixel(4, 5);
    for (int y = 5; y < 9; ++y)
        for (int x = 4; x < 8; ++x) EXPECT_EQ(tab.pixel(x, y), inside);
    for (int x = 3; x < 9; ++x) {
        EXPECT_NE(tab.pixel(x, 4), inside) << x;
        EXPECT_NE(tab.pixel(x, 9), inside) << x;
    }
    EXPECT_NE(tab.pixel(0, 0), tab.pixel(20, 2));  // a border around the tab
    EXPECT_EQ(tab.pixel(39, 13), qRgb(0, 0, 0));
}

TEST(Pictures, ToolBarStripHasOneImagePerButton) {
    int buttons = 0;
    for (unsigned id : ManagerToolBarButtons()) buttons += id != 0;
    const QImage& strip = LoadPicture(191);
    ASSERT_EQ(strip.width(), 17 * buttons);
    std::set<QByteArray> images;
    for (int i = 0; i < buttons; ++i) {
        const QImage cell = strip.copy(i * 17, 0, 17, 16);
        images.insert(
            QByteArray(reinterpret_cast<const char*>(cell.constBits()), cell.sizeInBytes()));
        const QIcon icon = ManagerToolBarIcon(i);
        ASSERT_FALSE(icon.isNull()) << i;
        const QImage alpha = icon.pixmap(QSize(17, 16)).toImage();
        EXPECT_EQ(qAlpha(alpha.pixel(16, 0)), 0) << i;  // face colour is transparent
    }
    EXPECT_EQ(images.size(), size_t(buttons)) << "two buttons share an image";
    EXPECT_TRUE(ManagerToolBarIcon(buttons).isNull());
    EXPECT_TRUE(ManagerToolBarIcon(-1).isNull());
}

TEST(Pictures, IconsComeInThreeSizes) {
    for (unsigned id : {168u, 169u, 170u, 187u, 188u, 189u, 219u, 226u, 377u}) {
        const QIcon icon = LoadAppIcon(id);
        ASSERT_FALSE(icon.isNull()) << id;
        const QList<QSize> sizes = icon.availableSizes();
        for (int s : {16, 32, 48}) {
            EXPECT_TRUE(sizes.contains(QSize(s, s))) << id << " lacks " << s;
            const QImage image = RenderIconImage(id, s);
            EXPECT_EQ(image, RenderIconImage(id, s)) << id;
            int opaque = 0;
            for (int y = 0; y < s; ++y)
                for (int x = 0; x < s; ++x) opaque += qAlpha(image.pixel(x, y)) == 255;
            EXPECT_GT(opaque, s * s / 8) << id << " at " << s;
            EXPECT_LT(opaque, s * s) << id << " at " << s << " has no transparent edge";
        }
    }
    EXPECT_TRUE(LoadAppIcon(172).isNull());
    EXPECT_TRUE(RenderIconImage(0, 16).isNull());
}

TEST(Pictures, CornerCursors) {
    EXPECT_EQ(CursorShapeFor(108), Qt::SizeFDiagCursor);
    EXPECT_EQ(CursorShapeFor(109), Qt::SizeBDiagCursor);
    EXPECT_EQ(CursorShapeFor(0), Qt::ArrowCursor);
}
