// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file: what the reader accepts, the writer writes back so that it reads the
// same, and its texts decode.
#include "FuzzSupport.h"
#include "platform/Cp949.h"
#include "settings/SettingsFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    NoteSettings read;
    read.SetDefaults(96, "login");
    if (!ParseSettings(fuzz::Bytes(data, size), &read, "login")) return 0;
    FUZZ_CHECK(read.noteWidth >= 100 && read.noteWidth <= 600);
    FUZZ_CHECK(read.noteHeight >= 100 && read.noteHeight <= 600);
    FUZZ_CHECK(!read.userName.empty() && read.userName.find(' ') == std::string::npos);

    const std::string written = SerializeSettings(read, "C:\\\xBC\xD6\\duduzoz.uip");
    NoteSettings again;
    again.SetDefaults(96, "login");
    FUZZ_CHECK(ParseSettings(written, &again, "login"));
    FUZZ_CHECK(SerializeSettings(again, "C:\\\xBC\xD6\\duduzoz.uip") == written);

    for (const std::string* text :
         {&read.alarmSound, &read.newNoteSound, &read.discardSound, &read.userName}) {
        FUZZ_CHECK(ToCp949(FromCp949(*text)).size() == text->size());
    }
    FromCp949(read.defaultFont.FaceBytes());
    return 0;
}
