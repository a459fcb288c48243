// SPDX-License-Identifier: GPL-3.0-or-later
// Copies kept beside the user's files: the next free name of a kind, and the oldest let go.
#include "platform/KeptCopies.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <cerrno>
#include <functional>
#include <tuple>
#include <vector>

namespace {

QString Stamp(std::time_t now) {
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return QString::fromLatin1(text);
}

// Renames from to to unless something is there already (atomically where the file
// system can tell).
bool RenameWithoutReplacing(const QByteArray& from, const QByteArray& to) {
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    struct stat st {};
    if (::lstat(to.constData(), &st) == 0 || errno != ENOENT) {
        errno = EEXIST;
        return false;
    }
    return ::rename(from.constData(), to.constData()) == 0;
}

bool WriteNew(const QByteArray& to, std::string_view bytes) {
    const int fd = ::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    bool ok = true;
    for (std::size_t done = 0; ok && done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += static_cast<std::size_t>(n);
    }
    ok = ok && ::fsync(fd) == 0;
    const int err = errno;
    ok = ::close(fd) == 0 && ok;
    if (!ok) {
        ::unlink(to.constData());
        errno = err == EEXIST ? EIO : err;  // only a taken name is tried again
    }
    return ok;
}

struct Kept {
    QString stamp;
    int number;
    QString name;
};

// Kept in that order: by their moment, then their number.
bool KeptBefore(const Kept& a, const Kept& b) {
    return std::tie(a.stamp, a.number) < std::tie(b.stamp, b.number);
}

// The copies of a kind kept so far, in the order they were kept. Of every kind of file: a
// FIFO or a link kept as it was counts too.
std::vector<Kept> KeptSoFar(const QDir& folder, const QString& prefix) {
    static const QRegularExpression pattern(QStringLiteral("^(\\d{8}-\\d{6})(?:-(\\d{1,6}))?$"));
    std::vector<Kept> kept;
    for (const QString& name :
         folder.entryList({prefix + u'*'}, QDir::Files | QDir::System | QDir::Hidden)) {
        const QRegularExpressionMatch m = pattern.match(name.mid(prefix.size()));
        if (m.hasMatch())
            kept.push_back({m.captured(1), m.hasCaptured(2) ? m.captured(2).toInt() : 1, name});
    }
    std::sort(kept.begin(), kept.end(), KeptBefore);
    return kept;
}

// Puts something at the next free kept name through place, which fails with EEXIST when the
// name is taken; lets the oldest go beyond keepNewest.
QString Keep(const QString& file, const QString& kind, std::time_t now, int keepNewest,
             const std::function<bool(const QByteArray&)>& place) {
    const QFileInfo info(file);
    const QString prefix = info.fileName() + u'.' + kind + u'-';
    const QDir folder = info.absoluteDir();
    std::vector<Kept> kept = KeptSoFar(folder, prefix);
    const QString stamp = Stamp(now);
    int number = 0;
    for (const Kept& k : kept)
        if (k.stamp == stamp) number = std::max(number, k.number);
    QString name;
    for (int attempt = 0;; ++attempt) {
        ++number;
        name = prefix + stamp + (number > 1 ? u'-' + QString::number(number) : QString());
        if (place(QFile::encodeName(folder.filePath(name)))) break;
        if (errno != EEXIST || attempt == 100) return QString();
    }
    if (keepNewest > 0) {
        kept.push_back({stamp, number, name});
        std::sort(kept.begin(), kept.end(), KeptBefore);
        for (std::size_t i = 0; i + static_cast<std::size_t>(keepNewest) < kept.size(); ++i)
            QFile::remove(folder.filePath(kept[i].name));
    }
    return folder.filePath(name);
}

}  // namespace

QString MoveToKeptCopy(const QString& from, const QString& file, const QString& kind,
                       std::time_t now, int keepNewest) {
    const QByteArray source = QFile::encodeName(from);
    return Keep(file, kind, now, keepNewest,
                [&](const QByteArray& to) { return RenameWithoutReplacing(source, to); });
}

QString WriteKeptCopy(std::string_view bytes, const QString& file, const QString& kind,
                      std::time_t now) {
    return Keep(file, kind, now, 0, [&](const QByteArray& to) { return WriteNew(to, bytes); });
}
