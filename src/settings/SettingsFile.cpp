// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/SettingsFile.h"

#include <ctime>

#include "platform/Bytes.h"
#include "platform/Cp949.h"
#include "platform/FolderLock.h"
#include "platform/KeptCopies.h"
#include "platform/RegularFile.h"
#include "platform/SafeSave.h"
#include "platform/SystemInfo.h"

namespace {

void PutString(ByteWriter& w, std::string_view text, std::size_t buffer) {
    // Up to the first zero, as the reader would take it; the zero must fit the buffer.
    const std::size_t zero = text.find('\0');
    const std::string kept = CutCp949(text.substr(0, zero), buffer - 1);
    w.U32(static_cast<std::uint32_t>(kept.size() + 1));
    w.Bytes(kept);
    w.U8(0);
}

bool GetString(ByteReader& r, std::size_t buffer, std::string* text) {
    std::uint32_t count = 0;
    if (!r.U32(&count) || count > buffer || r.Remaining() < count) return false;
    const std::string_view bytes = r.UpTo(count);
    *text = std::string(bytes.substr(0, bytes.find('\0')));
    return true;
}

bool SizeInBounds(std::int32_t v) {
    return v >= 100 && v <= 600;
}

}  // namespace

std::string SerializeSettings(const NoteSettings& s, const std::string& addressPathCp949) {
    std::string out;
    ByteWriter w(&out);
    w.I32(s.fixedColor);
    w.I32(s.rotateColors);
    w.U32(s.textColor);
    w.U32(s.textColor);
    w.I32(s.skipAlarmDiscardConfirm);
    w.I32(s.snoozeAmount);
    w.I32(s.soundsOn);
    w.Font(s.defaultFont);
    PutString(w, s.alarmSound, kSettingsStringBuffer);
    PutString(w, s.newNoteSound, kSettingsStringBuffer);
    PutString(w, s.discardSound, kSettingsStringBuffer);
    PutString(w, s.userName, kSettingsStringBuffer);
    PutString(w, addressPathCp949, kSettingsPathBuffer);
    w.I32(s.noteWidth);
    w.I32(s.noteHeight);
    w.I32(s.notesShown);
    w.I32(s.managerByDefault);
    return out;
}

bool ParseSettings(std::string_view bytes, NoteSettings* settings,
                   const std::string& loginNameCp949) {
    NoteSettings s = *settings;
    ByteReader r(bytes);
    std::uint32_t firstColor = 0;
    std::string addressPath;
    const bool ok = r.I32(&s.fixedColor) && r.I32(&s.rotateColors) && r.U32(&firstColor) &&
                    r.U32(&s.textColor) && r.I32(&s.skipAlarmDiscardConfirm) && r.Skip(4) &&
                    r.I32(&s.soundsOn) && r.Font(&s.defaultFont) &&
                    GetString(r, kSettingsStringBuffer, &s.alarmSound) &&
                    GetString(r, kSettingsStringBuffer, &s.newNoteSound) &&
                    GetString(r, kSettingsStringBuffer, &s.discardSound) &&
                    GetString(r, kSettingsStringBuffer, &s.userName) &&
                    GetString(r, kSettingsPathBuffer, &addressPath) && r.I32(&s.noteWidth) &&
                    r.I32(&s.noteHeight) && r.I32(&s.notesShown) && r.I32(&s.managerByDefault);
    if (!ok) return false;
    if (s.userName.empty() || s.userName.find(' ') != std::string::npos)
        s.userName = loginNameCp949;
    if (!SizeInBounds(s.noteWidth) || !SizeInBounds(s.noteHeight)) {
        s.noteWidth = 240;
        s.noteHeight = 210;
    }
    *settings = s;
    return true;
}

bool SettingsFile::ReadBytes(const QString& path, std::string* bytes, FileStamp* stamp) {
    RegularFile file;
    const RegularFile::Status status = file.Open(path);
    *stamp = status == RegularFile::Opened ? file.Stamp() : StampOf(path);
    if (status != RegularFile::Opened) return false;
    // Nothing the reader accepts is longer than this; a longer file is read only so far.
    constexpr std::size_t kLongest =
        88 + 4 * (4 + kSettingsStringBuffer) + 4 + kSettingsPathBuffer + 16;
    bytes->resize(kLongest);
    bytes->resize(file.Read(bytes->data(), kLongest));
    return !file.Failed();
}

bool SettingsFile::ChangedHere(const NoteSettings& settings) const {
    // Whether the notes are shown is this screen's, never a change to keep from others.
    NoteSettings here = settings;
    here.notesShown = synced_.notesShown;
    return SerializeSettings(here, {}) != SerializeSettings(synced_, {});
}

void SettingsFile::KeepAside(const std::string& bytes) const {
    WriteKeptCopy(bytes, settingsFilePath, QStringLiteral("outside"), std::time(nullptr));
}

BOOL SettingsFile::ReadSettings(const QString& path, NoteSettings* settings) {
    settings->noteWidth = 240;
    settings->noteHeight = 210;
    std::string bytes;
    FileStamp stamp;
    const bool read = ReadBytes(path, &bytes, &stamp);
    const bool ok = read && ParseSettings(bytes, settings, ToCp949(LoginName(255)));
    if (path == settingsFilePath) {
        base_ = read ? bytes : std::string();
        baseStamp_ = stamp;
        synced_ = *settings;
    }
    return ok ? TRUE : FALSE;
}

std::optional<std::string> SettingsFile::CameSince() {
    if (StampOf(settingsFilePath) == baseStamp_) return std::nullopt;
    std::string bytes;
    FileStamp stamp;
    const bool read = ReadBytes(settingsFilePath, &bytes, &stamp);
    baseStamp_ = stamp;
    // Gone or unreadable: nothing came; the next write makes it again.
    if (!read || bytes == base_) return std::nullopt;
    base_ = bytes;
    return bytes;
}

SettingsFile::Outside SettingsFile::TakeInOutsideChange(NoteSettings* settings) {
    const std::optional<std::string> came = CameSince();
    if (!came) return Outside::Nothing;
    NoteSettings taken = *settings;
    if (!ChangedHere(*settings) && ParseSettings(*came, &taken, ToCp949(LoginName(255)))) {
        // Shown or hidden is what the notes on this screen are.
        taken.notesShown = settings->notesShown;
        *settings = taken;
        synced_ = taken;
        return Outside::Read;
    }
    KeepAside(*came);
    return Outside::Kept;
}

BOOL SettingsFile::WriteSettings(const NoteSettings& settings, const QString& addressFilePath) {
    FolderLock::Hold hold(lock);
    if (const std::optional<std::string> came = CameSince()) {
        // Something came that was not taken in yet.
        if (!ChangedHere(settings)) return TRUE;  // nothing of this program's to write
        KeepAside(*came);
    }
    // A settings file that cannot be written is passed over in silence.
    const std::string bytes = SerializeSettings(settings, ToCp949(addressFilePath));
    FileStamp written;
    if (!SafeSave(settingsFilePath, bytes, nullptr, true, &written)) return FALSE;
    base_ = bytes;
    baseStamp_ = written;
    synced_ = settings;
    return TRUE;
}
