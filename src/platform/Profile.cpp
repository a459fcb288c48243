// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Profile.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <string>

#include "platform/RegularFile.h"
#include "platform/SafeSave.h"
#include "platform/SystemInfo.h"

namespace {

// No profile of ours comes near this; a larger file reads as none.
constexpr std::size_t kMaxProfileBytes = 1024 * 1024;

// The file as lines, each without its line end ("\r" of CR LF files dropped too). A file
// that is there but cannot be read (no permission, too large, no plain file) is no lines
// and *readable false.
QStringList ReadLines(const QString& filePath, bool* crlf = nullptr, bool* readable = nullptr) {
    std::string bytes;
    const FileRead read = ReadRegularFile(filePath, kMaxProfileBytes, &bytes);
    if (readable) *readable = read == FileRead::Read || read == FileRead::Missing;
    if (read != FileRead::Read) return {};
    QString text = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    // The decoder drops one byte-order mark; one more would hide the first line's section
    // until a rewrite dropped it too, and the file would change its meaning.
    while (text.startsWith(QChar::ByteOrderMark)) text.remove(0, 1);
    QStringList lines = text.split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    bool sawCr = false;
    for (QString& line : lines) {
        if (line.endsWith(u'\r')) {
            line.chop(1);
            sawCr = true;
        }
    }
    if (crlf) *crlf = sawCr;
    return lines;
}

// "[name]" → name, trimmed; false for a line that is not a section header.
bool SectionName(const QString& line, QString* name) {
    const QString t = line.trimmed();
    if (!t.startsWith(u'[')) return false;
    const qsizetype close = t.indexOf(u']');
    if (close < 0) return false;
    *name = t.mid(1, close - 1).trimmed();
    return true;
}

// "key=value" → key and value, trimmed; false for a line without "=" or a comment.
bool KeyValue(const QString& line, QString* key, QString* value) {
    const qsizetype eq = line.indexOf(u'=');
    if (eq < 0) return false;
    const QString k = line.left(eq).trimmed();
    if (k.startsWith(u';')) return false;
    *key = k;
    if (value) *value = line.mid(eq + 1).trimmed();
    return true;
}

bool Same(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// A buffer of maxChars holds maxChars - 1 characters and the terminator; a surrogate
// pair is never split.
QString CutToBuffer(QString value, int maxChars) {
    if (maxChars <= 0) return {};
    const qsizetype room = maxChars - 1;
    if (value.size() <= room) return value;
    qsizetype n = room;
    if (n > 0 && value.at(n - 1).isHighSurrogate()) --n;
    value.truncate(n);
    return value;
}

QString StripQuotes(const QString& value) {
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
        value.back() == value.front())
        return value.mid(1, value.size() - 2);
    return value;
}

bool HasBreak(const QString& s) {
    return s.contains(u'\n') || s.contains(u'\r');
}

}  // namespace

QString GetPrivateProfileString(const QString& section, const QString& key,
                                const QString& defaultValue, int maxChars,
                                const QString& filePath) {
    const QString wantSection = section.trimmed();
    const QString wantKey = key.trimmed();
    bool inSection = false;
    QString name, k, v;
    for (const QString& line : ReadLines(filePath)) {
        if (SectionName(line, &name)) {
            // The first matching section is the one that counts.
            if (inSection) break;
            inSection = Same(name, wantSection);
        } else if (inSection && KeyValue(line, &k, &v) && Same(k, wantKey)) {
            return CutToBuffer(StripQuotes(v), maxChars);
        }
    }
    // Trailing blanks of the default are dropped, as Windows does.
    QString def = defaultValue;
    while (!def.isEmpty() && (def.back() == u' ' || def.back() == u'\t')) def.chop(1);
    return CutToBuffer(def, maxChars);
}

bool WritePrivateProfileString(const QString& section, const QString& key, const QString& value,
                               const QString& filePath) {
    const QString wantSection = section.trimmed();
    const QString wantKey = key.trimmed();
    // Line breaks would add lines of their own; "]" or "=" would read back differently.
    if (HasBreak(section) || HasBreak(key) || HasBreak(value) || wantSection.contains(u']') ||
        wantKey.isEmpty() || wantKey.contains(u'=') || wantKey.startsWith(u';'))
        return false;

    const QFileInfo info(filePath);
    if (!QDir().mkpath(info.absolutePath())) return false;

    bool crlf = false;
    bool readable = true;
    QStringList lines = ReadLines(filePath, &crlf, &readable);
    // Its other lines would be lost.
    if (!readable) return false;
    qsizetype sectionLine = -1;  // header of the first matching section
    qsizetype keyLine = -1;
    qsizetype lastInSection = -1;  // last non-blank line of that section
    QString name, k;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (SectionName(lines[i], &name)) {
            if (sectionLine >= 0) break;
            if (Same(name, wantSection)) sectionLine = lastInSection = i;
        } else if (sectionLine >= 0) {
            if (!lines[i].trimmed().isEmpty()) lastInSection = i;
            if (KeyValue(lines[i], &k, nullptr) && Same(k, wantKey)) {
                keyLine = i;
                break;
            }
        }
    }
    if (keyLine >= 0) {
        lines[keyLine] = k + "=" + value;  // the file's spelling of the key stays
    } else if (sectionLine >= 0) {
        lines.insert(lastInSection + 1, wantKey + "=" + value);
    } else {
        if (!lines.isEmpty() && !lines.last().trimmed().isEmpty()) lines.append(QString());
        lines.append("[" + wantSection + "]");
        lines.append(wantKey + "=" + value);
    }

    const QString eol = crlf ? QStringLiteral("\r\n") : QStringLiteral("\n");
    QString text;
    for (const QString& line : lines) text += line + eol;

    // The program's one crash-safe save: a crash never leaves half a profile.
    const QByteArray bytes = text.toUtf8();
    return SafeSave(filePath, std::string_view(bytes.constData(), bytes.size()));
}

QString WinIniPath() {
    return XdgConfigHome() + "/duduzoz/win.ini";
}

QString GetProfileString(const QString& section, const QString& key, const QString& defaultValue,
                         int maxChars) {
    return GetPrivateProfileString(section, key, defaultValue, maxChars, WinIniPath());
}

bool WriteProfileString(const QString& section, const QString& key, const QString& value) {
    return WritePrivateProfileString(section, key, value, WinIniPath());
}

QString ResolveFolder(const QString& key, const QString& fallback) {
    QString folder = GetProfileString("ZEL Path", key, QString(), kWholeValue);
    if (folder.isEmpty() || !QFileInfo::exists(folder)) folder = fallback;
    if (!folder.endsWith('/')) folder += '/';
    return folder;
}
