// SPDX-License-Identifier: GPL-3.0-or-later
// The font description of a record or the settings file, shown as a font: any 60 bytes
// give a font of a sane size, and the font dialog's size of it.
#include <QFontMetrics>

#include "FuzzSupport.h"
#include "platform/Bytes.h"
#include "platform/Cp949.h"
#include "platform/FontDialog.h"
#include "platform/LogFont.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::StartGuiApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string bytes(fuzz::Bytes(data, size));
    bytes.resize(LogFont::kStoredSize, '\0');
    LogFont font;
    ByteReader reader(bytes);
    FUZZ_CHECK(reader.Font(&font));

    const QFont shown = ToQFont(font);
    if (font.lfHeight != 0)
        FUZZ_CHECK(shown.pixelSize() >= 1 && shown.pixelSize() <= kMaxFontPixels);
    for (int dpi : {72, 96, 144}) {
        const int points = FontHeightToPoints(font.lfHeight, dpi);
        FUZZ_CHECK(points >= 0 && points <= kMaxFontPixels);
    }
    QFontMetrics(shown).horizontalAdvance(FromCp949(font.FaceBytes()));

    // The face name as the dialog gives it back: within the field, never half a character.
    LogFont chosen = font;
    chosen.SetFaceBytes(ToCp949(FromCp949(font.FaceBytes())));
    FUZZ_CHECK(chosen.FaceBytes().size() < chosen.lfFaceName.size());
    return 0;
}
