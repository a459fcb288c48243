// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/LogFont.h"
#include "platform/Rect.h"

// The desktop state file "duduzoz.dsk" and bundles: a 6-byte header (the main window's
// left and top, the number of notes) and one record per note, little-endian, no padding.

// One note as stored: 96 bytes and the text.
struct NoteRecord {
    RECT rect;                    // the unfolded note
    std::int32_t colorIndex = 0;  // kept as read, also outside 0 to 3
    std::uint32_t textColor = 0;  // 0x00BBGGRR
    std::uint16_t alarmState = 0;
    std::int32_t alarmTime = 0;
    std::uint16_t folded = 0;
    LogFont font;
    std::string text;  // CP949, CR LF, no zero

    bool operator==(const NoteRecord&) const = default;
};

inline constexpr std::size_t kNoteRecordFixedSize = 96;
inline constexpr std::size_t kStateHeaderSize = 6;
inline constexpr std::size_t kMaxStoredText = 65535;
inline constexpr std::size_t kMaxStoredNotes = 65535;
// The largest file the format has room for: 65,535 records of 65,535 bytes of text.
inline constexpr std::uint64_t kMaxStateFileBytes =
    kStateHeaderSize + kMaxStoredNotes * (kNoteRecordFixedSize + kMaxStoredText);

// (right - left) + (bottom - top) in 32-bit arithmetic, as the reader compares it.
std::int32_t SizeSum(const RECT& rect);

// What a record can hold of a note. A text longer than 65,535 bytes keeps its first
// 65,535 (never half a character). A rectangle whose width plus height lies outside 0 to
// 65,535 keeps its top-left corner, with a negative side made 0 and the sides shortened
// until the sum fits. Everything the format holds passes unchanged.
std::string StorableText(std::string_view text);
RECT StorableRect(const RECT& rect);

// One record's bytes, of what the record can hold.
void AppendNoteRecord(std::string* out, const NoteRecord& note);
// The same with text in place of note.text, which is then not looked at.
void AppendNoteRecord(std::string* out, const NoteRecord& note, std::string_view text);
// The header of a file of count records (count is stored in 16 bits).
void AppendStateHeader(std::string* out, std::int32_t mainLeft, std::int32_t mainTop,
                       std::size_t count);
// The whole file: header and at most 65,535 records.
std::string SerializeStateFile(std::int32_t mainLeft, std::int32_t mainTop,
                               const std::vector<NoteRecord>& notes);

struct StateFileContents {
    enum Status {
        Complete,  // every record counted was read
        TooShort,  // fewer than 6 bytes: message 57360, nothing loaded
        Ended,     // the file ended inside a record's fixed part: the rest is lost silently
        // A record's size check failed, or no memory could be had for its text: message
        // 57374, the rest is ignored. Also a file larger than the format has room for,
        // after the notes it holds.
        Damaged,
    };
    Status status = Complete;
    std::uint16_t mainLeft = 0;  // the header's first two fields, which readers skip
    std::uint16_t mainTop = 0;
    std::vector<NoteRecord> notes;  // the notes read before the file stopped
    // Complete, with no text cut short by the file's end and no bytes after the last
    // record: saving over the file loses nothing of it.
    bool readWhole = false;
};

// Reads the file's bytes and never past their end. A text cut short by the end of the
// file is taken as far as it goes.
StateFileContents ParseStateFile(std::string_view bytes);
// The same from a file opened for reading, record by record: what is held is the notes,
// never the file, however large it is.
StateFileContents ParseStateFile(class RegularFile& file);
