// SPDX-License-Identifier: GPL-3.0-or-later
#include "res/Pictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>
#include <iterator>
#include <map>

namespace {

// ---------------------------------------------------------------------------------------
// Pixel art. Small bitmaps are drawn pixel by pixel from character maps; '.' leaves the
// background as it is. The colours are the classic 16-colour set plus a pale note yellow.

constexpr QRgb kFace = qRgb(192, 192, 192);  // title strip and button face

QRgb ArtColor(char c) {
    switch (c) {
        case 'K':
            return qRgb(0, 0, 0);
        case 'D':
            return qRgb(128, 128, 128);
        case 'L':
            return qRgb(192, 192, 192);
        case 'W':
            return qRgb(255, 255, 255);
        case 'R':
            return qRgb(255, 0, 0);
        case 'r':
            return qRgb(128, 0, 0);
        case 'Y':
            return qRgb(255, 255, 0);
        case 'y':
            return qRgb(128, 128, 0);
        case 'G':
            return qRgb(0, 255, 0);
        case 'g':
            return qRgb(0, 128, 0);
        case 'B':
            return qRgb(0, 0, 255);
        case 'b':
            return qRgb(0, 0, 128);
        case 'c':
            return qRgb(0, 128, 128);
        case 'N':
            return qRgb(255, 255, 176);
        default:
            return qRgb(255, 0, 255);  // never used: the maps are checked below
    }
}

template <size_t N>
constexpr bool ArtIs(const char* const (&rows)[N], size_t width) {
    for (const char* row : rows) {
        size_t n = 0;
        while (row[n] != '\0') {
            const char c = row[n];
            if (c != '.' && c != 'K' && c != 'D' && c != 'L' && c != 'W' && c != 'R' && c != 'r' &&
                c != 'Y' && c != 'y' && c != 'G' && c != 'g' && c != 'B' && c != 'b' && c != 'c' &&
                c != 'N')
                return false;
            ++n;
        }
        if (n != width) return false;
    }
    return true;
}

template <size_t N>
void DrawArt(QPainter& p, int x0, int y0, const char* const (&rows)[N], bool flipVertical = false) {
    for (size_t y = 0; y < N; ++y) {
        const char* row = rows[flipVertical ? N - 1 - y : y];
        for (int x = 0; row[x] != '\0'; ++x) {
            if (row[x] == '.') continue;
            p.fillRect(x0 + x, y0 + static_cast<int>(y), 1, 1, QColor(ArtColor(row[x])));
        }
    }
}

// Etched (disabled) look of a map: its black pixels in white one pixel down and right,
// then in gray at their place; colours other than black vanish.
template <size_t N>
void DrawArtEtched(QPainter& p, int x0, int y0, const char* const (&rows)[N]) {
    for (int pass = 0; pass < 2; ++pass) {
        const int d = pass == 0 ? 1 : 0;
        const QColor c(pass == 0 ? qRgb(255, 255, 255) : qRgb(128, 128, 128));
        for (size_t y = 0; y < N; ++y)
            for (int x = 0; rows[y][x] != '\0'; ++x)
                if (rows[y][x] == 'K')
                    p.fillRect(x0 + x + d, y0 + static_cast<int>(y) + d, 1, 1, c);
    }
}

// Waste bin of the title strip, 11 x 12.
constexpr const char* kBin[] = {
    "...KKKKK...", "KKKKKKKKKKK", "KWWWWWWWWDK", "KKKKKKKKKKK", ".KWDLDLDLK.", ".KWDLDLDLK.",
    ".KWDLDLDLK.", ".KWDLDLDLK.", ".KWDLDLDLK.", ".KWDLDLDLK.", ".KWDLDLDLK.", ".KKKKKKKKK.",
};
static_assert(ArtIs(kBin, 11));

// New-note button: a small page with a plus, 10 x 11.
constexpr const char* kPage[] = {
    "KKKKKK....", "KWWWWKK...", "KWWWWKWK..", "KWWWWKKKK.", "KWWWWWWWKD", "KWWWBWWWKD",
    "KWWBBBWWKD", "KWWWBWWWKD", "KWWWWWWWKD", "KKKKKKKKKD", ".DDDDDDDDD",
};
static_assert(ArtIs(kPage, 10));

// A clock over a note, 13 x 12.
constexpr const char* kClockNote[] = {
    "..KKKKK......", ".KWWKWWK.....", "KWWWKWWWK....", "KWWWKWWWKKKKK",
    "KWWWKKKWKYYYK", "KWWWWWWWKYYYK", "KWWWWWWWKYYYK", ".KWWWWWKYYYYK",
    "..KKKKKYYYYYK", ".....KYYYYYYK", ".....KYYYYYYK", ".....KKKKKKKK",
};
static_assert(ArtIs(kClockNote, 13));

// Ringing: red bells, hammer and shake to the left ...
constexpr const char* kRingLeft[] = {
    ".RR..K....RR.", "rRRr.K...rRRr", "....KKKKK....", "D..KWWKWWK...",
    ".DKWWWKWWWK..", "D.KWWWKWWWK..", ".DKWWWKKKWK..", "D.KWWWWWWWK..",
    "..KWWWWWWWK..", "...KWWWWWK...", "....KKKKK....", "...K.....K...",
};
static_assert(ArtIs(kRingLeft, 13));

// ... and yellow bells, hammer and shake to the right.
constexpr const char* kRingRight[] = {
    ".YY....K..YY.", "yYYy...K.yYYy", "....KKKKK....", "...KWWKWWK..D",
    "..KWWWKWWWKD.", "..KWWWKWWWK.D", "..KWWWKKKWKD.", "..KWWWWWWWK.D",
    "..KWWWWWWWK..", "...KWWWWWK...", "....KKKKK....", "...K.....K...",
};
static_assert(ArtIs(kRingRight, 13));

// A yellow alarm clock (a ringing note in the alarm list), 13 x 12.
constexpr const char* kYellowClock[] = {
    ".yy.......yy.", "yyyy.....yyyy", "....KKKKK....", "...KYYKYYK...",
    "..KYYYKYYYK..", "..KYYYKYYYK..", "..KYYYKKKYK..", "..KYYYYYYYK..",
    "..KYYYYYYYK..", "...KYYYYYK...", "....KKKKK....", "...K.....K...",
};
static_assert(ArtIs(kYellowClock, 13));

// The menu icon's glyph: a note with a turned-down corner, 11 x 12.
constexpr const char* kMenuNote[] = {
    "KKKKKKKKKK.", "KNNNNNNNNKD", "KNbbbbbbNKD", "KNNNNNNNNKD", "KNbbbbbbNKD", "KNNNNNNNNKD",
    "KNbbbbNNNKD", "KNNNNNNNNKD", "KNNNNNKKKKD", "KNNNNNKyKD.", "KNNNNNKKD..", "KKKKKKKD...",
};
static_assert(ArtIs(kMenuNote, 11));

// Manager tool bar glyphs, 16 x 16 each, in button order.
constexpr const char* kTbNew[] = {
    "................", "..KKKKKKKK......", "..KNNNNNNKK.....", "..KNNNNNNKNK....",
    "..KNNNNNNKKKK...", "..KNNNNNNNNNK...", "..KNNNNNNNNNK...", "..KNNNNNNNNNK...",
    "..KNNNNNNNNNK...", "..KNNNNNNNNNK...", "..KNNNNNNNNNK...", "..KNNNNNNNNNK...",
    "..KNNNNNNNNNK...", "..KNNNNNNNNNK...", "..KKKKKKKKKKK...", "................",
};
constexpr const char* kTbLoad[] = {
    "................", "................", "..........KKK...", ".........K...K.K",
    "..............KK", ".KKK.........KKK", "KYWYKKKKKKK.....", "KWYWYWYWYWK.....",
    "KYWYWYWYWYK.....", "KWYWYWKKKKKKKKKK", "KYWYWKyyyyyyyyyK", "KWYWKyyyyyyyyyK.",
    "KYWKyyyyyyyyyK..", "KWKyyyyyyyyyK...", "KKKKKKKKKKKK....", "................",
};
constexpr const char* kTbSave[] = {
    "................", ".KKKKKKKKKKKKKK.", ".KcKWWWWWWWWKcK.", ".KcKWWWWWWWWKKK.",
    ".KcKWWWWWWWWKcK.", ".KcKWWWWWWWWKcK.", ".KccKKKKKKKKccK.", ".KccccccccccccK.",
    ".KcccKKKKKKKccK.", ".KcccKLKKLLKccK.", ".KcccKLKKLLKccK.", ".KcccKLKKLLKccK.",
    ".KcccKKKKKKKccK.", "..KKKKKKKKKKKKK.", "................", "................",
};
constexpr const char* kTbPrint[] = {
    "................", "....KKKKKKKK....", "....KWWWWWWK....", "....KWKKKKWK....",
    "....KWWWWWWK....", "..KKKKKKKKKKKK..", ".KWWWWWWWWWWWWK.", ".KWLLLLLLLLLGWK.",
    ".KLLLLLLLLLLLLK.", ".KLLLLLLLLLLLLK.", ".KDDDDDDDDDDDDK.", ".KKKKWWWWWWKKKK.",
    "....KWKKKKWK....", "....KWWWWWWK....", "....KKKKKKKK....", "................",
};
constexpr const char* kTbSend[] = {
    "................", "KKKKKKKKKKK.....", "KKWWWWWWWKK.....", "KWKWWWWWKWK.....",
    "KWWKWWWKWWK.....", "KWWWKWKWWWK.....", "KWWWWKWWWWK.....", "KWWWWWWWWWK.....",
    "KKKKKKKKKKK.....", "...........B....", "...........BB...", ".....BBBBBBBBB..",
    ".....BBBBBBBBBB.", ".....BBBBBBBBB..", "...........BB...", "...........B....",
};
constexpr const char* kTbCut[] = {
    "................", "...K.......K....", "...K.......K....", "...KK.....KK....",
    "....K.....K.....", "....KK...KK.....", ".....K...K......", ".....KK.KK......",
    "......KKK.......", ".......K........", "......b.b.......", "..bbbb...bbbb...",
    ".b...b...b...b..", ".b...b...b...b..", ".b...b...b...b..", "..bbb.....bbb...",
};
constexpr const char* kTbCopy[] = {
    "................", "KKKKKK..........", "KWWWWKK.........", "KWKKWKWK........",
    "KWWWWKKKK.......", "KWKKKWKKKKKKK...", "KWWWWWKWWWWWKK..", "KWKKKWKWKKKWKWK.",
    "KWWWWWKWWWWWKKKK", "KWKKKWKWKKKKKKWK", "KWWWWWKWWWWWWWWK", "KKKKKKKWKKKKKKWK",
    "......KWWWWWWWWK", "......KWKKKKKKWK", "......KWWWWWWWWK", "......KKKKKKKKKK",
};
constexpr const char* kTbPaste[] = {
    "......KK........", "..KKKKWWKKKK....", ".KyyKKKKKKyyK...", ".KyyyyyyyyyyK...",
    ".KyyyyyyyyyyK...", ".KyyyyyyyyyyK...", ".KyyyyKKKKKKK...", ".KyyyyKWWWWWKK..",
    ".KyyyyKWWWWWKWK.", ".KyyyyKWKKKWKKKK", ".KyyyyKWWWWWWWWK", ".KyyyyKWKKKKKKWK",
    ".KyyyyKWWWWWWWWK", ".KyyyyKWKKKKKKWK", "..KKKKKWWWWWWWWK", "......KKKKKKKKKK",
};
constexpr const char* kTbFont[] = {
    "................", "................", ".KKKKKK...KK....", ".....KK...KK....",
    ".....KK...KK....", "....KK....KK....", "....KK....KKKK..", "...KK.....KK....",
    "..KK......KK....", ".KK.......KK....", "KK........KK....", "..........KK....",
    "..........KK....", "................", ".RRRRRRRRRRRRR..", "................",
};
constexpr const char* kTbAlarm[] = {
    "..RR.......RR...", ".RRRR.....RRRR..", ".RRR.KKKKK.RRR..", "....KWWWWWK.....",
    "...KWWWKWWWK....", "..KWWWWKWWWWK...", "..KWWWWKWWWWK...", "..KWWWWKKKKWK...",
    "..KWWWWWWWWWK...", "..KWWWWWWWWWK...", "...KWWWWWWWK....", "....KWWWWWK.....",
    ".....KKKKK......", "....K.....K.....", "...K.......K....", "................",
};
constexpr const char* kTbGoTo[] = {
    "................", "......KKKKKKKKKK", "......KDDDDDDDDK", "......KKKKKKKKKK",
    "......KNNNNNNNNK", "......KNbbbbbNNK", "...B..KNNNNNNNNK", "...BB.KNbbbbbbNK",
    "BBBBBBKNNNNNNNNK", "...BB.KNbbbbNNNK", "...B..KNNNNNNNNK", "......KNNNNNNNNK",
    "......KNNNNNNNNK", "......KKKKKKKKKK", "................", "................",
};
constexpr const char* kTbUnfold[] = {
    "................", ".KKKKKKKKKKKKKK.", ".KNNLLLLLLLLLLK.", ".KNNLLLLLLLLLLK.",
    ".KKKKKKKKKKKKKK.", ".KNNNNNNNNNNNNK.", ".KNNNNNBBNNNNNK.", ".KNNNNNBBNNNNNK.",
    ".KNNNNNBBNNNNNK.", ".KNNBBBBBBBBNNK.", ".KNNNBBBBBBNNNK.", ".KNNNNBBBBNNNNK.",
    ".KNNNNNBBNNNNNK.", ".KNNNNNNNNNNNNK.", ".KKKKKKKKKKKKKK.", "................",
};
constexpr const char* kTbFold[] = {
    "................", ".......BB.......", "......BBBB......", ".....BBBBBB.....",
    "....BBBBBBBB....", ".......BB.......", ".......BB.......", ".......BB.......",
    "................", ".KKKKKKKKKKKKKK.", ".KWWWWWWWWWWWWK.", ".KWKKKKLWLWLWDK.",
    ".KWKNNKLDLDLDDK.", ".KWKKKKLLLLLLDK.", ".KKKKKKKKKKKKKK.", "................",
};
constexpr const char* kTbDiscard[] = {
    "......KKKK......", ".....K....K.....", ".KKKKKKKKKKKKKK.", ".KWWWWWWWWWWWDK.",
    ".KKKKKKKKKKKKKK.", "..KWLDLLDLLDLK..", "..KWLDLLDLLDLK..", "..KWLDLLDLLDLK..",
    "..KWLDLLDLLDLK..", "..KWLDLLDLLDLK..", "..KWLDLLDLLDLK..", "..KWLDLLDLLDLK..",
    "..KWLDLLDLLDLK..", "..KWLDLLDLLDLK..", "..KKKKKKKKKKKK..", "................",
};
constexpr const char* kTbDown[] = {
    "................", "................", ".....KKKKK......", ".....KBBBK......",
    ".....KBBBK......", ".....KBBBK......", ".....KBBBK......", ".....KBBBK......",
    "..KKKKBBBKKKK...", "...KBBBBBBBK....", "....KBBBBBK.....", ".....KBBBK......",
    "......KBK.......", ".......K........", "................", "................",
};
static_assert(ArtIs(kTbNew, 16) && ArtIs(kTbLoad, 16) && ArtIs(kTbSave, 16) &&
              ArtIs(kTbPrint, 16) && ArtIs(kTbSend, 16) && ArtIs(kTbCut, 16) &&
              ArtIs(kTbCopy, 16) && ArtIs(kTbPaste, 16) && ArtIs(kTbFont, 16) &&
              ArtIs(kTbAlarm, 16) && ArtIs(kTbGoTo, 16) && ArtIs(kTbUnfold, 16) &&
              ArtIs(kTbFold, 16) && ArtIs(kTbDiscard, 16) && ArtIs(kTbDown, 16));
static_assert(std::size(kTbNew) == 16 && std::size(kTbLoad) == 16 && std::size(kTbSave) == 16 &&
              std::size(kTbPrint) == 16 && std::size(kTbSend) == 16 && std::size(kTbCut) == 16 &&
              std::size(kTbCopy) == 16 && std::size(kTbPaste) == 16 && std::size(kTbFont) == 16 &&
              std::size(kTbAlarm) == 16 && std::size(kTbGoTo) == 16 && std::size(kTbUnfold) == 16 &&
              std::size(kTbFold) == 16 && std::size(kTbDiscard) == 16 && std::size(kTbDown) == 16);

constexpr int kToolBarButtonWidth = 17;
constexpr int kToolBarButtonHeight = 16;
constexpr int kToolBarImages = 16;

// Glyph index (button order without separators) onto a painter at (x, y).
void DrawToolBarGlyph(QPainter& p, int index, int x, int y) {
    switch (index) {
        case 0:
            DrawArt(p, x, y, kTbNew);
            break;
        case 1:
            DrawArt(p, x, y, kTbLoad);
            break;
        case 2:
            DrawArt(p, x, y, kTbSave);
            break;
        case 3:
            DrawArt(p, x, y, kTbPrint);
            break;
        case 4:
            DrawArt(p, x, y, kTbSend);
            break;
        case 5:
            DrawArt(p, x, y, kTbCut);
            break;
        case 6:
            DrawArt(p, x, y, kTbCopy);
            break;
        case 7:
            DrawArt(p, x, y, kTbPaste);
            break;
        case 8:
            DrawArt(p, x, y, kTbFont);
            break;
        case 9:
            DrawArt(p, x, y, kTbAlarm);
            break;
        case 10:
            DrawArt(p, x, y, kTbGoTo);
            break;
        case 11:
            DrawArt(p, x, y, kTbUnfold);
            break;
        case 12:
            DrawArt(p, x, y, kTbFold);
            break;
        case 13:
            DrawArt(p, x, y, kTbDiscard);
            break;
        case 14:
            DrawArt(p, x, y, kTbDown);
            break;
        case 15:
            DrawArt(p, x, y, kTbDown, true);
            break;  // move up: the same arrow upside down
        default:
            break;
    }
}

// ---------------------------------------------------------------------------------------
// Bitmaps.

struct PictureInfo {
    unsigned id;
    int width, height;
};

// Sizes the program relies on; 142, 148, 149, 175, 210 and 337 are our own choice.
constexpr PictureInfo kPictures[] = {
    {110, 71, 11}, {112, 6, 6},
    {142, 13, 12}, {148, 16, 16},
    {149, 16, 16}, {171, 11, 12},
    {172, 18, 18}, {175, 13, 12},
    {180, 13, 12}, {181, 10, 11},
    {182, 13, 12}, {183, 13, 12},
    {184, 14, 13}, {191, kToolBarButtonWidth* kToolBarImages, kToolBarButtonHeight},
    {210, 16, 16}, {336, 40, 14},
    {337, 18, 18}, {338, 6, 6},
};

const PictureInfo* FindPicture(unsigned id) {
    for (const PictureInfo& info : kPictures)
        if (info.id == id) return &info;
    return nullptr;
}

// The resize grips are ANDed onto the note: white keeps the note colour, the diagonal
// lines darken it. `mirrored` gives the lower-left grip.
void DrawGrip(QPainter& p, bool mirrored) {
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) {
            const int d = (mirrored ? 5 - x : x) + y;
            if (d < 3 || d % 3 == 2) continue;
            p.fillRect(x, y, 1, 1, QColor(d % 3 == 0 ? qRgb(128, 128, 128) : qRgb(64, 64, 64)));
        }
}

