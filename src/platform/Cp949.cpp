#include "platform/Cp949.h"

#include <iconv.h>

#include <bit>
#include <cerrno>
#include <vector>

namespace {

constexpr const char* kUtf32 = std::endian::native == std::endian::little ? "UTF-32LE" : "UTF-32BE";
constexpr const char* kUtf16 = std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";

// One descriptor per direction and thread, opened on first use: opening one per call
// would cost more than converting a whole note.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter() {
        if (Ok()) iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    bool Ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    iconv_t Get() const { return cd_; }

private:
    iconv_t cd_;
};

iconv_t Encoder() {
    thread_local Converter c("CP949", kUtf32);
    return c.Ok() ? c.Get() : nullptr;
}

iconv_t Decoder() {
    thread_local Converter c(kUtf16, "CP949");
    return c.Ok() ? c.Get() : nullptr;
}

bool IsBreak(char32_t c) {
    return c == '\n' || c == '\r' || c == 0x2028 || c == 0x2029;
}

// Code points of text; a lone surrogate stays as its own value, which no encoder accepts.
std::vector<char32_t> CodePoints(const QString& text) {
    std::vector<char32_t> out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text.at(i).unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < n &&
            QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            out.push_back(QChar::surrogateToUcs4(c, text.at(i + 1).unicode()));
            ++i;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

// Encodes cps into out. Every code point the code page cannot carry is written as "?"
// and its index handed to onBad.
template <typename OnBad>
void Encode(const std::vector<char32_t>& cps, std::string& out, OnBad onBad) {
    iconv_t cd = Encoder();
    if (!cd) {
        // No CP949 in this C library: keep what ASCII can say.
        for (std::size_t i = 0; i < cps.size(); ++i) {
            if (cps[i] < 0x80) {
                out.push_back(static_cast<char>(cps[i]));
            } else {
                out.push_back('?');
                onBad(i);
            }
        }
        return;
    }
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    const std::size_t start = out.size();
    out.resize(start + cps.size() * 2 + 16);
    char* in = reinterpret_cast<char*>(const_cast<char32_t*>(cps.data()));
    std::size_t inLeft = cps.size() * sizeof(char32_t);
    std::size_t used = start;
    while (inLeft > 0) {
        char* dst = out.data() + used;
        std::size_t dstLeft = out.size() - used;
        const std::size_t r = iconv(cd, &in, &inLeft, &dst, &dstLeft);
        used = dst - out.data();
        if (r != static_cast<std::size_t>(-1)) break;
        if (errno == E2BIG) {
            out.resize(out.size() + inLeft / 2 + 16);
        } else {
            // EILSEQ: this code point has no CP949 form (or is a lone surrogate).
            if (used + 1 > out.size()) out.resize(out.size() + inLeft / 2 + 16);
            out[used++] = '?';
            onBad(cps.size() - inLeft / sizeof(char32_t));
            in += sizeof(char32_t);
            inLeft -= sizeof(char32_t);
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    out.resize(used);
}

}  // namespace

std::string ToCp949(const QString& text, bool crlf) {
    std::vector<char32_t> cps = CodePoints(text);
    std::vector<char32_t> norm;
    norm.reserve(cps.size() + cps.size() / 16);
    for (std::size_t i = 0; i < cps.size(); ++i) {
        const char32_t c = cps[i];
        if (!IsBreak(c)) {
            norm.push_back(c);
        } else if (crlf) {
            norm.push_back('\r');
            norm.push_back('\n');
            if (c == '\r' && i + 1 < cps.size() && cps[i + 1] == '\n') ++i;
        } else {
            norm.push_back(c == 0x2028 || c == 0x2029 ? U'\n' : c);
        }
    }
    std::string out;
    Encode(norm, out, [](std::size_t) {});
    return out;
}

QString FromCp949(std::string_view bytes, bool lineBreaks) {
    QString decoded;
    iconv_t cd = Decoder();
    if (!cd) {
        decoded.reserve(bytes.size());
        for (char b : bytes) decoded.append(static_cast<unsigned char>(b) < 0x80 ? QChar(b) : u'?');
    } else {
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        std::vector<char16_t> buf(bytes.size() + 16);
        char* in = const_cast<char*>(bytes.data());
        std::size_t inLeft = bytes.size();
        std::size_t used = 0;
        while (inLeft > 0) {
            char* dst = reinterpret_cast<char*>(buf.data() + used);
            std::size_t dstLeft = (buf.size() - used) * sizeof(char16_t);
            const std::size_t r = iconv(cd, &in, &inLeft, &dst, &dstLeft);
            used = reinterpret_cast<char16_t*>(dst) - buf.data();
            if (r != static_cast<std::size_t>(-1)) break;
            if (errno == E2BIG) {
                buf.resize(buf.size() + inLeft + 16);
                continue;
            }
            if (used + 1 > buf.size()) buf.resize(buf.size() + inLeft + 16);
            buf[used++] = u'?';
            if (errno == EINVAL) break;  // a lead byte cut off at the end
            ++in;                        // EILSEQ: one bad byte, start again after it
            --inLeft;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
        decoded = QString(reinterpret_cast<const QChar*>(buf.data()), static_cast<qsizetype>(used));
    }
    if (!lineBreaks || (!decoded.contains(u'\r'))) return decoded;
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

QString RestrictToCp949(const QString& text) {
    std::vector<char32_t> cps = CodePoints(text);
    std::vector<char32_t> probe = cps;
    for (char32_t& c : probe) {
        if (IsBreak(c)) c = '\n';  // line breaks stay; they are stored as CR LF
    }
    std::vector<std::size_t> bad;
    std::string scratch;
    Encode(probe, scratch, [&bad](std::size_t i) { bad.push_back(i); });
    if (bad.empty()) return text;
    QString out;
    out.reserve(text.size());
    std::size_t next = 0;
    for (std::size_t i = 0; i < cps.size(); ++i) {
        if (next < bad.size() && bad[next] == i) {
            out.append(u'?');
            ++next;
        } else {
            const char32_t c = cps[i];
            if (c > 0xFFFF) {
                out.append(QChar(QChar::highSurrogate(c)));
                out.append(QChar(QChar::lowSurrogate(c)));
            } else {
                out.append(QChar(static_cast<char16_t>(c)));
            }
        }
    }
    return out;
}

std::size_t Cp949Length(const QString& text) {
    return ToCp949(text, true).size();
}
