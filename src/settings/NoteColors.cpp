// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/NoteColors.h"

#include <QGuiApplication>
#include <tuple>

#include "platform/RecentValues.h"

QColor NoteColor(int colorIndex) {
    const NoteColorEntry& e = noteColorTable[(colorIndex >= 0 && colorIndex < 4) ? colorIndex : 0];
    return QColor(e.red, e.green, e.blue);
}

QString NoteColorName(int colorIndex) {
    return QStringLiteral("색 %1").arg(colorIndex + 1);
}

QColor InverseNoteColor(int colorIndex) {
    const QColor c = NoteColor(colorIndex);
    return QColor(255 - c.red(), 255 - c.green(), 255 - c.blue());
}

QColor FromColorRef(std::uint32_t colorRef) {
    return QColor(colorRef & 0xFF, (colorRef >> 8) & 0xFF, (colorRef >> 16) & 0xFF);
}

std::uint32_t ToColorRef(const QColor& color) {
    return static_cast<std::uint32_t>(color.red()) |
           (static_cast<std::uint32_t>(color.green()) << 8) |
           (static_cast<std::uint32_t>(color.blue()) << 16);
}

QPalette NotePalette(const QColor& text, const QColor& background) {
    static RecentValues<std::tuple<qint64, QRgb, QRgb>, QPalette, 8> built;
    const QPalette base = QGuiApplication::palette();
    return built.Get({base.cacheKey(), text.rgba(), background.rgba()}, [&] {
        QPalette pal = base;
        for (QPalette::ColorGroup group :
             {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            pal.setColor(group, QPalette::Text, text);
            pal.setColor(group, QPalette::Base, background);
            pal.setColor(group, QPalette::Window, background);
        }
        return pal;
    });
}
