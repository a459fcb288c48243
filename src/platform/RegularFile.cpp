// SPDX-License-Identifier: GPL-3.0-or-later
// Opening and reading the program's files without ever waiting on what is not a file.
#include "platform/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstdint>

namespace {

FileStamp StampOfInfo(const struct stat& info) {
    FileStamp stamp;
    stamp.exists = true;
    stamp.device = static_cast<std::uint64_t>(info.st_dev);
    stamp.inode = static_cast<std::uint64_t>(info.st_ino);
    stamp.size = static_cast<std::uint64_t>(info.st_size);
    stamp.modifiedNs =
        static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    return stamp;
}

}  // namespace

FileStamp StampOf(const QString& path) {
    struct stat info {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &info) != 0) return {};
    return StampOfInfo(info);
}

FileStamp StampOfDescriptor(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) return {};
    return StampOfInfo(info);
}

RegularFile::~RegularFile() {
    Close();
}

RegularFile::Status RegularFile::Open(const QString& path) {
    Close();
    failed_ = false;
    size_ = 0;
    stamp_ = {};
    const QByteArray name = QFile::encodeName(path);
    if (name.isEmpty()) return Missing;
    struct stat info {};
    // A broken link is as good as no file: a save makes the file it names.
    if (::stat(name.constData(), &info) != 0)
        return errno == ENOENT || errno == ENOTDIR ? Missing : Unreadable;
    // What is not a plain file is never opened: opening a FIFO for reading waits for a
    // writer, and some devices act on being opened.
    if (!S_ISREG(info.st_mode)) return Unreadable;
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? Missing : Unreadable;
    // The name may have been given to something else in between.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return Unreadable;
    }
    fd_ = fd;
    size_ = static_cast<std::uint64_t>(info.st_size);
    stamp_ = StampOfInfo(info);
    return Opened;
}

std::size_t RegularFile::Read(char* buffer, std::size_t n) {
    std::size_t got = 0;
    while (fd_ >= 0 && got < n) {
        const ssize_t r = ::read(fd_, buffer + got, n - got);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) failed_ = true;
        if (r <= 0) break;
        got += static_cast<std::size_t>(r);
    }
    return got;
}

void RegularFile::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

FileRead ReadRegularFile(const QString& path, std::size_t maxBytes, std::string* bytes) {
    RegularFile file;
    switch (file.Open(path)) {
        case RegularFile::Missing:
            return FileRead::Missing;
        case RegularFile::Unreadable:
            return FileRead::Unreadable;
        case RegularFile::Opened:
            break;
    }
    if (file.Size() > maxBytes) return FileRead::TooLarge;
    // One byte more than allowed tells a file that grew since it was measured.
    const std::size_t room = maxBytes < SIZE_MAX ? maxBytes + 1 : maxBytes;
    std::string read(static_cast<std::size_t>(file.Size()) + 1, '\0');
    std::size_t got = file.Read(read.data(), read.size());
    while (got == read.size() && got <= maxBytes) {
        read.resize(std::min(room, read.size() * 2));
        got += file.Read(read.data() + got, read.size() - got);
    }
    if (file.Failed()) return FileRead::Unreadable;
    if (got > maxBytes) return FileRead::TooLarge;
    read.resize(got);
    *bytes = std::move(read);
    return FileRead::Read;
}
