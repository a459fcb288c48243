// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SafeSave.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <random>

namespace {

QString Reason(const char* step, int err) {
    return QStringLiteral("%1: %2").arg(QString::fromLatin1(step),
                                        QString::fromLocal8Bit(std::strerror(err)));
}

// The file a save really replaces: the end of a chain of links, so the link stays.
QString FinalTarget(const QString& path) {
    QString target = path;
    // The hop limit ends a loop of links that point at each other. A link whose target does not
    // exist yet is still followed, so the save creates that target.
    for (int hops = 0; hops < 40; ++hops) {
        const QFileInfo info(target);
        if (!info.isSymLink()) return target;
        target = info.symLinkTarget();
        if (target.isEmpty()) return path;
    }
    return target;
}

// A write may take fewer bytes than asked: with 10 to write and 4 taken, p moves on by 4 and the
// loop runs again for the other 6. A signal before any byte is written just repeats the call.
bool WriteAll(int fd, std::string_view bytes, int* err) {
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            *err = errno;
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

constexpr int kSuffixLength = 8;

// Like WriteAll, but each write names its offset, counted from the start of the file, so the new
// bytes overlay the old ones.
bool WriteAllAt(int fd, std::string_view bytes, int* err) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n =
            ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (n < 0) {
            if (errno == EINTR) continue;
            *err = errno;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// The file itself, when no new file may be made beside it.
bool WriteInPlace(const QByteArray& target, std::string_view bytes, bool flushToDisk,
                  const char** step, int* err, FileStamp* written) {
    const int fd = ::open(target.constData(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        *step = "open";
        *err = errno;
        return false;
    }
    bool ok = true;
    // The space first: a disk too full for the new bytes must not take the old ones.
    if (!bytes.empty() &&
        ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(bytes.size())) != 0 &&
        errno != EOPNOTSUPP && errno != ENOSYS) {
        ok = false;
        *step = "reserve";
        *err = errno;
    }
    if (ok && !WriteAllAt(fd, bytes, err)) {
        ok = false;
        *step = "write";
    }
    if (ok && ::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0) {
        ok = false;
        *step = "truncate";
        *err = errno;
    }
    if (ok && flushToDisk && ::fsync(fd) != 0) {
        ok = false;
        *step = "flush";
        *err = errno;
    }
    if (ok && written) *written = StampOfDescriptor(fd);
    if (::close(fd) != 0 && ok) {
        ok = false;
        *step = "close";
        *err = errno;
    }
    return ok;
}

bool IsTemporaryName(const char* name) {
    // ".<name>.<suffix>.tmp" with a name of at least one character.
    const std::size_t n = std::strlen(name);
    const std::size_t tail = 1 + kSuffixLength + 4;  // ".<suffix>.tmp"
    // The tail is 13 characters, so the shortest match has 15: in ".a.0123abcd.tmp" the dot before
    // the suffix is at index 2 and the suffix fills 3 to 10.
    if (n < 2 + tail || name[0] != '.') return false;
    if (std::strcmp(name + n - 4, ".tmp") != 0 || name[n - tail] != '.') return false;
    for (std::size_t i = n - tail + 1; i < n - 4; ++i) {
        const char c = name[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'))) return false;
    }
    return true;
}

// A new, unused name beside target: ".<name>.<random>.tmp" (hidden, and never a name the
// program reads).
int CreateTemporary(const QByteArray& folder, const QByteArray& name, mode_t mode,
                    QByteArray* tempPath, int* err) {
    static std::mt19937_64 random{std::random_device{}()};
    static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    for (int attempt = 0; attempt < 100; ++attempt) {
        QByteArray suffix;
        for (int i = 0; i < kSuffixLength; ++i) suffix += kDigits[random() % 36];
        *tempPath = folder + '.' + name + '.' + suffix + ".tmp";
        // O_EXCL makes an existing name fail with EEXIST instead of opening it, and only that
        // error earns another random suffix.
        const int fd = ::open(tempPath->constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0) return fd;
        if (errno != EEXIST) {
            *err = errno;
            return -1;
        }
    }
    *err = EEXIST;
    return -1;
}

}  // namespace

bool SafeSave(const QString& path, std::string_view bytes, QString* error, bool flushToDisk,
              FileStamp* written, const FileStamp* onlyOver) {
    auto fail = [error](const QString& why) {
        if (error) *error = why;
        return false;
    };
    if (path.isEmpty()) return fail(QStringLiteral("no file name"));

    const QByteArray target = QFile::encodeName(FinalTarget(path));
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray folder = slash >= 0 ? target.left(slash + 1) : QByteArray("./");
    const QByteArray name = target.mid(slash + 1);
    if (name.isEmpty()) return fail(QStringLiteral("no file name"));

    // Keep the permission bits of the file being replaced. Only a plain file is replaced:
    // a folder, a FIFO or a device in its place (or behind a link, /dev/zero say) stays.
    mode_t mode = 0666;
    bool keepMode = false;
    struct stat old {};
    if (::stat(target.constData(), &old) == 0) {
        if (S_ISDIR(old.st_mode)) return fail(Reason("replace", EISDIR));
        if (!S_ISREG(old.st_mode)) return fail(QStringLiteral("replace: not a plain file"));
        mode = old.st_mode & 07777;
        keepMode = true;
    }

    int err = 0;
    QByteArray tempPath;
    const int fd = CreateTemporary(folder, name, mode, &tempPath, &err);
    if (fd < 0) {
        // A folder this user may not add to, holding a file this user may write.
        if (keepMode && S_ISREG(old.st_mode) && (err == EACCES || err == EPERM)) {
            if (onlyOver && StampOf(path) != *onlyOver) return fail(kChangedMeanwhile);
            const char* step = "write";
            int inPlaceErr = 0;
            if (WriteInPlace(target, bytes, flushToDisk, &step, &inPlaceErr, written)) return true;
            if (inPlaceErr != EACCES && inPlaceErr != EPERM) return fail(Reason(step, inPlaceErr));
        }
        return fail(Reason("create", err));
    }

    bool ok = WriteAll(fd, bytes, &err);
    const char* step = "write";
    // The umask must not narrow the bits of the file being replaced; a failure here only
    // leaves the default bits.
    if (ok && keepMode) (void)::fchmod(fd, mode);
    if (ok && flushToDisk && ::fsync(fd) != 0) {
        ok = false;
        err = errno;
        step = "flush";
    }
    // A rename keeps the file and its modification time.
    FileStamp stamp;
    if (ok) stamp = StampOfDescriptor(fd);
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
        step = "close";
    }
    if (ok && onlyOver && StampOf(path) != *onlyOver) {
        ::unlink(tempPath.constData());
        return fail(kChangedMeanwhile);
    }
    if (ok && ::rename(tempPath.constData(), target.constData()) != 0) {
        ok = false;
        err = errno;
        step = "rename";
    }
    if (!ok) {
        ::unlink(tempPath.constData());
        return fail(Reason(step, err));
    }
    if (written) *written = stamp;
    if (flushToDisk) {
        // The rename itself lasts only once the folder is on disk.
        const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
    }
    return true;
}

int RemoveStaleTemporaries(const QString& folder, int olderThanSeconds) {
    const QByteArray path = QFile::encodeName(folder);
    DIR* dir = ::opendir(path.constData());
    if (!dir) return 0;
    const int fd = ::dirfd(dir);
    const std::time_t now = std::time(nullptr);
    int removed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        if (!IsTemporaryName(entry->d_name)) continue;
        struct stat st {};
        if (::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        // Links are not followed by the check above, so a link with a matching name is not a
        // regular file and stays, as do other users' files.
        if (!S_ISREG(st.st_mode) || st.st_uid != ::getuid()) continue;
        // The age limit spares a temporary that a running save may still be writing: with 3600,
        // one changed 3599 seconds ago stays and one at 3600 goes.
        if (now - st.st_mtime < olderThanSeconds) continue;
        if (::unlinkat(fd, entry->d_name, 0) == 0) ++removed;
    }
    ::closedir(dir);
    return removed;
}