// Menu icon: a raised button on the title strip; its outer row and column continue the
// note's frame (gray at the top and left, black under the strip).
void DrawMenuIcon(QPainter& p, bool pressed) {
    const QColor gray(128, 128, 128), white(255, 255, 255), black(0, 0, 0);
    p.fillRect(0, 0, 18, 1, gray);
    p.fillRect(0, 0, 1, 17, gray);
    p.fillRect(0, 17, 18, 1, black);
    const QColor topLeft = pressed ? gray : white;
    const QColor bottomRight = pressed ? white : gray;
    p.fillRect(1, 1, 16, 1, topLeft);
    p.fillRect(1, 1, 1, 16, topLeft);
    p.fillRect(2, 16, 16, 1, bottomRight);
    p.fillRect(17, 1, 1, 16, bottomRight);
    const int shift = pressed ? 1 : 0;
    DrawArt(p, 4 + shift, 3 + shift, kMenuNote);
}

// The folded tab: a small raised bar with a framed swatch whose inside, (4, 5)-(8, 9), the
// note fills with its own colour, and grip lines to its right.
void DrawFoldedTab(QPainter& p) {
    const QColor gray(128, 128, 128), white(255, 255, 255), black(0, 0, 0);
    p.fillRect(0, 0, 40, 1, gray);
    p.fillRect(0, 0, 1, 14, gray);
    p.fillRect(0, 13, 40, 1, black);
    p.fillRect(39, 0, 1, 14, black);
    p.fillRect(1, 1, 38, 1, white);
    p.fillRect(1, 1, 1, 12, white);
    p.fillRect(1, 12, 38, 1, gray);
    p.fillRect(38, 1, 1, 12, gray);
    // Swatch frame: black, one pixel around the 4 x 4 inside, so any note colour stands out.
    p.fillRect(3, 4, 6, 6, black);
    p.fillRect(4, 5, 4, 4, white);
    for (int y = 4; y <= 8; y += 2) {
        p.fillRect(11, y, 24, 1, white);
        p.fillRect(12, y + 1, 24, 1, gray);
    }
}

