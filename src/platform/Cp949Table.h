// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The decoding of code page 949, generated at build time from ICU's "windows-949" (the
// codec Qt encodes with), so that a stored text is decoded in one pass over its bytes.
// U+FFFD marks what does not decode.

// Lead bytes 0x81 to 0xFE by second bytes 0x41 to 0xFE.
inline constexpr int kCp949LeadCount = 0xFE - 0x81 + 1;
inline constexpr int kCp949TrailSpan = 0xFE - 0x41 + 1;
extern const char16_t kCp949Pairs[kCp949LeadCount * kCp949TrailSpan];
// Each byte on its own (every lead byte: U+FFFD).
extern const char16_t kCp949Bytes[256];
