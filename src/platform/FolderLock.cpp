// SPDX-License-Identifier: GPL-3.0-or-later
// The user folder's lock file, held with flock for at most a bounded wait.
#include "platform/FolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QFile>
#include <QThread>
#include <algorithm>
#include <cerrno>

#include "platform/SystemInfo.h"

namespace {
constexpr int kRetryMs = 20;
}  // namespace

FolderLock::FolderLock(const QString& folder, int waitMs)
    : path_(folder.endsWith(u'/') ? folder + kFileName : folder + u'/' + kFileName),
      waitMs_(waitMs) {}

int FolderLock::Acquire() {
    const QByteArray name = QFile::encodeName(path_);
    // Written to, so that a network file system grants the lock for writing.
    int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0666);
    if (fd < 0) fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return -1;
    const int waitMs = givenUp_ ? std::min(waitMs_, kWaitAfterGivingUpMs) : waitMs_;
    const std::uint32_t start = GetTickCount();
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            givenUp_ = false;
            return fd;
        }
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) break;  // no locks here
        if (GetTickCount() - start >= static_cast<std::uint32_t>(waitMs)) {
            if (!givenUp_) {
                givenUp_ = true;
                if (gaveUp) gaveUp();
            }
            break;
        }
        QThread::msleep(kRetryMs);
    }
    ::close(fd);
    return -1;
}

FolderLock::Hold::Hold(FolderLock* lock) : fd_(lock ? lock->Acquire() : -1) {}

FolderLock::Hold::~Hold() {
    // Closing lets go of the lock.
    if (fd_ >= 0) ::close(fd_);
}
