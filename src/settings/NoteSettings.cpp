// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/NoteSettings.h"

#include "platform/SystemInfo.h"

namespace {
// "굴림" in CP949.
const std::string kGulim = "\xB1\xBC\xB8\xB2";
}  // namespace

LogFont DefaultNoteFont(int dpiY) {
    LogFont font;
    font.lfHeight = -MulDiv(9, dpiY, 72);
    font.lfCharSet = HANGUL_CHARSET;
    font.SetFaceBytes(kGulim);
    return font;
}

void NoteSettings::SetDefaults(int dpiY, const std::string& loginNameCp949) {
    *this = NoteSettings{};
    defaultFont = DefaultNoteFont(dpiY);
    userName = loginNameCp949;
}
