// SPDX-License-Identifier: GPL-3.0-or-later
// The profile reader and writer over any file: a value written reads back, and the
// other keys keep what they read before.
#include <QStringList>

#include "FuzzSupport.h"
#include "platform/Profile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString path = fuzz::PutFile("win.ini", fuzz::Bytes(data, size));
    const QString section = QStringLiteral("ZEL Path");
    const QStringList keys = {"ZELUSER", "WORK", "zeluser ", "MEMO"};
    QStringList before;
    for (const QString& key : keys) {
        const QString value = GetPrivateProfileString(section, key, "none", 260, path);
        FUZZ_CHECK(value.size() < 260);
        before << value;
    }
    GetPrivateProfileString("MEMO WIN POS", "x", "", 2, path);

    const QString written = QStringLiteral("/home/솔 마루/쪽지");
    if (!WritePrivateProfileString(section, "Work", written, path)) return 0;
    FUZZ_CHECK(GetPrivateProfileString(section, "WORK", "none", 260, path) == written);
    FUZZ_CHECK(GetPrivateProfileString(section, "ZELUSER", "none", 260, path) == before[0]);
    FUZZ_CHECK(GetPrivateProfileString(section, "MEMO", "none", 260, path) == before[3]);
    return 0;
}
