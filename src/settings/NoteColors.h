// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QPalette>
#include <QString>
#include <array>
#include <cstdint>

// The four note colours, by index.
struct NoteColorEntry {
    std::uint8_t red, green, blue;
};
inline constexpr std::array<NoteColorEntry, 4> noteColorTable{{
    {222, 222, 222},  // light gray
    {212, 189, 176},  // pale rose-beige
    {164, 167, 178},  // blue-gray
    {221, 214, 180},  // pale straw
}};

// The colour of index; an index outside 0..3 paints as colour 0.
QColor NoteColor(int colorIndex);
// What colour index is called where only its swatch shows: "색 1" to "색 4".
QString NoteColorName(int colorIndex);
// The inverse (255 - each component) of NoteColor(colorIndex).
QColor InverseNoteColor(int colorIndex);
// A COLORREF (0x00BBGGRR) as a QColor and back.
QColor FromColorRef(std::uint32_t colorRef);
std::uint32_t ToColorRef(const QColor& color);
// The palette of a note's text: text on background, in every colour group, over the
// application's palette. Built once for each pair of colours in use (the four note
// colours, mostly) and shared by the notes that show them.
QPalette NotePalette(const QColor& text, const QColor& background);
