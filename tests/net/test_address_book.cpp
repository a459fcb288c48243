// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "net/AddressBook.h"
#include "platform/Cp949.h"

namespace {

std::string K(const char* utf8) {
    return ToCp949(QString::fromUtf8(utf8));
}

}  // namespace

TEST(AddressBook, LinesOfTheFile) {
    const std::string hong = K("홍길동");
    const struct {
        std::string line;
        int entries;
        std::string name, address, hostName;
    } cases[] = {
        {hong + ",192.168.0.5", 1, hong, "192.168.0.5", ""},
        {hong + ",mypc", 1, hong, "", "mypc"},
        {"nocomma", 1, "nocomma", "", ""},
        {"  , ,, ", 0, "", "", ""},
        {"", 0, "", "", ""},
        {hong + ", 192.168.0.5", 1, hong, "", " 192.168.0.5"},
        {"kim,lee,10.0.0.1", 1, "kim", "", "lee,10.0.0.1"},
    };
    for (const auto& c : cases) {
        CAddressBook book;
        book.Parse(c.line + "\r\n");
        ASSERT_EQ(book.Count(), c.entries) << c.line;
        if (c.entries == 0) continue;
        EXPECT_EQ(book.At(0)->name, c.name);
        EXPECT_EQ(book.At(0)->address, c.address);
        EXPECT_EQ(book.At(0)->hostName, c.hostName);
    }
}

TEST(AddressBook, SaveLoadAndFormat) {
    QTemporaryDir dir;
    const QString path = dir.filePath("duduzoz.uip");
    const std::string hong = K("홍길동");
    {
        CAddressBook book;
        EXPECT_EQ(book.Add(hong, "192.168.0.5"), 0);
        EXPECT_EQ(book.Add("kim", "mypc"), 1);
        EXPECT_EQ(book.At(0)->hostName, "192.168.0.5");
        ASSERT_TRUE(book.Save(path));
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().toStdString(), hong + ",192.168.0.5\r\nkim,mypc\r\n");
    CAddressBook book;
    ASSERT_TRUE(book.Load(path));
    ASSERT_EQ(book.Count(), 2);
    // Typed 192.168.0.5 was in both fields; read back it is only the numeric one.
    EXPECT_EQ(book.At(0)->address, "192.168.0.5");
    EXPECT_EQ(book.At(0)->hostName, "");
    int position = 0;
    std::string line;
    book.FormatLine(&position, &line);
    // Three Korean characters are six bytes: nine spaces make fifteen.
    EXPECT_EQ(line, hong + std::string(9, ' ') + " : 192.168.0.5");
    EXPECT_EQ(position, 1);
    book.FormatLine(&position, &line);
    EXPECT_EQ(line, "kim" + std::string(12, ' ') + " : mypc");
    EXPECT_EQ(position, -1);
    book.FormatLine(&position, &line);
    EXPECT_TRUE(line.empty());
    EXPECT_TRUE(book.RemoveAt(1));
    EXPECT_FALSE(book.RemoveAt(1));
    // A missing file loads nothing and leaves the book as it was.
    EXPECT_FALSE(book.Load(dir.filePath("missing.uip")));
    EXPECT_EQ(book.Count(), 1);
}

TEST(AddressBook, NumericAddressesAndLimits) {
    EXPECT_TRUE(IsNumericAddress(""));
    EXPECT_TRUE(IsNumericAddress("192.168.0.5"));
    EXPECT_FALSE(IsNumericAddress("192.168.0.x"));
    EXPECT_FALSE(IsNumericAddress(" 1"));
    CAddressBook book;
    book.Add(std::string(150, 'a'), std::string(150, '1'));
    EXPECT_EQ(book.At(0)->name.size(), 99u);
    EXPECT_EQ(book.At(0)->address.size(), 99u);
    // 0xFF is a character of its own; the field keeps 49 whole ones after it.
    const std::string ga = K("가");
    std::string korean = "\xFF";
    for (int i = 0; i < 60; ++i) korean += ga;
    book.Add(korean, "1");
    std::string kept = "\xFF";
    for (int i = 0; i < 49; ++i) kept += ga;
    EXPECT_EQ(book.At(1)->name, kept);
    // A line longer than 254 bytes arrives as several lines.
    CAddressBook longLines;
    longLines.Parse(std::string(300, 'z') + "\r\n");
    EXPECT_EQ(longLines.Count(), 2);
}

TEST(AddressBook, NamesAndAddressesNeverSplitTheirLine) {
    // A name sent by a hostile peer, registered as it was proposed.
    const std::string hostile = "x\r\nEvil,10.9.9.9\r\nBoss";
    const std::string comma = "\xA3\xAC";
    CAddressBook book;
    book.Add(hostile, "10.0.0.5\r\n");
    book.Add("kim", "mypc");
    ASSERT_TRUE(book.Change(1, "park, jr.", "pc\nname"));
    EXPECT_EQ(book.At(0)->name, "x  Evil" + comma + "10.9.9.9  Boss");
    EXPECT_EQ(book.Serialize(),
              "x  Evil" + comma + "10.9.9.9  Boss,10.0.0.5  \r\npark" + comma + " jr.,pc name\r\n");
    // Read back: two entries, the names as they were stored.
    CAddressBook again;
    again.Parse(book.Serialize());
    ASSERT_EQ(again.Count(), 2);
    EXPECT_EQ(again.At(0)->name, book.At(0)->name);
    EXPECT_EQ(again.At(1)->name, book.At(1)->name);
    // The full-width comma is what the user sees.
    EXPECT_EQ(FromCp949(comma), QString(QChar(0xFF0C)));
    EXPECT_FALSE(book.Change(2, "nobody", "x"));
}

TEST(AddressBook, SavedWhereItWasLoadedItKeepsTheLinesAddedThereSince) {
    QTemporaryDir dir;
    const QString path = dir.filePath("duduzoz.uip");
    auto put = [&](const std::string& bytes) {
        QFile f(path + ".new");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes.data(), static_cast<qint64>(bytes.size()));
        f.close();
        QFile::remove(path);
        ASSERT_TRUE(QFile::rename(path + ".new", path));
    };
    auto get = [&] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
    };
    put("kim,10.0.0.1\r\nlee,10.0.0.2\r\n");
    CAddressBook book;
    ASSERT_TRUE(book.Load(path));
    ASSERT_TRUE(book.RemoveAt(1));  // lee goes here
    book.Add("park", "10.0.0.3");
    // Meanwhile another computer added choi, and park as well.
    put("kim,10.0.0.1\r\nlee,10.0.0.2\r\nchoi,10.0.0.4\r\npark,10.0.0.3\r\n");
    ASSERT_TRUE(book.Save(path));
    EXPECT_EQ(get(), "kim,10.0.0.1\r\npark,10.0.0.3\r\nchoi,10.0.0.4\r\n");
    // Saved elsewhere (an address list), it is written as it is.
    const QString list = dir.filePath("list.uip");
    ASSERT_TRUE(book.Save(list));
    QFile f(list);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll().toStdString(), "kim,10.0.0.1\r\npark,10.0.0.3\r\n");
}
