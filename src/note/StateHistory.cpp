// SPDX-License-Identifier: GPL-3.0-or-later
#include "note/StateHistory.h"

#include <sys/stat.h>

#include <QFile>
#include <QFileInfo>
#include <string>

#include "platform/KeptCopies.h"
#include "platform/RegularFile.h"
#include "platform/SafeSave.h"

namespace {

QString RingPath(const QString& statePath, int n) {
    return statePath + u'.' + QString::number(n);
}

}  // namespace

QString MoveAsideDamaged(const QString& statePath, std::time_t now) {
    return MoveToKeptCopy(statePath, statePath, QStringLiteral("damaged"), now, kDamagedCopiesKept);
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
