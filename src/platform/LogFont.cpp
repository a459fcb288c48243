// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/LogFont.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHash>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/Cp949.h"
#include "platform/RecentValues.h"

std::string LogFont::FaceBytes() const {
    const char* begin = lfFaceName.data();
    const void* zero = std::memchr(begin, 0, lfFaceName.size());
    const std::size_t length = zero ? static_cast<const char*>(zero) - begin : lfFaceName.size();
    return std::string(begin, length);
}

void LogFont::SetFaceBytes(const std::string& cp949) {
    // At most 31 bytes and the zero, never cutting a two-byte character in half.
    const std::string face =
        CutCp949(std::string_view(cp949).substr(0, cp949.find('\0')), lfFaceName.size() - 1);
    // Like a string copy: the bytes after the zero stay as they were.
    std::memcpy(lfFaceName.data(), face.data(), face.size());
    lfFaceName[face.size()] = '\0';
}

namespace {

// The Windows Korean faces, by their Korean and English names.
const QHash<QString, QString>& SubstitutionTable() {
    static const QHash<QString, QString> table = [] {
        const QString gothic = QStringLiteral("NanumGothic");
        const QString coding = QStringLiteral("NanumGothicCoding");
        const QString myeongjo = QStringLiteral("NanumMyeongjo");
        QHash<QString, QString> t;
        for (const char* face : {"굴림", "돋움", "Gulim", "Dotum"})
            t.insert(QString::fromUtf8(face).toCaseFolded(), gothic);
        for (const char* face : {"굴림체", "돋움체", "GulimChe", "DotumChe"})
            t.insert(QString::fromUtf8(face).toCaseFolded(), coding);
        for (const char* face :
             {"바탕", "바탕체", "궁서", "궁서체", "Batang", "BatangChe", "Gungsuh", "GungsuhChe"})
            t.insert(QString::fromUtf8(face).toCaseFolded(), myeongjo);
        return t;
    }();
    return table;
}

bool IsInstalled(const QString& family) {
    static QHash<QString, bool> cache;
    auto it = cache.find(family);
    if (it == cache.end()) it = cache.insert(family, QFontDatabase::hasFamily(family));
    return it.value();
}

// Any installed family that writes Korean; the Nanum ones first.
QString AnyKoreanFamily() {
    static const QString family = [] {
        QStringList korean = QFontDatabase::families(QFontDatabase::Korean);
        for (const QString& preferred :
             {QStringLiteral("NanumGothic"), QStringLiteral("NanumBarunGothic"),
              QStringLiteral("NanumMyeongjo"), QStringLiteral("NanumGothicCoding")}) {
            if (korean.contains(preferred)) return preferred;
        }
        return korean.isEmpty() ? QString() : korean.first();
    }();
    return family;
}

}  // namespace

QString SubstituteFontFamily(const QString& face) {
    const auto& table = SubstitutionTable();
    auto it = table.find(face.trimmed().toCaseFolded());
    if (it == table.end()) return face;
    if (IsInstalled(it.value())) return it.value();
    const QString fallback = AnyKoreanFamily();
    return fallback.isEmpty() ? it.value() : fallback;
}

namespace {

QFont Resolve(const LogFont& font) {
    QFont f(SubstituteFontFamily(FromCp949(font.FaceBytes())));
    f.setStyleStrategy(QFont::PreferDefault);
    f.setHintingPreference(QFont::PreferDefaultHinting);
    f.setWeight(font.lfWeight <= 0
                    ? QFont::Normal
                    : static_cast<QFont::Weight>(std::clamp(font.lfWeight, 1, 1000)));
    f.setItalic(font.lfItalic != 0);
    f.setUnderline(font.lfUnderline != 0);
    f.setStrikeOut(font.lfStrikeOut != 0);
    // Worked out in double: any stored height is legal in the file, INT_MIN included.
    double pixels = 0;
    if (font.lfHeight < 0) {
        pixels = -static_cast<double>(font.lfHeight);
    } else if (font.lfHeight > 0) {
        // A positive height is the cell (ascent + descent): scale the em size to it.
        QFont probe(f);
        constexpr int kProbe = 200;
        probe.setPixelSize(kProbe);
        const QFontMetricsF m(probe);
        const double cell = m.ascent() + m.descent();
        pixels = cell > 0 ? font.lfHeight * (kProbe / cell) : font.lfHeight;
    }
    if (pixels > 0)
        f.setPixelSize(
            static_cast<int>(std::lround(std::clamp(pixels, 1.0, double(kMaxFontPixels)))));
    return f;
}

}  // namespace

QFont ToQFont(const LogFont& font) {
    // Notes mostly share a few fonts: those share one QFont, and with it its font data.
    static RecentValues<LogFont, QFont, 8> resolved;
    return resolved.Get(font, [&] { return Resolve(font); });
}