// Grip lines of the title strip, as the note paints them in the area it repaints.
void DrawGripStrip(QPainter& p) {
    for (int y = 3; y <= 9; y += 2) {
        p.fillRect(0, y, 71, 1, QColor(255, 255, 255));
        p.fillRect(0, y + 1, 71, 1, QColor(128, 128, 128));
    }
}

QImage RenderBitmap(unsigned id) {
    const PictureInfo* info = FindPicture(id);
    if (!info) return QImage();
    QRgb background = kFace;
    if (id == 112 || id == 338 || id == 142 || id == 175 || id == 148 || id == 149 || id == 210)
        background = qRgb(255, 255, 255);
    QImage image(info->width, info->height, QImage::Format_RGB32);
    image.fill(background);
    QPainter p(&image);
    switch (id) {
        case 110:
            DrawGripStrip(p);
            break;
        case 112:
            DrawGrip(p, false);
            break;
        case 338:
            DrawGrip(p, true);
            break;
        case 142:
            DrawArt(p, 0, 0, kYellowClock);
            break;
        case 148:
            DrawArt(p, 0, 0, kTbGoTo);
            break;
        case 149:
            DrawArt(p, 0, 0, kTbAlarm);
            for (int i = 0; i < 8; ++i) {  // a red cross: the alarm cleared
                p.fillRect(7 + i, 7 + i, 2, 1, QColor(255, 0, 0));
                p.fillRect(14 - i, 7 + i, 2, 1, QColor(255, 0, 0));
            }
            break;
        case 210:
            DrawArt(p, 0, 0, kTbDiscard);
            break;
        case 171:
            DrawArt(p, 0, 0, kBin);
            break;
        case 172:
            DrawMenuIcon(p, false);
            break;
        case 337:
            DrawMenuIcon(p, true);
            break;
        case 175:
        case 180:
            DrawArt(p, 0, 0, kClockNote);
            break;
        case 181:
            DrawArt(p, 0, 0, kPage);
            break;
        case 182:
            DrawArt(p, 0, 0, kRingLeft);
            break;
        case 183:
            DrawArt(p, 0, 0, kRingRight);
            break;
        case 184:
            DrawArtEtched(p, 0, 0, kClockNote);
            break;
        case 191:
            for (int i = 0; i < kToolBarImages; ++i)
                DrawToolBarGlyph(p, i, i * kToolBarButtonWidth, 0);
            break;
        case 336:
            DrawFoldedTab(p);
            break;
        default:
            break;
    }
    p.end();
    return image;
}

