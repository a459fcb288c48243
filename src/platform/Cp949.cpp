// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Cp949.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <QtGlobal>

#include <algorithm>
#include <vector>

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

// Appends the decoding of bytes that hold no lead byte without its trail byte: every
// character of them decodes to one UTF-16 unit, U+FFFD for a pair the table lacks. With
// kept (bytes' own copy), each byte that does not decode is made "?" there as well.
void DecodeWhole(std::string_view bytes, QString& out, char* kept = nullptr) {
    if (bytes.empty()) return;
    const QString decoded =
        Decoder().decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    std::size_t characters = 0;
    for (std::size_t pos = 0; pos < bytes.size(); pos += Cp949CharLength(bytes, pos)) ++characters;
    const bool lined = static_cast<std::size_t>(decoded.size()) == characters;
    if (lined && !decoded.contains(QChar::ReplacementCharacter)) {
        out.append(decoded);
        return;
    }
    qsizetype k = 0;
    for (std::size_t pos = 0; pos < bytes.size();) {
        const std::size_t length = Cp949CharLength(bytes, pos);
        QChar c = QChar::ReplacementCharacter;
        if (lined) {
            c = decoded[k++];
        } else {
            // Not lined up (never seen): this character on its own.
            const QString one =
                Decoder().decode(QByteArrayView(bytes.data() + pos, qsizetype(length)));
            if (one.size() == 1) c = one[0];
        }
        if (c == QChar::ReplacementCharacter) {
            out.append(QString(static_cast<qsizetype>(length), u'?'));
            if (kept) std::fill_n(kept + pos, length, '?');
        } else {
            out.append(c);
        }
        pos += length;
    }
}

// FromCp949 of bytes; with kept (bytes' own copy), each byte that does not decode is made
// "?" there, so that kept then holds what the text gives back encoded.
QString Decode(std::string_view bytes, bool lineBreaks, char* kept) {
    QString decoded;
    decoded.reserve(static_cast<qsizetype>(bytes.size()));
    // A lead byte without its trail byte is one "?"; the byte after it starts afresh.
    std::size_t whole = 0;
    for (std::size_t pos = 0; pos < bytes.size();) {
        const std::size_t length = Cp949CharLength(bytes, pos);
        if (length == 1 && IsLead(static_cast<unsigned char>(bytes[pos]))) {
            DecodeWhole(bytes.substr(whole, pos - whole), decoded, kept ? kept + whole : nullptr);
            decoded.append(u'?');
            if (kept) kept[pos] = '?';
            whole = pos + 1;
        }
        pos += length;
    }
    DecodeWhole(bytes.substr(whole), decoded, kept ? kept + whole : nullptr);

    if (!lineBreaks || !decoded.contains(u'\r')) return decoded;
    // No trail byte of CP949 is CR or LF, so breaks can be mended after decoding.
    QString out;
    out.reserve(decoded.size());
    const qsizetype n = decoded.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = decoded.at(i);
        if (c == u'\r') {
            out.append(u'\n');
            if (i + 1 < n && decoded.at(i + 1) == u'\n') ++i;
        } else {
            out.append(c);
        }
    }
    return out;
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
    return Decode(bytes, lineBreaks, nullptr);
}

NoteText DecodeNoteText(std::string_view bytes, std::size_t maxBytes) {
    NoteText note;
    note.bytes = FitNoteText(bytes, maxBytes);
    note.text = Decode(note.bytes, true, note.bytes.data());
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
    std::string out;
    out.reserve(std::min(maxBytes, bytes.size() + bytes.size() / 8));
    for (std::size_t pos = 0; pos < bytes.size();) {
        const char b = bytes[pos];
        if (b == '\r' || b == '\n') {
            if (out.size() + 2 > maxBytes) break;
            out += "\r\n";
            pos += b == '\r' && pos + 1 < bytes.size() && bytes[pos + 1] == '\n' ? 2 : 1;
            continue;
        }
        const std::size_t length = Cp949CharLength(bytes, pos);
        if (out.size() + length > maxBytes) break;
        out.append(bytes.substr(pos, length));
        pos += length;
    }
    return out;
}
