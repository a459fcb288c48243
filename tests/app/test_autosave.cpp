// SPDX-License-Identifier: GPL-3.0-or-later
// Saving the desktop a little while after its notes change.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>

#include "app/DesktopAutosave.h"

namespace {

struct Counts {
    int saves = 0;
    int told = 0;
    bool succeed = true;
};

std::unique_ptr<DesktopAutosave> Autosave(Counts& c, int delayMs = 50, int longestMs = 200) {
    return std::make_unique<DesktopAutosave>(
        [&c] {
            ++c.saves;
            return c.succeed;
        },
        [&c] { ++c.told; }, delayMs, longestMs);
}

TEST(DesktopAutosave, ABurstOfChangesIsSavedOnceAfterItEnds) {
    Counts c;
    auto autosave = Autosave(c);
    for (int i = 0; i < 5; ++i) autosave->Changed();
    EXPECT_TRUE(autosave->Pending());
    EXPECT_EQ(c.saves, 0);  // never at once
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.saves > 0; }));
    QTest::qWait(150);
    EXPECT_EQ(c.saves, 1);
    EXPECT_FALSE(autosave->Pending());
}

TEST(DesktopAutosave, ChangesThatKeepComingAreSavedMeanwhile) {
    Counts c;
    auto autosave = Autosave(c, 100, 200);
    // A change every few milliseconds never leaves the delay's quiet time.
    for (int i = 0; i < 200 && c.saves == 0; ++i) {
        autosave->Changed();
        QTest::qWait(5);
    }
    EXPECT_GE(c.saves, 1);
}

TEST(DesktopAutosave, AFailedSaveIsToldOnceAndTriedAgainWithTheNextChange) {
    Counts c;
    c.succeed = false;
    auto autosave = Autosave(c);
    autosave->Changed();
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.saves == 1; }));
    EXPECT_EQ(c.told, 1);
    EXPECT_TRUE(autosave->Pending());  // the change is still unsaved
    autosave->Changed();
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.saves == 2; }));
    EXPECT_EQ(c.told, 1);
    c.succeed = true;
    autosave->Changed();
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.saves == 3; }));
    EXPECT_FALSE(autosave->Pending());
    // Failing again after a success is told again.
    c.succeed = false;
    autosave->Changed();
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.saves == 4; }));
    EXPECT_EQ(c.told, 2);
}

TEST(DesktopAutosave, FlushSavedAndStop) {
    Counts c;
    auto autosave = Autosave(c, 60000, 60000);
    autosave->Flush();
    EXPECT_EQ(c.saves, 0);  // nothing waits
    autosave->Changed();
    autosave->Flush();
    EXPECT_EQ(c.saves, 1);
    autosave->Changed();
    autosave->Saved();  // written by other means
    autosave->Flush();
    EXPECT_EQ(c.saves, 1);
    autosave->Stop();
    autosave->Changed();
    autosave->Flush();
    EXPECT_EQ(c.saves, 1);
    EXPECT_FALSE(autosave->Pending());
}

}  // namespace
