// SPDX-License-Identifier: GPL-3.0-or-later
// The text codec both ways. Decoding keeps a text's length in bytes (each byte that does
// not decode is one "?") and its result encodes back to itself; what a note may hold
// encodes and decodes unchanged; fitting a text to a note agrees with the decoder.
#include <QString>

#include "FuzzSupport.h"
#include "platform/Cp949.h"

namespace {

QString Breaks(QString text) {
    text.replace(u"\r\n"_qs, u"\n"_qs);
    for (QChar& c : text)
        if (c == u'\r' || c == QChar(0x2028) || c == QChar(0x2029)) c = u'\n';
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes = fuzz::Bytes(data, size);

    const QString text = FromCp949(bytes);
    const std::string back = ToCp949(text);
    FUZZ_CHECK(back.size() == bytes.size());
    FUZZ_CHECK(FromCp949(back) == text);

    // The decoder's line breaks and the fitting of a text to a note count alike.
    const std::string_view upToZero = bytes.substr(0, bytes.find('\0'));
    const QString lines = FromCp949(upToZero, true);
    FUZZ_CHECK(!lines.contains(u'\r'));
    const std::string fitted = FitNoteText(upToZero, std::string::npos);
    FUZZ_CHECK(Cp949Length(lines) == fitted.size());
    const std::size_t limit = size >= 2 ? (data[0] | data[1] << 8) : 0;
    const std::string cut = FitNoteText(bytes, limit);
    FUZZ_CHECK(cut.size() <= limit && fitted.compare(0, cut.size(), cut) == 0);
    FUZZ_CHECK(Cp949Length(FromCp949(cut, true)) == cut.size());

    // The same bytes as UTF-16: what a note may hold of them.
    const QString any(reinterpret_cast<const QChar*>(data), static_cast<qsizetype>(size / 2));
    const QString held = RestrictToCp949(any);
    FUZZ_CHECK(held.size() <= any.size());
    FUZZ_CHECK(RestrictToCp949(held) == held);
    FUZZ_CHECK(ToCp949(held, true) == ToCp949(any, true));
    FUZZ_CHECK(Cp949Length(any) == ToCp949(any, true).size());
    FUZZ_CHECK(FromCp949(ToCp949(held, true), true) == Breaks(held));
    FUZZ_CHECK(FromCp949(ToCp949(held, false)) ==
               QString(held).replace(QChar(0x2028), u'\n').replace(QChar(0x2029), u'\n'));
    return 0;
}
