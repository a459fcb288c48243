// SPDX-License-Identifier: GPL-3.0-or-later
#include "note/StateHistory.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <cerrno>
#include <string>
#include <tuple>
#include <vector>

#include "platform/RegularFile.h"
#include "platform/SafeSave.h"

namespace {

QString Stamp(std::time_t now) {
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return QString::fromLatin1(text);
}

QString RingPath(const QString& statePath, int n) {
    return statePath + u'.' + QString::number(n);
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

}  // namespace

QString MoveAsideDamaged(const QString& statePath, std::time_t now) {
    const QFileInfo state(statePath);
    const QString prefix = state.fileName() + QStringLiteral(".damaged-");
    QDir folder = state.absoluteDir();

    // The files kept so far in the order they were kept: by their moment, then their
    // number (a second one within one second is "-2", and so on). Of every kind: a FIFO
    // or a link moves aside as it is.
    struct Kept {
        QString stamp;
        int number;
        QString name;
    };
    static const QRegularExpression pattern(QStringLiteral("^(\\d{8}-\\d{6})(?:-(\\d{1,6}))?$"));
    std::vector<Kept> kept;
    for (const QString& name :
         folder.entryList({prefix + u'*'}, QDir::Files | QDir::System | QDir::Hidden)) {
        const QRegularExpressionMatch m = pattern.match(name.mid(prefix.size()));
        if (m.hasMatch())
            kept.push_back({m.captured(1), m.hasCaptured(2) ? m.captured(2).toInt() : 1, name});
    }
    const QString stamp = Stamp(now);
    int number = 0;
    for (const Kept& k : kept)
        if (k.stamp == stamp) number = std::max(number, k.number);
    const QByteArray from = QFile::encodeName(statePath);
    QString name;
    // A name that is taken is never replaced: the next number is tried.
    for (int attempt = 0;; ++attempt) {
        ++number;
        name = prefix + stamp + (number > 1 ? u'-' + QString::number(number) : QString());
        if (RenameWithoutReplacing(from, QFile::encodeName(folder.filePath(name)))) break;
        if (errno != EEXIST || attempt == 100) return QString();
    }

    kept.push_back({stamp, number, name});
    std::sort(kept.begin(), kept.end(), [](const Kept& a, const Kept& b) {
        return std::tie(a.stamp, a.number) < std::tie(b.stamp, b.number);
    });
    for (std::size_t i = 0; i + kDamagedCopiesKept < kept.size(); ++i) folder.remove(kept[i].name);
    return folder.filePath(name);
}

QString KeptAsideNotice(const QString& keptPath) {
    return QStringLiteral("손상된 파일은 \"%1\"(으)로 옮겨 보관했습니다.").arg(keptPath);
}

QString NotKeptNotice(const QString& statePath) {
    return QStringLiteral(
               "\"%1\" 파일을 다른 이름으로 옮겨 보관할 수 없어서, 그 파일에는 저장하지 않습니다.")
        .arg(statePath);
}

bool RotateStateRing(const QString& statePath, std::string_view desktop, std::time_t now) {
    const QString newest = RingPath(statePath, 1);
    struct stat st {};
    if (::stat(QFile::encodeName(newest).constData(), &st) == 0) {
        if (now - st.st_mtime < kRingInterval) return false;
        // Only as much is read as could be the same desktop.
        std::string kept;
        if (ReadRegularFile(newest, desktop.size(), &kept) == FileRead::Read && kept == desktop)
            return false;  // nothing new to keep
    }
    QFile::remove(RingPath(statePath, kRingSize));
    for (int n = kRingSize - 1; n >= 1; --n) {
        const QString from = RingPath(statePath, n);
        if (QFileInfo::exists(from)) QFile::rename(from, RingPath(statePath, n + 1));
    }
    return SafeSave(newest, desktop);
}
