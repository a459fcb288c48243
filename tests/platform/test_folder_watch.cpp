// SPDX-License-Identifier: GPL-3.0-or-later
// The watch of a folder: a file renamed into a name or written and closed is told once it
// has settled, each name once; a folder that goes and comes back is taken up again.

#include <gtest/gtest.h>
#include <stdio.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "platform/FolderWatch.h"

namespace {

void Write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

TEST(FolderWatch, NamesGivenNewContentsAreToldOnceEachAfterTheRun) {
    QTemporaryDir dir;
    const QString folder = dir.filePath("user");
    ASSERT_TRUE(QDir().mkpath(folder));
    std::vector<QStringList> told;
    FolderWatch watch([](const QString& name) { return name.startsWith("duduzoz."); },
                      [&](const QStringList& names) { told.push_back(names); }, 50);
    ASSERT_TRUE(watch.Watch(folder));

    // A sync tool's steps: a temporary written, renamed over the name; a second name written.
    Write(folder + "/.tmp-1", "a");
    ASSERT_EQ(::rename(QFile::encodeName(folder + "/.tmp-1").constData(),
                       QFile::encodeName(folder + "/duduzoz.dsk").constData()),
              0);
    Write(folder + "/duduzoz.env", "b");
    Write(folder + "/duduzoz.dsk", "c");
    Write(folder + "/other", "d");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !told.empty(); }, 10000));
    QTest::qWait(200);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], (QStringList{"duduzoz.dsk", "duduzoz.env"}));

    // The folder goes (unmounted, removed) and comes back: watched again once asked.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !watch.Watching(); }, 10000));
    EXPECT_FALSE(watch.Watch(folder));
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(watch.Watch(folder));
    Write(folder + "/duduzoz.uip", "e");
    ASSERT_TRUE(QTest::qWaitFor([&] { return told.size() == 2; }, 10000));
    EXPECT_EQ(told[1], QStringList{"duduzoz.uip"});
}

}  // namespace
