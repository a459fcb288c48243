// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <string>
#include <string_view>

// Code page 949 at the boundary between the program's files and wire (CP949 bytes,
// CR LF line breaks) and Qt's Unicode strings, with the Windows table (ICU's
// "windows-949": the unified Hangul extension, 0x80, and the user-defined rows C9 and FE
// as private-use characters, so every byte the table knows survives a round trip).
// Decoding runs on a table generated from ICU's at build time, in one pass; encoding goes
// through ICU, except for ASCII.

// Encodes text as CP949. A character that CP949 cannot carry becomes "?".
// Line breaks (LF, CR LF, a lone CR, U+2029, U+2028) become CR LF when crlf is true;
// otherwise CR and LF pass unchanged and U+2029 / U+2028 become LF. A surrogate pair
// is one character (one "?").
std::string ToCp949(const QString& text, bool crlf = false);
// Decodes CP949 bytes. Each byte that does not decode gives "?": a lead byte without
// its trail byte (also at the end) and both bytes of a pair the table does not know, so
// the text keeps its length in bytes. CR LF, a lone CR and a lone LF each give one "\n"
// when lineBreaks is true; otherwise CR and LF pass through unchanged.
QString FromCp949(std::string_view bytes, bool lineBreaks = false);
// Replaces every character that CP949 cannot carry with "?" (what a note may hold).
// Line breaks, U+2029 and U+2028 included, are kept as they are.
QString RestrictToCp949(const QString& text);
// Byte length of text in CP949 with CR LF line breaks.
std::size_t Cp949Length(const QString& text);

// Bytes of the character that starts at bytes[pos]: 2 for a lead byte (0x81 to 0xFE)
// followed by a trail byte (0x41 to 0x5A, 0x61 to 0x7A, 0x81 to 0xFE), else 1. Text is
// cut only between characters so counted.
std::size_t Cp949CharLength(std::string_view bytes, std::size_t pos);
// text cut to at most maxBytes bytes without splitting a two-byte character.
std::string CutCp949(std::string_view text, std::size_t maxBytes);
// Bytes of text without a lead byte that ends it: the first half of a character whose
// second half was cut off.
std::size_t Cp949WholeLength(std::string_view bytes);

// What a note holds of CP949 text that enters it (a stored or received text, a text
// file, an edited one): the bytes up to the first zero byte, with each lone CR or LF made
// CR LF, cut to at most maxBytes without splitting a character or a CR LF. Put into a
// note, the result comes back from it with the same length (bytes that do not decode
// show as one "?" each).
std::string FitNoteText(std::string_view bytes, std::size_t maxBytes);

// Such a text as a note takes it in, from one conversion: the bytes it keeps, those of
// FitNoteText with each byte that does not decode made "?" (so that they are what the text
// gives back encoded), and the text it shows, their decoding with "\n" line breaks.
struct NoteText {
    std::string bytes;
    QString text;
};
NoteText DecodeNoteText(std::string_view bytes, std::size_t maxBytes);
