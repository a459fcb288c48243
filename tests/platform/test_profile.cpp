// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "common/ActingAsNobody.h"
#include "platform/Profile.h"
#include "platform/SystemInfo.h"

namespace {

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

TEST(Profile, ReadsWithTheWindowsRules) {
    QTemporaryDir dir;
    const QString ini = dir.filePath("win.ini");
    WriteAll(ini,
             "top=ignored\r\n"
             "[Other]\r\nZELUSER=/wrong\r\n"
             "  [ zel PATH ]  \r\n"
             "; zeluser=/comment\r\n"
             "  ZelUser  =  /home/kim/쪽지/  \r\n"
             "zeluser=/second\r\n"
             "quoted=\"  spaced  \"\r\n"
             "empty=\r\n"
             "[ZEL Path]\r\nWORK=/later/section\r\n");
    struct Case {
        const char* key;
        const char* def;
        int maxChars;
        QString expected;
    } cases[] = {
        {"ZELUSER", "", 260, u"/home/kim/쪽지/"_qs},
        {"zeluser", "", 7, "/home/"},  // six characters and the terminator
        {"ZELUSER", "", 1, ""},
        {"quoted", "", 260, "  spaced  "},
        {"empty", "dflt", 260, ""},
        {"WORK", "none  ", 260, "none"},  // only the first matching section counts
        {"top", "d", 260, "d"},
        {"missing", "a long default", 4, "a l"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetPrivateProfileString("ZEL Path", c.key, c.def, c.maxChars, ini), c.expected)
            << c.key << " " << c.maxChars;
    EXPECT_EQ(GetPrivateProfileString("zel path", "x", "d", 260, dir.filePath("none.ini")), "d");
}

TEST(Profile, WriteKeepsEveryOtherLine) {
    QTemporaryDir dir;
    const QString ini = dir.filePath("a/b/ZUVEVEVE.INI");
    EXPECT_TRUE(WritePrivateProfileString("MEMO WIN POS", "left", "10", ini));  // makes folders
    EXPECT_EQ(ReadAll(ini), "[MEMO WIN POS]\nleft=10\n");

    WriteAll(ini, "; mine\n[One]\nA = 1\n\n[MEMO WIN POS]\nLEFT=10\n\n[Two]\nb=2\n");
    EXPECT_TRUE(WritePrivateProfileString("memo win pos", "left", "20", ini));
    EXPECT_TRUE(WritePrivateProfileString("MEMO WIN POS", "top", "30", ini));
    EXPECT_TRUE(WritePrivateProfileString("Three", "c", "값", ini));
    EXPECT_EQ(QString::fromUtf8(ReadAll(ini)),
              u"; mine\n[One]\nA = 1\n\n[MEMO WIN POS]\nLEFT=20\ntop=30\n\n[Two]\nb=2\n\n"
              "[Three]\nc=값\n"_qs);
    EXPECT_EQ(GetPrivateProfileString("three", "C", "", 260, ini), u"값"_qs);
    EXPECT_EQ(QDir(dir.filePath("a/b")).entryList(QDir::Files | QDir::Hidden),
              QStringList{"ZUVEVEVE.INI"});  // no temporary file left behind

    // A value with a line break would add a line of its own.
    EXPECT_FALSE(WritePrivateProfileString("One", "A", "1\n[Evil]", ini));
    EXPECT_EQ(GetPrivateProfileString("One", "A", "", 260, ini), "1");
}

// What cannot be read (a FIFO, a file too large, one without permission) reads as no file
// and is never written over: its other lines would be lost.
TEST(Profile, AFileThatCannotBeReadIsNeitherWaitedOnNorReplaced) {
    QTemporaryDir dir;
    ASSERT_EQ(chmod(QFile::encodeName(dir.path()).constData(), 0777), 0);
    const QString fifo = dir.filePath("fifo.ini");
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0666), 0);
    const QString large = dir.filePath("large.ini");
    WriteAll(large, "[ZEL Path]\nWORK=/w\n" + QByteArray(1024 * 1024, ';'));
    const QString closed = dir.filePath("closed.ini");
    WriteAll(closed, "[ZEL Path]\nWORK=/w\n");
    ASSERT_EQ(chmod(QFile::encodeName(closed).constData(), 0222), 0);  // written, never read
    ActingAsNobody nobody;
    for (const QString& ini : {fifo, large, closed}) {
        const QFileInfo before(ini);
        EXPECT_EQ(GetPrivateProfileString("ZEL Path", "WORK", "d", 260, ini), "d")
            << ini.toStdString();
        EXPECT_FALSE(WritePrivateProfileString("ZEL Path", "ZELUSER", "/u", ini))
            << ini.toStdString();
        const QFileInfo after(ini);
        EXPECT_EQ(after.size(), before.size());
        EXPECT_EQ(after.lastModified(), before.lastModified());
        EXPECT_EQ(after.isFile(), before.isFile());
    }
}

