// SPDX-License-Identifier: GPL-3.0-or-later
// The one way the program opens what it reads: only a plain file is read, and nothing in
// a file's place can hold the program up.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstring>

#include "common/ActingAsNobody.h"
#include "platform/RegularFile.h"

namespace {

void Write(const QString& path, const std::string& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

TEST(RegularFile, OnlyAPlainFileIsReadAndNothingElseIsWaitedOn) {
    QTemporaryDir dir;
    auto at = [&](const char* name) { return dir.filePath(name); };
    auto c = [](const QString& path) { return QFile::encodeName(path); };
    // Read below as nobody, for whom only the file left without permissions is closed.
    ASSERT_EQ(chmod(c(dir.path()).constData(), 0755), 0);
    Write(at("plain"), "plain");
    Write(at("just so"), std::string(10, 'x'));
    Write(at("one too many"), std::string(11, 'x'));
    Write(at("nobody's"), "secret");
    ASSERT_EQ(chmod(c(at("nobody's")).constData(), 0), 0);
    // Opening a FIFO that nobody writes to for reading would wait for ever.
    ASSERT_EQ(mkfifo(c(at("fifo")).constData(), 0600), 0);
    ASSERT_EQ(symlink(c(at("fifo")).constData(), c(at("link to fifo")).constData()), 0);
    ASSERT_EQ(symlink("/dev/zero", c(at("link to zero")).constData()), 0);
    ASSERT_EQ(symlink(c(at("plain")).constData(), c(at("link to plain")).constData()), 0);
    ASSERT_EQ(symlink(c(at("gone")).constData(), c(at("broken link")).constData()), 0);
    ASSERT_TRUE(QDir().mkdir(at("folder")));
    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray socketPath = c(at("socket"));
    ASSERT_LT(socketPath.size(), static_cast<qsizetype>(sizeof address.sun_path));
    std::memcpy(address.sun_path, socketPath.constData(), socketPath.size());
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    const struct {
        const char* name;
        FileRead expected;
        std::string bytes;
    } table[] = {
        {"plain", FileRead::Read, "plain"},
        {"link to plain", FileRead::Read, "plain"},
        {"just so", FileRead::Read, std::string(10, 'x')},
        {"one too many", FileRead::TooLarge, ""},
        {"missing", FileRead::Missing, ""},
        {"broken link", FileRead::Missing, ""},
        {"missing/below", FileRead::Missing, ""},
        {"plain/below", FileRead::Missing, ""},
        {"nobody's", FileRead::Unreadable, ""},
        {"fifo", FileRead::Unreadable, ""},
        {"link to fifo", FileRead::Unreadable, ""},
        {"link to zero", FileRead::Unreadable, ""},
        {"folder", FileRead::Unreadable, ""},
        {"socket", FileRead::Unreadable, ""},
    };
    ActingAsNobody nobody;
    for (const auto& row : table) {
        std::string bytes = "untouched";
        EXPECT_EQ(ReadRegularFile(at(row.name), 10, &bytes), row.expected) << row.name;
        EXPECT_EQ(bytes, row.expected == FileRead::Read ? row.bytes : "untouched") << row.name;
    }
    close(listener);
}

TEST(RegularFile, ReadsInPiecesToTheEndAndKnowsItsSize) {
    QTemporaryDir dir;
    Write(dir.filePath("f"), "0123456789");
    RegularFile file;
    ASSERT_EQ(file.Open(dir.filePath("f")), RegularFile::Opened);
    EXPECT_EQ(file.Size(), 10u);
    char buffer[8];
    EXPECT_EQ(file.Read(buffer, 4), 4u);
    EXPECT_EQ(std::string(buffer, 4), "0123");
    EXPECT_EQ(file.Read(buffer, 8), 6u);
    EXPECT_EQ(std::string(buffer, 6), "456789");
    EXPECT_EQ(file.Read(buffer, 8), 0u);
    EXPECT_FALSE(file.Failed());
    EXPECT_EQ(file.Open(dir.filePath("none")), RegularFile::Missing);
    EXPECT_EQ(file.Read(buffer, 8), 0u);
}

}  // namespace
