// SPDX-License-Identifier: GPL-3.0-or-later
#include "note/StateFile.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/Bytes.h"
#include "platform/Cp949.h"
#include "platform/RegularFile.h"

std::int32_t SizeSum(const RECT& r) {
    // Wraps like the 32-bit sum the file was checked with.
    const std::uint32_t w =
        static_cast<std::uint32_t>(r.right) - static_cast<std::uint32_t>(r.left);
    const std::uint32_t h =
        static_cast<std::uint32_t>(r.bottom) - static_cast<std::uint32_t>(r.top);
    return static_cast<std::int32_t>(w + h);
}

std::string StorableText(std::string_view text) {
    if (text.size() <= kMaxStoredText) return std::string(text);
    return CutCp949(text, kMaxStoredText);
}

RECT StorableRect(const RECT& r) {
    const std::int32_t sum = SizeSum(r);
    if (sum >= 0 && sum <= 65535 &&
        static_cast<std::int64_t>(r.right) - r.left + static_cast<std::int64_t>(r.bottom) - r.top ==
            sum)
        return r;
    std::int64_t w = std::max<std::int64_t>(0, static_cast<std::int64_t>(r.right) - r.left);
    std::int64_t h = std::max<std::int64_t>(0, static_cast<std::int64_t>(r.bottom) - r.top);
    if (w + h > 65535) {
        h = std::min<std::int64_t>(h, 32767);
        w = std::min<std::int64_t>(w, 65535 - h);
    }
    // The far sides must stay within 32 bits as well.
    w = std::min<std::int64_t>(w, INT32_MAX - static_cast<std::int64_t>(r.left));
    h = std::min<std::int64_t>(h, INT32_MAX - static_cast<std::int64_t>(r.top));
    return RECT{r.left, r.top, static_cast<std::int32_t>(r.left + w),
                static_cast<std::int32_t>(r.top + h)};
}

void AppendNoteRecord(std::string* out, const NoteRecord& note) {
    AppendNoteRecord(out, note, note.text);
}

void AppendNoteRecord(std::string* out, const NoteRecord& note, std::string_view text) {
    const RECT rect = StorableRect(note.rect);
    std::string cut;
    if (text.size() > kMaxStoredText) text = cut = StorableText(text);
    ByteWriter w(out);
    w.I32(rect.left);
    w.I32(rect.top);
    w.I32(rect.right);
    w.I32(rect.bottom);
    w.I32(note.colorIndex);
    w.U16(static_cast<std::uint16_t>(SizeSum(rect)));
    w.U32(note.textColor);
    w.U16(note.alarmState);
    w.I32(note.alarmTime);
    w.U16(note.folded);
    w.Font(note.font);
    w.U16(static_cast<std::uint16_t>(text.size()));
    w.Bytes(text);
}

void AppendStateHeader(std::string* out, std::int32_t mainLeft, std::int32_t mainTop,
                       std::size_t count) {
    ByteWriter w(out);
    w.U16(static_cast<std::uint16_t>(mainLeft));
    w.U16(static_cast<std::uint16_t>(mainTop));
    w.U16(static_cast<std::uint16_t>(count));
}

std::string SerializeStateFile(std::int32_t mainLeft, std::int32_t mainTop,
                               const std::vector<NoteRecord>& notes) {
    const std::size_t count = std::min(notes.size(), kMaxStoredNotes);
    std::string out;
    std::size_t size = kStateHeaderSize;
    for (std::size_t i = 0; i < count; ++i) size += kNoteRecordFixedSize + notes[i].text.size();
    out.reserve(size);
    AppendStateHeader(&out, mainLeft, mainTop, count);
    for (std::size_t i = 0; i < count; ++i) AppendNoteRecord(&out, notes[i]);
    return out;
}

namespace {

// The file's bytes in order from a span of memory.
class MemorySource {
public:
    explicit MemorySource(std::string_view bytes) : bytes_(bytes) {}
    std::size_t Read(char* buffer, std::size_t n) {
        const std::size_t take = std::min(n, bytes_.size() - pos_);
        std::memcpy(buffer, bytes_.data() + pos_, take);
        pos_ += take;
        return take;
    }

private:
    std::string_view bytes_;
    std::size_t pos_ = 0;
};

// The fields of a record before its size check, and those after it before the text.
constexpr std::size_t kRecordHead = 34;
constexpr std::size_t kRecordTail = LogFont::kStoredSize + 2;
static_assert(kRecordHead + kRecordTail == kNoteRecordFixedSize);

// One record after another, as far as the header's count and the bytes go.
template <typename Source>
StateFileContents Parse(Source& source, std::uint64_t size) {
    StateFileContents result;
    char header[kStateHeaderSize];
    if (source.Read(header, sizeof header) < sizeof header) {
        result.status = StateFileContents::TooShort;
        return result;
    }
    ByteReader h(std::string_view(header, sizeof header));
    std::uint16_t count = 0;
    h.U16(&result.mainLeft);
    h.U16(&result.mainTop);
    h.U16(&count);
    const std::uint64_t records = size > kStateHeaderSize ? size - kStateHeaderSize : 0;
    result.notes.reserve(std::min<std::uint64_t>(count, records / kNoteRecordFixedSize));
    bool cutShort = false;
    for (unsigned i = 0; i < count && result.status == StateFileContents::Complete; ++i) {
        NoteRecord note;
        std::uint16_t sizeCheck = 0;
        std::uint16_t length = 0;
        char fixed[kNoteRecordFixedSize];
        // The fields up to the fold state, then the check, then the font and the length.
        if (source.Read(fixed, kRecordHead) < kRecordHead) {
            result.status = StateFileContents::Ended;
            break;
        }
        ByteReader r(std::string_view(fixed, kRecordHead));
        r.I32(&note.rect.left);
        r.I32(&note.rect.top);
        r.I32(&note.rect.right);
        r.I32(&note.rect.bottom);
        r.I32(&note.colorIndex);
        r.U16(&sizeCheck);
        r.U32(&note.textColor);
        r.U16(&note.alarmState);
        r.I32(&note.alarmTime);
        r.U16(&note.folded);
        if (static_cast<std::int32_t>(sizeCheck) != SizeSum(note.rect)) {
            result.status = StateFileContents::Damaged;
            break;
        }
        if (source.Read(fixed + kRecordHead, kRecordTail) < kRecordTail) {
            result.status = StateFileContents::Ended;
            break;
        }
        ByteReader t(std::string_view(fixed + kRecordHead, kRecordTail));
        t.Font(&note.font);
        t.U16(&length);
        try {
            note.text.resize(length);
            note.text.resize(source.Read(note.text.data(), length));
            cutShort = cutShort || note.text.size() < length;
            result.notes.push_back(std::move(note));
        } catch (const std::bad_alloc&) {
            result.status = StateFileContents::Damaged;
        }
    }
    char more = 0;
    result.readWhole =
        result.status == StateFileContents::Complete && !cutShort && source.Read(&more, 1) == 0;
    // More than the format has room for is nobody's file.
    if (size > kMaxStateFileBytes) {
        result.status = StateFileContents::Damaged;
        result.readWhole = false;
    }
    return result;
}

}  // namespace

StateFileContents ParseStateFile(std::string_view bytes) {
    MemorySource source(bytes);
    return Parse(source, bytes.size());
}

StateFileContents ParseStateFile(RegularFile& file) {
    return Parse(file, file.Size());
}
