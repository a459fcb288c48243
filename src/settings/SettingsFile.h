// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Messages.h"
#include "platform/RegularFile.h"
#include "settings/NoteSettings.h"

class FolderLock;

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
//
// Other copies of the program (on other computers sharing the folder) write it too. It has
// no merge: a file another program gave new contents is taken in when the settings here
// have not changed since the file was last read or written; otherwise the settings here
// stay and what came is kept beside the file as "duduzoz.env.outside-<date>-<time>"
// before anything is written over it.
class SettingsFile {
public:
    // Fills *settings from the file at path, whose note size is first set to 240 x 210.
    // FALSE, and nothing else changed, when the file is missing or cannot be read.
    BOOL ReadSettings(const QString& path, NoteSettings* settings);
    // Writes settings and the address file's path (which the file keeps) to
    // settingsFilePath, crash-safe, holding the folder's lock. A file that cannot be
    // written is passed over in silence. A file another program changed meanwhile is
    // kept as a copy first; with no change here since, it is left as it is.
    BOOL WriteSettings(const NoteSettings& settings, const QString& addressFilePath);

    enum class Outside {
        Nothing,  // the program's own last write, or nothing readable
        Read,     // *settings took what came (but whether the notes are shown, this screen's)
        Kept,     // the settings here stay; what came is kept as a copy
    };
    // Another program gave settingsFilePath new contents.
    Outside TakeInOutsideChange(NoteSettings* settings);

    QString settingsFilePath;
    // The user folder's lock; null: none.
    FolderLock* lock = nullptr;

private:
    // Up to as much as the reader takes of a file; false when it cannot be read.
    static bool ReadBytes(const QString& path, std::string* bytes, FileStamp* stamp);
    // What another program gave the file since it was last read or written, which is then
    // the base; nothing when it holds the same or cannot be read.
    std::optional<std::string> CameSince();
    // The settings differ from those last read or written.
    bool ChangedHere(const NoteSettings& settings) const;
    void KeepAside(const std::string& bytes) const;

    std::string base_;  // the file's bytes as last read or written
    FileStamp baseStamp_;
    NoteSettings synced_;  // the settings as they were then
};
