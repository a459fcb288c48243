// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Cp949.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <QtGlobal>

#include <algorithm>
#include <vector>

#include "platform/Cp949Table.h"

namespace {

constexpr char kCodec[] = "windows-949";

bool IsLead(unsigned char b) {
    return b >= 0x81 && b <= 0xFE;
}

bool IsTrail(unsigned char b) {
    return (b >= 0x41 && b <= 0x5A) || (b >= 0x61 && b <= 0x7A) || (b >= 0x81 && b <= 0xFE);
}

// One converter per direction and thread, made on first use. Without the code page the
// program would turn every Korean note into "?" and save that: better not to run at all.
QStringEncoder& Encoder() {
    thread_local QStringEncoder encoder(kCodec, QStringConverter::Flag::Stateless);
    if (!encoder.isValid()) qFatal("The text codec \"%s\" is missing (Qt without ICU?)", kCodec);
    return encoder;
}

QStringDecoder& Decoder() {
    thread_local QStringDecoder decoder(kCodec, QStringConverter::Flag::Stateless);
    if (!decoder.isValid()) qFatal("The text codec \"%s\" is missing (Qt without ICU?)", kCodec);
    return decoder;
}

bool IsBreak(char16_t c) {
    return c == '\n' || c == '\r' || c == 0x2028 || c == 0x2029;
}

// The code points of text, a surrogate pair as one; a lone surrogate stays as it is.
std::vector<char32_t> CodePoints(QStringView text) {
    std::vector<char32_t> out;
    out.reserve(static_cast<std::size_t>(text.size()));
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < n &&
            QChar::isLowSurrogate(text[i + 1].unicode())) {
            out.push_back(QChar::surrogateToUcs4(c, text[i + 1].unicode()));
            ++i;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

// Encodes text; a character the code page cannot carry becomes "?" and, when bad is
// given, is marked there (one flag per code point).
//
// ICU substitutes "?" for most such characters but drops "default ignorable" ones (joiners,
// variation selectors, U+FEFF) without a trace. Every character it keeps decodes back to
// exactly one UTF-16 unit (the whole table lies in the BMP and has no one-way entries), so
// decoding the result shows which characters came through: when nothing was dropped,
// the two line up one to one; otherwise each character is encoded on its own.
std::string Encode(QStringView text, std::vector<bool>* bad) {
    // ASCII is its own encoding: most texts encoded as the program starts are, and they
    // leave ICU's converter unopened (its code and table are a megabyte of memory).
    if (std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; })) {
        if (bad) bad->assign(static_cast<std::size_t>(text.size()), false);
        std::string out(static_cast<std::size_t>(text.size()), '\0');
        std::transform(text.begin(), text.end(), out.begin(),
                       [](QChar c) { return static_cast<char>(c.unicode()); });
        return out;
    }
    const QByteArray encoded = Encoder().encode(text);
    const QString back = Decoder().decode(encoded);
    if (back == text) {
        if (bad) bad->assign(CodePoints(text).size(), false);
        return encoded.toStdString();
    }
    const std::vector<char32_t> cps = CodePoints(text);
    if (bad) bad->assign(cps.size(), false);
    if (static_cast<std::size_t>(back.size()) == cps.size()) {
        std::string out = encoded.toStdString();
        if (bad) {
            for (std::size_t i = 0; i < cps.size(); ++i)
                (*bad)[i] = cps[i] != back[static_cast<qsizetype>(i)].unicode();
        }
        return out;
    }
    std::string out;
    out.reserve(static_cast<std::size_t>(encoded.size()) + cps.size());
    for (std::size_t i = 0; i < cps.size(); ++i) {
        const char32_t c = cps[i];
        const QString one = QString::fromUcs4(&c, 1);
        const QByteArray bytes = c >= 0xD800 && c <= 0xDFFF ? QByteArray() : Encoder().encode(one);
        if (!bytes.isEmpty() && Decoder().decode(bytes) == one) {
            out.append(bytes.constData(), static_cast<std::size_t>(bytes.size()));
        } else {
            out.push_back('?');
            if (bad) (*bad)[i] = true;
        }
    }
    return out;
}

// The bytes of in once each lone CR or LF is made CR LF.
std::size_t GrownLength(std::string_view in) {
    std::size_t length = in.size();
    const std::size_t n = in.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (in[i] == '\r')
            length += i + 1 == n || in[i + 1] != '\n';
        else if (in[i] == '\n')
            length += i == 0 || in[i - 1] != '\r';
    }
    return length;
}

struct Written {
    std::size_t bytes = 0;
    std::size_t units = 0;
};