// ---------------------------------------------------------------------------------------
// Icons, designed on a 16-unit grid: outlines sit on half units and fills on whole ones,
// so the 16, 32 and 48 pixel images all come out sharp.

constexpr unsigned kIconIds[] = {168, 169, 170, 187, 188, 189, 219, 226, 377};
constexpr int kIconSizes[] = {16, 32, 48};

QPen Outline(const QColor& c) {
    QPen pen(c, 1.0);
    pen.setJoinStyle(Qt::MiterJoin);
    pen.setCapStyle(Qt::SquareCap);
    return pen;
}

// A sticky note with a title strip, text lines and the lower-right corner turned up.
void DrawNoteShape(QPainter& p, const QColor& body, bool strip, bool lines) {
    const QColor ink(40, 40, 40);
    QPolygonF outline;
    outline << QPointF(1.5, 1.5) << QPointF(14.5, 1.5) << QPointF(14.5, 10.5) << QPointF(10.5, 14.5)
            << QPointF(1.5, 14.5);
    p.setPen(Outline(ink));
    p.setBrush(body);
    p.drawPolygon(outline);
    if (strip) {
        p.fillRect(QRectF(2, 2, 12, 2), QColor(192, 192, 192));
        p.setPen(Outline(QColor(110, 110, 110)));
        p.drawLine(QPointF(2, 4.5), QPointF(14, 4.5));
    }
    if (lines) {
        p.setPen(Outline(QColor(70, 90, 150)));
        p.drawLine(QPointF(3.5, 6.5), QPointF(11.5, 6.5));
        p.drawLine(QPointF(3.5, 8.5), QPointF(11.5, 8.5));
        p.drawLine(QPointF(3.5, 10.5), QPointF(8.5, 10.5));
    }
    QPolygonF fold;
    fold << QPointF(10.5, 14.5) << QPointF(10.5, 10.5) << QPointF(14.5, 10.5);
    p.setPen(Outline(ink));
    p.setBrush(body.darker(135));
    p.drawPolygon(fold);
}

