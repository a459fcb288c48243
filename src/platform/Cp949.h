#pragma once

#include <QString>
#include <string>
#include <string_view>

// Code page 949 at the boundary between the program's files and wire (CP949 bytes,
// CR LF line breaks) and Qt's Unicode strings.

// Encodes text as CP949. A character that CP949 cannot carry becomes "?".
// Line breaks (LF, CR LF, a lone CR, U+2029, U+2028) become CR LF when crlf is true;
// otherwise CR and LF pass unchanged and U+2029 / U+2028 become LF. A surrogate pair
// is one character (one "?").
std::string ToCp949(const QString& text, bool crlf = false);
// Decodes CP949 bytes. Each invalid byte, and a lead byte cut off at the end, gives "?".
// CR LF, a lone CR and a lone LF each give one "\n" when lineBreaks is true; otherwise
// CR and LF pass through unchanged.
QString FromCp949(std::string_view bytes, bool lineBreaks = false);
// Replaces every character that CP949 cannot carry with "?" (what a note may hold).
// Line breaks, U+2029 and U+2028 included, are kept as they are.
QString RestrictToCp949(const QString& text);
// Byte length of text in CP949 with CR LF line breaks.
std::size_t Cp949Length(const QString& text);
