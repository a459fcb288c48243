// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/Cp949.h"
#include "platform/LogFont.h"

// Little-endian fields of the program's binary files, without padding.

class ByteWriter {
public:
    explicit ByteWriter(std::string* out) : out_(out) {}
    void U8(std::uint8_t v) { out_->push_back(static_cast<char>(v)); }
    void U16(std::uint16_t v) {
        U8(static_cast<std::uint8_t>(v));
        U8(static_cast<std::uint8_t>(v >> 8));
    }
    void U32(std::uint32_t v) {
        U16(static_cast<std::uint16_t>(v));
        U16(static_cast<std::uint16_t>(v >> 16));
    }
    void I32(std::int32_t v) { U32(static_cast<std::uint32_t>(v)); }
    void Bytes(std::string_view bytes) { out_->append(bytes); }
    // The 60 bytes of a font description.
    void Font(const LogFont& f) {
        I32(f.lfHeight);
        I32(f.lfWidth);
        I32(f.lfEscapement);
        I32(f.lfOrientation);
        I32(f.lfWeight);
        for (std::uint8_t b :
             {f.lfItalic, f.lfUnderline, f.lfStrikeOut, f.lfCharSet, f.lfOutPrecision,
              f.lfClipPrecision, f.lfQuality, f.lfPitchAndFamily})
            U8(b);
        out_->append(f.lfFaceName.data(), f.lfFaceName.size());
    }

private:
    std::string* out_;
};

// Reads fields from a span of bytes and never past its end: a field that is not wholly
// there fails and leaves the position where it was.
class ByteReader {
public:
    explicit ByteReader(std::string_view bytes) : bytes_(bytes) {}
    std::size_t Position() const { return pos_; }
    std::size_t Remaining() const { return bytes_.size() - pos_; }
    bool Skip(std::size_t n) {
        if (Remaining() < n) return false;
        pos_ += n;
        return true;
    }
    bool U16(std::uint16_t* v) {
        if (Remaining() < 2) return false;
        *v = static_cast<std::uint16_t>(At(0) | At(1) << 8);
        pos_ += 2;
        return true;
    }
    bool U32(std::uint32_t* v) {
        if (Remaining() < 4) return false;
        *v = At(0) | At(1) << 8 | At(2) << 16 | static_cast<std::uint32_t>(At(3)) << 24;
        pos_ += 4;
        return true;
    }
    bool I32(std::int32_t* v) {
        std::uint32_t u = 0;
        if (!U32(&u)) return false;
        *v = static_cast<std::int32_t>(u);
        return true;
    }
    // Up to n bytes: what is left when fewer remain.
    std::string_view UpTo(std::size_t n) {
        const std::size_t take = n < Remaining() ? n : Remaining();
        const std::string_view part = bytes_.substr(pos_, take);
        pos_ += take;
        return part;
    }
    bool Font(LogFont* f) {
        if (Remaining() < LogFont::kStoredSize) return false;
        ByteReader r(bytes_.substr(pos_, LogFont::kStoredSize));
        r.I32(&f->lfHeight);
        r.I32(&f->lfWidth);
        r.I32(&f->lfEscapement);
        r.I32(&f->lfOrientation);
        r.I32(&f->lfWeight);
        for (std::uint8_t* b :
             {&f->lfItalic, &f->lfUnderline, &f->lfStrikeOut, &f->lfCharSet, &f->lfOutPrecision,
              &f->lfClipPrecision, &f->lfQuality, &f->lfPitchAndFamily})
            *b = static_cast<std::uint8_t>(r.UpTo(1)[0]);
        const std::string_view face = r.UpTo(f->lfFaceName.size());
        std::memcpy(f->lfFaceName.data(), face.data(), face.size());
        pos_ += LogFont::kStoredSize;
        return true;
    }

private:
    std::uint32_t At(std::size_t i) const { return static_cast<unsigned char>(bytes_[pos_ + i]); }

    std::string_view bytes_;
    std::size_t pos_ = 0;
};
