#include "platform/SafeSave.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <random>

namespace {

QString Reason(const char* step, int err) {
    return QStringLiteral("%1: %2").arg(QString::fromLatin1(step),
                                        QString::fromLocal8Bit(std::strerror(err)));
}

// The file a save really replaces: the end of a chain of links, so the link stays.
QString FinalTarget(const QString& path) {
    QString target = path;
    for (int hops = 0; hops < 40; ++hops) {
        const QFileInfo info(target);
        if (!info.isSymLink()) return target;
        target = info.symLinkTarget();
        if (target.isEmpty()) return path;
    }
    return target;
}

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

// A new, unused name beside target: ".<name>.<random>.tmp" (hidden, and never a name the
// program reads).
int CreateTemporary(const QByteArray& folder, const QByteArray& name, mode_t mode,
                    QByteArray* tempPath, int* err) {
    static std::mt19937_64 random{std::random_device{}()};
    static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    for (int attempt = 0; attempt < 100; ++attempt) {
        QByteArray suffix;
        for (int i = 0; i < 8; ++i) suffix += kDigits[random() % 36];
        *tempPath = folder + '.' + name + '.' + suffix + ".tmp";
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

bool SafeSave(const QString& path, std::string_view bytes, QString* error, bool flushToDisk) {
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

    // Keep the permission bits of the file being replaced; a folder in its place stays.
    mode_t mode = 0666;
    bool keepMode = false;
    struct stat old {};
    if (::stat(target.constData(), &old) == 0) {
        if (S_ISDIR(old.st_mode)) return fail(Reason("replace", EISDIR));
        mode = old.st_mode & 07777;
        keepMode = true;
    }

    int err = 0;
    QByteArray tempPath;
    const int fd = CreateTemporary(folder, name, mode, &tempPath, &err);
    if (fd < 0) return fail(Reason("create", err));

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
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
        step = "close";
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
