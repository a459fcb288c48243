// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFont>
#include <QString>
#include <array>
#include <cstdint>
#include <string>

// A font description kept as its 60 stored bytes' fields (little-endian in files).
struct LogFont {
    std::int32_t lfHeight = 0;
    std::int32_t lfWidth = 0;
    std::int32_t lfEscapement = 0;
    std::int32_t lfOrientation = 0;
    std::int32_t lfWeight = 0;
    std::uint8_t lfItalic = 0;
    std::uint8_t lfUnderline = 0;
    std::uint8_t lfStrikeOut = 0;
    std::uint8_t lfCharSet = 0;
    std::uint8_t lfOutPrecision = 0;
    std::uint8_t lfClipPrecision = 0;
    std::uint8_t lfQuality = 0;
    std::uint8_t lfPitchAndFamily = 0;
    std::array<char, 32> lfFaceName{};  // CP949, zero-terminated; the rest kept as stored

    static constexpr std::size_t kStoredSize = 60;
    // The face name's text (CP949 bytes up to the first zero).
    std::string FaceBytes() const;
    void SetFaceBytes(const std::string& cp949);
    bool operator==(const LogFont&) const = default;
};

inline constexpr std::uint8_t HANGUL_CHARSET = 129;

// The installed family that stands in for a Windows face (굴림, 굴림체, 돋움, 돋움체,
// 바탕, 바탕체, 궁서, 궁서체 go to installed Korean families); other names are kept.
QString SubstituteFontFamily(const QString& face);
// The largest character height a font is shown with: 1638 points, the font dialog's
// largest size, at 96 dpi. Any height is legal in the files.
inline constexpr int kMaxFontPixels = 2184;
// The QFont a LogFont shows as: face (substituted), pixel size from lfHeight
// (negative: character height; positive: cell height) within 1 to kMaxFontPixels, weight,
// italic, underline, strike-out.
QFont ToQFont(const LogFont& font);
