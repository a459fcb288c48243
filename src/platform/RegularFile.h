// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>
#include <string>

// Which file stands at a name and how it was last written: what tells a file that another
// program replaced (by a rename: another file) or rewrote from the one this program read or
// wrote.
struct FileStamp {
    bool exists = false;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modifiedNs = 0;

    bool operator==(const FileStamp&) const = default;
};
// The stamp of what path names (through links); exists false when there is nothing.
FileStamp StampOf(const QString& path);
// The stamp of an open file.
FileStamp StampOfDescriptor(int fd);

// The one way the program opens a file it reads. Only a plain file is ever read: a FIFO,
// a device, a socket or a folder in its place (or behind a link) is unreadable. Such a
// name is looked at before it is opened and the file is opened without blocking and
// looked at again, so nothing put in a file's place can hold the program up or feed it
// without end.
class RegularFile {
public:
    enum Status {
        Opened,
        Missing,     // no file of that name (a first start)
        Unreadable,  // there is something, but no plain file this user may read
    };

    RegularFile() = default;
    ~RegularFile();
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;

    Status Open(const QString& path);
    // The size when it was opened.
    std::uint64_t Size() const { return size_; }
    // The file opened, as it was when it was opened.
    const FileStamp& Stamp() const { return stamp_; }
    // Up to n bytes from where the last read ended; fewer only at the end of the file or
    // when reading fails (then Failed() tells).
    std::size_t Read(char* buffer, std::size_t n);
    bool Failed() const { return failed_; }
    void Close();

private:
    int fd_ = -1;
    std::uint64_t size_ = 0;
    FileStamp stamp_;
    bool failed_ = false;
};

enum class FileRead { Read, Missing, Unreadable, TooLarge };

// The whole of the plain file at path into *bytes, when it holds at most maxBytes. A
// larger one is TooLarge and is not read (nor one that grew past maxBytes while read).
FileRead ReadRegularFile(const QString& path, std::size_t maxBytes, std::string* bytes);
