// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <array>
#include <cstdint>

#include "platform/LogFont.h"

class QCheckBox;
class QComboBox;
class QLabel;

// The font dialog of the program: face, style, size, underline, strike-out and a text
// colour out of the 16 basic colours, with a sample of the result.
class CFontDialog : public QDialog {
    Q_OBJECT
public:
    CFontDialog(const LogFont& font, std::uint32_t color, QWidget* parent = nullptr);

    // What the dialog shows now (the answer once it is accepted). Fields the dialog does
    // not offer (character set, precision, pitch) are kept from the starting font.
    LogFont ChosenFont() const;
    std::uint32_t ChosenColor() const;

    // The 16 basic colours as 0x00BBGGRR, in the order the colour list shows them.
    static const std::array<std::uint32_t, 16>& BasicColors();

    // The controls, for tests.
    QComboBox* FaceBox() const { return face_; }
    QComboBox* StyleBox() const { return style_; }
    QComboBox* SizeBox() const { return size_; }
    QComboBox* ColorBox() const { return color_; }
    QCheckBox* UnderlineBox() const { return underline_; }
    QCheckBox* StrikeOutBox() const { return strikeOut_; }

private:
    void UpdateSample();

    LogFont start_;
    QComboBox* face_;
    QComboBox* style_;
    QComboBox* size_;
    QComboBox* color_;
    QCheckBox* underline_;
    QCheckBox* strikeOut_;
    QLabel* sample_;
};

// Character height (negative lfHeight) of a point size on the screen, and back.
int PointsToFontHeight(int points, int dpi);
int FontHeightToPoints(int lfHeight, int dpi);