// The one pass of every decoding, from the table. Takes characters of in while what is
// kept of them stays within maxBytes; writes their bytes to kept (with kKeep: room for
// what is kept) and their text to text (with kText: room for one unit a byte of in). A
// byte that does not decode is one "?" in the text and, with kMark, in kept as well.
// With lineBreaks, CR LF, a lone CR and a lone LF are each one "\n" kept as CR LF.
template <bool kKeep, bool kMark, bool kText>
Written DecodeInto(std::string_view in, bool lineBreaks, std::size_t maxBytes, char* kept,
                   char16_t* text) {
    const auto* s = reinterpret_cast<const unsigned char*>(in.data());
    const std::size_t n = in.size();
    std::size_t i = 0, k = 0, t = 0;
    while (i < n) {
        const unsigned char b = s[i];
        std::size_t length = 1;
        char16_t unit;
        if (b < 0x80) {
            if (lineBreaks && (b == '\r' || b == '\n')) {
                if (k + 2 > maxBytes) break;
                if constexpr (kKeep) {
                    kept[k] = '\r';
                    kept[k + 1] = '\n';
                }
                if constexpr (kText) text[t++] = u'\n';
                k += 2;
                i += b == '\r' && i + 1 < n && s[i + 1] == '\n' ? 2 : 1;
                continue;
            }
            unit = kCp949Bytes[b];
        } else if (IsLead(b) && i + 1 < n && IsTrail(s[i + 1])) {
            length = 2;
            unit = kCp949Pairs[(b - 0x81) * kCp949TrailSpan + (s[i + 1] - 0x41)];
        } else {
            unit = kCp949Bytes[b];
        }
        if (k + length > maxBytes) break;
        if (unit != u'\uFFFD') {
            if constexpr (kKeep) {
                kept[k] = char(b);
                if (length == 2) kept[k + 1] = char(s[i + 1]);
            }
            if constexpr (kText) text[t++] = unit;
        } else {
            for (std::size_t j = 0; j < length; ++j) {
                if constexpr (kKeep) kept[k + j] = kMark ? '?' : char(s[i + j]);
                if constexpr (kText) text[t++] = u'?';
            }
        }
        k += length;
        i += length;
    }
    return {k, t};
}

char16_t* Units(QString& text) {
    return reinterpret_cast<char16_t*>(text.data());
}

}  // namespace

std::size_t Cp949CharLength(std::string_view bytes, std::size_t pos) {
    return pos + 1 < bytes.size() && IsLead(static_cast<unsigned char>(bytes[pos])) &&
                   IsTrail(static_cast<unsigned char>(bytes[pos + 1]))
               ? 2
               : 1;
}

std::string CutCp949(std::string_view text, std::size_t maxBytes) {
    std::size_t length = 0;
    while (length < text.size()) {
        const std::size_t step = Cp949CharLength(text, length);
        if (length + step > maxBytes) break;
        length += step;
    }
    return std::string(text.substr(0, length));
}

std::size_t Cp949WholeLength(std::string_view bytes) {
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        const std::size_t length = Cp949CharLength(bytes, pos);
        if (pos + 1 == bytes.size() && IsLead(static_cast<unsigned char>(bytes[pos]))) break;
        pos += length;
    }
    return pos;
}

std::string ToCp949(const QString& text, bool crlf) {
    bool hasBreak = false;
    for (const QChar c : text) hasBreak = hasBreak || IsBreak(c.unicode());
    if (!hasBreak) return Encode(text, nullptr);
    QString norm;
    norm.reserve(text.size() + text.size() / 16);
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (!IsBreak(c)) {
            norm.append(QChar(c));
        } else if (crlf) {
            norm.append(u"\r\n");
            if (c == '\r' && i + 1 < n && text[i + 1] == u'\n') ++i;
        } else {
            norm.append(c == 0x2028 || c == 0x2029 ? QChar(u'\n') : QChar(c));
        }
    }
    return Encode(norm, nullptr);
}

QString FromCp949(std::string_view bytes, bool lineBreaks) {
    QString text(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
    const Written w = DecodeInto<false, false, true>(bytes, lineBreaks, std::string_view::npos,
                                                     nullptr, Units(text));
    text.truncate(static_cast<qsizetype>(w.units));
    return text;
}

NoteText DecodeNoteText(std::string_view bytes, std::size_t maxBytes) {
    bytes = bytes.substr(0, bytes.find('\0'));
    NoteText note;
    note.bytes.resize(std::min(maxBytes, GrownLength(bytes)));
    note.text = QString(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
    const Written w =
        DecodeInto<true, true, true>(bytes, true, maxBytes, note.bytes.data(), Units(note.text));
    note.bytes.resize(w.bytes);
    note.text.truncate(static_cast<qsizetype>(w.units));
    return note;
}

QString RestrictToCp949(const QString& text) {
    QString probe = text;
    for (QChar& c : probe) {
        if (IsBreak(c.unicode())) c = u'\n';  // line breaks stay; they are stored as CR LF
    }
    std::vector<bool> bad;
    Encode(probe, &bad);
    if (std::find(bad.begin(), bad.end(), true) == bad.end()) return text;
    QString out;
    out.reserve(text.size());
    std::size_t i = 0;
    const qsizetype n = text.size();
    for (qsizetype at = 0; at < n; ++at, ++i) {
        const bool pair = text[at].isHighSurrogate() && at + 1 < n && text[at + 1].isLowSurrogate();
        if (bad[i]) {
            out.append(u'?');
        } else {
            out.append(text[at]);
            if (pair) out.append(text[at + 1]);
        }
        if (pair) ++at;
    }
    return out;
}

std::size_t Cp949Length(const QString& text) {
    return ToCp949(text, true).size();
}

std::string FitNoteText(std::string_view bytes, std::size_t maxBytes) {
    bytes = bytes.substr(0, bytes.find('\0'));
    std::string out(std::min(maxBytes, GrownLength(bytes)), '\0');
    out.resize(DecodeInto<true, false, false>(bytes, true, maxBytes, out.data(), nullptr).bytes);
    return out;
}