// Byte-order marks before the first line count for nothing, also when there are two, so
// rewriting the file keeps what it means.
TEST(Profile, LeadingByteOrderMarksHideNoSection) {
    QTemporaryDir dir;
    const QString ini = dir.filePath("win.ini");
    WriteAll(ini, "\xEF\xBB\xBF\xEF\xBB\xBF[ZEL Path]\nZELUSER=/first\n[ZEL Path]\nWORK=/second\n");
    EXPECT_EQ(GetPrivateProfileString("ZEL Path", "ZELUSER", "", 260, ini), "/first");
    EXPECT_TRUE(WritePrivateProfileString("ZEL Path", "WORK", "/written", ini));
    EXPECT_EQ(GetPrivateProfileString("ZEL Path", "WORK", "", 260, ini), "/written");
    EXPECT_EQ(GetPrivateProfileString("ZEL Path", "ZELUSER", "", 260, ini), "/first");
}

TEST(Profile, WinIniLivesInTheConfigFolder) {
    EXPECT_EQ(WinIniPath(), XdgConfigHome() + "/duduzoz/win.ini");
    EXPECT_TRUE(WinIniPath().startsWith(QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"))));
    ASSERT_TRUE(WriteProfileString("ZEL Path", "WORK", "/w/"));
    EXPECT_EQ(GetProfileString("zel path", "work", "", 260), "/w/");
    QFile::remove(WinIniPath());
}

TEST(SystemInfo, FoldersAndArithmetic) {
    const QString data = QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME"));
    EXPECT_EQ(DefaultUserFolder(), data + "/duduzoz/");
    EXPECT_TRUE(QFileInfo(data + "/duduzoz").isDir());
    EXPECT_EQ(HomeFolder(), QString::fromLocal8Bit(qgetenv("HOME")) + "/");
    EXPECT_FALSE(ProgramFolder().endsWith(u'/'));
    EXPECT_TRUE(QFileInfo(ProgramFolder()).isDir());
    EXPECT_FALSE(LoginName().isEmpty());
    EXPECT_EQ(LoginName(3).size(), std::min<qsizetype>(2, LoginName().size()));
    EXPECT_EQ(ScreenLogicalDpiY() > 0, true);

    const struct {
        int a, b, c, r;
    } muldiv[] = {{9, 96, 72, 12},    {10, 96, 72, 13},    {-10, 96, 72, -13},
                  {10, -96, -72, 13}, {5, 1, 2, 3},        {-5, 1, 2, -3},
                  {1, 1, 0, -1},      {1 << 30, 8, 2, -1}, {1 << 30, 4, 8, 1 << 29}};
    for (const auto& m : muldiv)
        EXPECT_EQ(MulDiv(m.a, m.b, m.c), m.r) << m.a << "*" << m.b << "/" << m.c;
}

// D-Bus is told there is no session bus only when none can be found or started.
TEST(SystemInfo, DBusIsKeptFromAutolaunchingOnlyWhereNoBusCanBeHad) {
    const QByteArray savedAddress = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray savedPath = qgetenv("PATH");
    QTemporaryDir runtime, tools, bare;
    ASSERT_TRUE(runtime.isValid() && tools.isValid() && bare.isValid());
    QFile launcher(tools.filePath("dbus-launch"));
    ASSERT_TRUE(launcher.open(QIODevice::WriteOnly));
    launcher.write("#!/bin/sh\n");
    launcher.close();
    launcher.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    const struct {
        const char* name;
        QByteArray address;
        bool busSocket;
        QString path;
        QByteArray after;
    } cases[] = {
        {"nothing to be had", "", false, bare.path(), "disabled:"},
        {"an address given", "unix:path=/run/x", false, bare.path(), "unix:path=/run/x"},
        {"the runtime folder's bus", "", true, bare.path(), ""},
        {"dbus-launch can start one", "", false, tools.path(), ""},
    };
    for (const auto& c : cases) {
        QFile::remove(runtime.filePath("bus"));
        if (c.busSocket) {
            QFile bus(runtime.filePath("bus"));
            ASSERT_TRUE(bus.open(QIODevice::WriteOnly));
        }
        if (c.address.isEmpty())
            qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        else
            qputenv("DBUS_SESSION_BUS_ADDRESS", c.address);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        qputenv("PATH", QFile::encodeName(c.path));
        KeepDBusFromAutolaunching();
        EXPECT_EQ(qgetenv("DBUS_SESSION_BUS_ADDRESS"), c.after) << c.name;
    }
    const auto restore = [](const char* name, const QByteArray& value) {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    };
    restore("DBUS_SESSION_BUS_ADDRESS", savedAddress);
    restore("XDG_RUNTIME_DIR", savedRuntime);
    restore("PATH", savedPath);
}

}  // namespace
