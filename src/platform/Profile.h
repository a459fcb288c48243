// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Profile strings with the Windows rules: section and key names match without regard
// to case, a missing file, section or key gives the default, and the value is cut to
// the caller's buffer (at most maxChars - 1 characters, as a buffer of maxChars holds).
// Files are UTF-8 text with "[section]" headers and "key=value" lines; blanks around
// names and values do not count, a value in matching quotes loses them, and the first
// matching section and key win. A file that is no plain file, or larger than a megabyte,
// reads as a missing one.
QString GetPrivateProfileString(const QString& section, const QString& key,
                                const QString& defaultValue, int maxChars, const QString& filePath);
// Writes key=value into section, creating the file, the section or the key as needed
// and keeping every other line as it was; the file is replaced only once the new one is
// complete. Returns false if the file cannot be written, or is there but cannot be read
// (it is left as it is), or if a name or the value holds a line break (or the key an
// "=", the section a "]").
bool WritePrivateProfileString(const QString& section, const QString& key, const QString& value,
                               const QString& filePath);

// A buffer size that takes any value whole, for paths (which have no length limit here).
inline constexpr int kWholeValue = 0x7FFFFFFF;

// The user's win.ini stand-in: $XDG_CONFIG_HOME/duduzoz/win.ini.
QString WinIniPath();
QString GetProfileString(const QString& section, const QString& key, const QString& defaultValue,
                         int maxChars);
bool WriteProfileString(const QString& section, const QString& key, const QString& value);

// The folder the key of section "ZEL Path" names ("ZELUSER", "WORK"), else fallback when it
// names none or nothing that exists; always ending with "/".
QString ResolveFolder(const QString& key, const QString& fallback);
