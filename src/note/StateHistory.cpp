// SPDX-License-Identifier: GPL-3.0-or-later
#include "note/StateHistory.h"

#include <stdio.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <tuple>
#include <vector>

#include "platform/SafeSave.h"

namespace {

QString Stamp(std::time_t now) {
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return QString::fromLatin1(text);
}

bool ReadAll(const QString& path, QByteArray* bytes) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    *bytes = file.readAll();
    return file.error() == QFileDevice::NoError;
}

QString RingPath(const QString& statePath, int n) {
    return statePath + u'.' + QString::number(n);
}

}  // namespace

namespace {

// Puts a kept copy at the next free "<statePath>.damaged-YYYYMMDD-HHMMSS[-n]" through
// keep(copyPath) and lets only the newest kDamagedCopiesKept stay.
template <typename Keep>
QString KeepUnderDamagedName(const QString& statePath, std::time_t now, Keep keep) {
    const QFileInfo state(statePath);
    const QString prefix = state.fileName() + QStringLiteral(".damaged-");
    QDir folder = state.absoluteDir();

    // The copies in the order they were kept: by their moment, then their number (a
    // second copy within one second is "-2", and so on).
    struct Kept {
        QString stamp;
        int number;
        QString name;
    };
    static const QRegularExpression pattern(QStringLiteral("^(\\d{8}-\\d{6})(?:-(\\d{1,6}))?$"));
    std::vector<Kept> kept;
    for (const QString& name : folder.entryList({prefix + u'*'}, QDir::Files | QDir::Hidden)) {
        const QRegularExpressionMatch m = pattern.match(name.mid(prefix.size()));
        if (m.hasMatch())
            kept.push_back({m.captured(1), m.hasCaptured(2) ? m.captured(2).toInt() : 1, name});
    }
    const QString stamp = Stamp(now);
    int number = 0;
    for (const Kept& k : kept)
        if (k.stamp == stamp) number = std::max(number, k.number);
    ++number;
    const QString name = prefix + stamp + (number > 1 ? u'-' + QString::number(number) : QString());
    const QString copy = folder.filePath(name);
    if (QFileInfo::exists(copy) || QFileInfo(copy).isSymLink()) return QString();  // never replaced
    if (!keep(copy)) return QString();

    kept.push_back({stamp, number, name});
    std::sort(kept.begin(), kept.end(), [](const Kept& a, const Kept& b) {
        return std::tie(a.stamp, a.number) < std::tie(b.stamp, b.number);
    });
    for (std::size_t i = 0; i + kDamagedCopiesKept < kept.size(); ++i) folder.remove(kept[i].name);
    return copy;
}

}  // namespace

QString KeepDamagedCopy(const QString& statePath, std::string_view bytes, std::time_t now) {
    return KeepUnderDamagedName(statePath, now,
                                [&](const QString& copy) { return SafeSave(copy, bytes); });
}

QString MoveAsideUnreadable(const QString& statePath, std::time_t now) {
    // Renaming needs no read permission, so even a file nobody may read is kept whole.
    return KeepUnderDamagedName(statePath, now, [&](const QString& copy) {
        return ::rename(QFile::encodeName(statePath).constData(),
                        QFile::encodeName(copy).constData()) == 0;
    });
}

QString DamagedCopyNotice(const QString& copyPath) {
    return QStringLiteral("손상된 파일의 사본을 \"%1\"에 보관했습니다.").arg(copyPath);
}

bool RotateStateRing(const QString& statePath, std::string_view desktop, std::time_t now) {
    const QString newest = RingPath(statePath, 1);
    struct stat st {};
    if (::stat(QFile::encodeName(newest).constData(), &st) == 0) {
        if (now - st.st_mtime < kRingInterval) return false;
        QByteArray kept;
        if (ReadAll(newest, &kept) && std::string_view(kept.constData(), kept.size()) == desktop)
            return false;  // nothing new to keep
    }
    QFile::remove(RingPath(statePath, kRingSize));
    for (int n = kRingSize - 1; n >= 1; --n) {
        const QString from = RingPath(statePath, n);
        if (QFileInfo::exists(from)) QFile::rename(from, RingPath(statePath, n + 1));
    }
    return SafeSave(newest, desktop);
}