void DrawClockShape(QPainter& p, const QColor& face) {
    const QColor ink(30, 30, 30);
    p.setPen(Outline(ink));
    p.setBrush(QColor(220, 30, 30));
    p.drawEllipse(QRectF(1.5, 1.5, 4, 4));
    p.drawEllipse(QRectF(10.5, 1.5, 4, 4));
    p.setBrush(face);
    p.drawEllipse(QRectF(2.5, 3.5, 11, 11));
    p.drawLine(QPointF(8, 9), QPointF(8, 5.5));
    p.drawLine(QPointF(8, 9), QPointF(10.5, 9));
    p.drawLine(QPointF(4.5, 14.5), QPointF(3.5, 15.5));
    p.drawLine(QPointF(11.5, 14.5), QPointF(12.5, 15.5));
}

void DrawIcon(QPainter& p, unsigned id) {
    switch (id) {
        case 168:  // the application: a note on a soft shadow
            p.fillRect(QRectF(3, 3, 13, 13), QColor(0, 0, 0, 60));
            DrawNoteShape(p, QColor(255, 236, 120), true, true);
            break;
        case 226: {  // tray: a bold yellow note, legible at small sizes
            const QColor ink(70, 55, 0);
            QPolygonF outline;
            outline << QPointF(1.5, 1.5) << QPointF(14.5, 1.5) << QPointF(14.5, 10.5)
                    << QPointF(10.5, 14.5) << QPointF(1.5, 14.5);
            p.setPen(Outline(ink));
            p.setBrush(QColor(255, 214, 40));
            p.drawPolygon(outline);
            p.setPen(QPen(QColor(150, 110, 0), 1.0, Qt::SolidLine, Qt::FlatCap));
            p.drawLine(QPointF(4, 5.5), QPointF(12, 5.5));
            p.drawLine(QPointF(4, 8.5), QPointF(10, 8.5));
            QPolygonF fold;
            fold << QPointF(10.5, 14.5) << QPointF(10.5, 10.5) << QPointF(14.5, 10.5);
            p.setPen(Outline(ink));
            p.setBrush(QColor(200, 150, 0));
            p.drawPolygon(fold);
            break;
        }
        case 169:  // an open note
            DrawNoteShape(p, QColor(255, 248, 170), true, true);
            break;
        case 377:  // a folded note: the tab
            p.setPen(Outline(QColor(40, 40, 40)));
            p.setBrush(QColor(192, 192, 192));
            p.drawRect(QRectF(0.5, 5.5, 15, 6));
            p.setPen(Outline(QColor(128, 128, 128)));
            p.setBrush(QColor(255, 240, 130));
            p.drawRect(QRectF(2.5, 7.5, 3, 2));
            p.setPen(Outline(QColor(255, 255, 255)));
            p.drawLine(QPointF(7.5, 7.5), QPointF(13.5, 7.5));
            p.setPen(Outline(QColor(110, 110, 110)));
            p.drawLine(QPointF(7.5, 9.5), QPointF(13.5, 9.5));
            break;
        case 170:  // an alarm clock
            DrawClockShape(p, QColor(255, 255, 255));
            break;
        case 187: {  // sending a note: a note and an arrow
            p.save();
            p.scale(0.75, 0.75);
            DrawNoteShape(p, QColor(255, 240, 130), true, true);
            p.restore();
            QPolygonF arrow;
            arrow << QPointF(6.5, 10.5) << QPointF(10.5, 10.5) << QPointF(10.5, 8.5)
                  << QPointF(14.5, 12) << QPointF(10.5, 15.5) << QPointF(10.5, 13.5)
                  << QPointF(6.5, 13.5);
            p.setPen(Outline(QColor(0, 40, 120)));
            p.setBrush(QColor(40, 110, 230));
            p.drawPolygon(arrow);
            break;
        }
        case 188:  // a received note: an envelope
            p.setPen(Outline(QColor(40, 40, 40)));
            p.setBrush(QColor(250, 250, 245));
            p.drawRect(QRectF(1.5, 3.5, 13, 9));
            p.drawPolyline(QPolygonF() << QPointF(1.5, 3.5) << QPointF(8, 9) << QPointF(14.5, 3.5));
            break;
        case 189: {  // a bell
            QPainterPath bell;
            bell.moveTo(8, 2);
            bell.cubicTo(12, 2, 12.5, 6, 12.5, 9);
            bell.lineTo(14.5, 12.5);
            bell.lineTo(1.5, 12.5);
            bell.lineTo(3.5, 9);
            bell.cubicTo(3.5, 6, 4, 2, 8, 2);
            p.setPen(Outline(QColor(90, 60, 0)));
            p.setBrush(QColor(255, 200, 30));
            p.drawPath(bell);
            p.setBrush(QColor(90, 60, 0));
            p.drawEllipse(QRectF(6.5, 12.5, 3, 2.5));
            break;
        }
        case 219: {  // choose a file: a folder
            QPolygonF folder;
            folder << QPointF(1.5, 3.5) << QPointF(6.5, 3.5) << QPointF(7.5, 5.5)
                   << QPointF(14.5, 5.5) << QPointF(14.5, 13.5) << QPointF(1.5, 13.5);
            p.setPen(Outline(QColor(90, 70, 0)));
            p.setBrush(QColor(240, 200, 70));
            p.drawPolygon(folder);
            p.setBrush(QColor(255, 225, 110));
            p.drawRect(QRectF(1.5, 7.5, 13, 6));
            break;
        }
        default:
            break;
    }
}

