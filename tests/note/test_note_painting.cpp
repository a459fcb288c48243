// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "note/NotePainter.h"
#include "settings/NoteColors.h"

namespace {

QRgb Rgb(int r, int g, int b) {
    return qRgb(r, g, b);
}
const QRgb kGray = qRgb(128, 128, 128);
const QRgb kLight = qRgb(192, 192, 192);
const QRgb kWhite = qRgb(255, 255, 255);
const QRgb kBlack = qRgb(0, 0, 0);

struct PixelCase {
    int x, y;
    QRgb expected;
};

void ExpectPixels(const QImage& image, std::initializer_list<PixelCase> cases) {
    for (const PixelCase& c : cases) {
        EXPECT_EQ(image.pixel(c.x, c.y), c.expected)
            << "pixel (" << c.x << ", " << c.y << ") is " << std::hex << image.pixel(c.x, c.y);
    }
}

TEST(NotePainting, DefaultNoteHasItsFrameStripAndBody) {
    const int R = 240, H = 210;
    const QImage img = RenderNote(R, H, NoteColor(1), AlarmNone, false);
    ExpectPixels(img, {
                          {100, 0, kGray},       // top edge
                          {0, 100, kGray},       // left edge
                          {100, H - 2, kGray},   // inner bottom line
                          {R - 2, 100, kGray},   // inner right line
                          {100, H - 1, kBlack},  // outer bottom line
                          {R - 1, 100, kBlack},  // outer right line
                          {100, 17, kBlack},     // line under the title strip
                          {100, 1, kWhite},      // white highlight
                          {1, 100, kWhite},
                          {19, 3, kLight},       // strip fill between grip lines
                          {18, 10, kWhite},      // divider right of the menu icon
                          {100, 16, kGray},      // shadow at the strip's foot
                          {22, 5, kWhite},       // grip lines: white from x = 22
                          {R - 64, 11, kWhite},  //   to R - 64
                          {R - 63, 5, kLight},   //   not R - 63
                          {23, 6, kGray},        // gray from x = 23
                          {R - 63, 12, kGray},   //   to R - 63
                          {22, 6, kLight},
                          {100, 100, Rgb(212, 189, 176)},  // body in colour 1
                          {5, 18, Rgb(212, 189, 176)},
                      });
}

TEST(NotePainting, MinimumWidthNoteKeepsTheGripLinesAndIndicatorInPlace) {
    const int R = 128, H = 60;
    const QImage img = RenderNote(R, H, NoteColor(0), AlarmNone, false);
    ExpectPixels(img, {
                          {22, 5, kWhite},
                          {64, 5, kWhite},
                          {65, 5, kLight},
                          {23, 6, kGray},
                          {65, 6, kGray},
                          {66, 6, kLight},
                          {R - 2, 30, kGray},
                          {R - 1, 30, kBlack},
                          {60, 40, Rgb(222, 222, 222)},
                      });
    // The alarm indicator (184 without alarm) starts at x = 75: the pixels there differ
    // from the plain strip somewhere in its 14 x 13 box.
    bool drawn = false;
    for (int y = 3; y < 16 && !drawn; ++y)
        for (int x = 75; x < 89 && !drawn; ++x) drawn = img.pixel(x, y) != kLight;
    EXPECT_TRUE(drawn);
}

TEST(NotePainting, RingingNoteShowsNoIndicatorWhenRepainted) {
    const QImage set = RenderNote(200, 100, NoteColor(0), AlarmSet, false);
    const QImage ringing = RenderNote(200, 100, NoteColor(0), AlarmRinging, false);
    const QImage none = RenderNote(200, 100, NoteColor(0), AlarmNone, false);
    const QRect spot(200 - 53, 3, 14, 13);
    EXPECT_NE(set.copy(spot), none.copy(spot));
    // Ringing: the spot is the plain strip (the grip lines end before it).
    for (int y = spot.top(); y <= spot.bottom(); ++y) {
        for (int x = spot.left(); x <= spot.right(); ++x) {
            if (y >= 2 && y < 16) {
                EXPECT_EQ(ringing.pixel(x, y), kLight) << x << "," << y;
            }
        }
    }
}

TEST(NotePainting, FoldedTabShowsTheNoteColourSwatch) {
    for (int colour = 0; colour < 4; ++colour) {
        const QImage img = RenderNote(240, 210, NoteColor(colour), AlarmNone, true);
        ASSERT_EQ(img.size(), QSize(40, 14));
        for (int y = 5; y < 9; ++y)
            for (int x = 4; x < 8; ++x) EXPECT_EQ(QColor(img.pixel(x, y)), NoteColor(colour));
        EXPECT_NE(QColor(img.pixel(8, 5)), NoteColor(colour));
    }
}

TEST(NoteColors, TableAndInverse) {
    EXPECT_EQ(NoteColor(0), QColor(222, 222, 222));
    EXPECT_EQ(NoteColor(1), QColor(212, 189, 176));
    EXPECT_EQ(NoteColor(2), QColor(164, 167, 178));
    EXPECT_EQ(NoteColor(3), QColor(221, 214, 180));
    EXPECT_EQ(NoteColor(7), NoteColor(0));
    EXPECT_EQ(InverseNoteColor(0), QColor(33, 33, 33));
    EXPECT_EQ(ToColorRef(FromColorRef(0x00112233)), 0x00112233u);
    EXPECT_EQ(FromColorRef(0x000000FF), QColor(255, 0, 0));
}

}  // namespace
