// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <string>
#include <string_view>

#include "platform/Messages.h"
#include "settings/NoteSettings.h"

// The settings file "duduzoz.env": the fields of NoteSettings in a fixed order, numbers as
// 4 little-endian bytes, strings as a 4-byte count and the text with its zero.

// What the reader holds a string in: the first four strings and the fifth (the address
// file path). A longer string makes the file unreadable, so the writer never writes one.
inline constexpr std::size_t kSettingsStringBuffer = 512;
inline constexpr std::size_t kSettingsPathBuffer = 260;

// The file's bytes. The snooze amount goes to offset 20 (it is not read back), the
// address file path (CP949) is the fifth string. A string too long for the reader's
// buffer is cut at a character boundary.
std::string SerializeSettings(const NoteSettings& settings, const std::string& addressPathCp949);

// Fills *settings from the file's bytes: the snooze amount and the fifth string are
// skipped, a user name that is empty or holds a space becomes loginNameCp949, and a size
// outside 100 to 600 becomes 240 x 210. A file that ends early or carries a string longer
// than the reader's buffer is refused like a missing one: false, *settings untouched.
bool ParseSettings(std::string_view bytes, NoteSettings* settings,
                   const std::string& loginNameCp949);

// The user's settings file "duduzoz.env" of the user folder.
class SettingsFile {
public:
    // Fills *settings from the file at path, whose note size is first set to 240 x 210.
    // FALSE, and nothing else changed, when the file is missing or cannot be read.
    BOOL ReadSettings(const QString& path, NoteSettings* settings) const;
    // Writes settings and the address file's path (which the file keeps) to
    // settingsFilePath, crash-safe. A file that cannot be written is passed over in silence.
    BOOL WriteSettings(const NoteSettings& settings, const QString& addressFilePath) const;

    QString settingsFilePath;
};