bool IsIconId(unsigned id) {
    for (unsigned known : kIconIds)
        if (known == id) return true;
    return false;
}

QImage RenderIcon(unsigned id, int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.scale(size / 16.0, size / 16.0);
    DrawIcon(p, id);
    p.end();
    return image;
}

}  // namespace

QImage RenderPicture(unsigned id) {
    return RenderBitmap(id);
}

const QImage& LoadPicture(unsigned id) {
    static const std::map<unsigned, QImage> cache = [] {
        std::map<unsigned, QImage> all;
        for (const PictureInfo& info : kPictures) all.emplace(info.id, RenderBitmap(info.id));
        return all;
    }();
    static const QImage none;
    auto it = cache.find(id);
    return it == cache.end() ? none : it->second;
}

QSize PictureSize(unsigned id) {
    const PictureInfo* info = FindPicture(id);
    return info ? QSize(info->width, info->height) : QSize();
}

QImage RenderIconImage(unsigned id, int size) {
    if (!IsIconId(id) || size <= 0) return QImage();
    return RenderIcon(id, size);
}

QIcon LoadAppIcon(unsigned id) {
    if (!IsIconId(id)) return QIcon();
    QIcon icon;
    for (int size : kIconSizes) icon.addPixmap(QPixmap::fromImage(RenderIcon(id, size)));
    return icon;
}

QIcon ManagerToolBarIcon(int imageIndex) {
    if (imageIndex < 0 || imageIndex >= kToolBarImages) return QIcon();
    QImage image(kToolBarButtonWidth, kToolBarButtonHeight, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    DrawToolBarGlyph(p, imageIndex, 0, 0);
    p.end();
    return QIcon(QPixmap::fromImage(image));
}

Qt::CursorShape CursorShapeFor(unsigned id) {
    switch (id) {
        case 108:
            return Qt::SizeFDiagCursor;  // lower-right corner: top-left to bottom-right
        case 109:
            return Qt::SizeBDiagCursor;  // lower-left corner: top-right to bottom-left
        default:
            return Qt::ArrowCursor;
    }
}
