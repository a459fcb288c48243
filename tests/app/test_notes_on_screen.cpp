// SPDX-License-Identifier: GPL-3.0-or-later
// Notes from screens that are gone come back onto the screens there are.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <climits>

#include "app/DesktopAutosave.h"
#include "app/MainFrame.h"
#include "app/NotesOnScreen.h"
#include "common/FrameFixture.h"
#include "note/Note.h"
#include "platform/Sound.h"

namespace {

const QRect kLeft(0, 0, 1024, 768);
const QRect kRight(1024, 100, 800, 600);

TEST(NotesOnScreen, ANoteLessThanHalfOnEveryScreenComesWhollyOntoTheNearest) {
    const struct {
        const char* what;
        RECT window;
        std::vector<QRect> areas;
        RECT expected;
    } table[] = {
        {"far up and left", {-5000, -5000, -4760, -4790}, {kLeft}, {0, 0, 240, 210}},
        {"far down and right", {40000, 40000, 40240, 40210}, {kLeft}, {784, 558, 1024, 768}},
        {"60 % on the screen stays", {-96, 100, 144, 310}, {kLeft}, {-96, 100, 144, 310}},
        {"half on the screen stays", {904, 0, 1144, 210}, {kLeft}, {904, 0, 1144, 210}},
        {"40 % on it moves no further than it must",
         {-144, 100, 96, 310},
         {kLeft},
         {0, 100, 240, 310}},
        {"on a second screen stays",
         {1500, 300, 1740, 510},
         {kLeft, kRight},
         {1500, 300, 1740, 510}},
        {"half on each of two screens stays",
         {904, 200, 1144, 410},
         {kLeft, kRight},
         {904, 200, 1144, 410}},
        {"the nearest screen takes it",
         {3000, 200, 3240, 410},
         {kLeft, kRight},
         {1584, 200, 1824, 410}},
        {"the second screen gone", {1500, 300, 1740, 510}, {kLeft}, {784, 300, 1024, 510}},
        {"larger than the screen shrinks to it",
         {-10, -10, 2000, 1000},
         {kLeft},
         {0, 0, 1024, 768}},
        {"a panel's strip is no screen",
         {0, 0, 240, 210},
         {QRect(0, 30, 1024, 738)},
         {0, 0, 240, 210}},
        {"far in 32 bits",
         {INT_MAX - 240, INT_MAX - 210, INT_MAX, INT_MAX},
         {kLeft},
         {784, 558, 1024, 768}},
        {"no size", {5000, 5000, 5000, 5000}, {kLeft}, {1024, 768, 1024, 768}},
        {"no size at the far end",
         {INT_MAX, INT_MAX, INT_MAX, INT_MAX},
         {kLeft},
         {1024, 768, 1024, 768}},
        {"no screens at all", {-5000, -5000, -4760, -4790}, {}, {-5000, -5000, -4760, -4790}},
    };
    for (const auto& row : table)
        EXPECT_EQ(BringOntoScreens(row.window, row.areas), row.expected) << row.what;
}

TEST(NotesOnScreen, AFoldedNoteComesBackByItsTabAndKeepsItsSize) {
    EXPECT_EQ(PlaceStoredNote({-5000, 300, -4760, 510}, true, {kLeft}), (RECT{0, 300, 240, 510}));
    EXPECT_EQ(PlaceStoredNote({1010, 300, 1250, 510}, true, {kLeft}), (RECT{984, 300, 1224, 510}));
    // The tab is on the screen although most of the unfolded note is not: it stays.
    EXPECT_EQ(PlaceStoredNote({920, 300, 1160, 510}, true, {kLeft}), (RECT{920, 300, 1160, 510}));
    EXPECT_EQ(PlaceStoredNote({920, 300, 1160, 510}, false, {kLeft}), (RECT{784, 300, 1024, 510}));
}

// A 1024 x 768 screen with a panel of 30 rows at the top and one of 40 at the bottom, and
// a second screen below it whose panel of 28 rows is at its top.
const ScreenSpace kPanels(kLeft, QRect(0, 30, 1024, 698));
const ScreenSpace kBelow(QRect(0, 768, 1024, 768), QRect(0, 796, 1024, 740));

TEST(NotesOnScreen, ATitleStripUnderAPanelComesOutJustFarEnough) {
    const struct {
        const char* what;
        RECT window;
        int strip;
        std::vector<ScreenSpace> screens;
        RECT expected;
    } table[] = {
        {"wholly under the top panel", {100, 0, 340, 210}, 18, {kPanels}, {100, 30, 340, 240}},
        {"partly under it", {100, 20, 340, 230}, 18, {kPanels}, {100, 30, 340, 240}},
        {"free just below it", {100, 30, 340, 240}, 18, {kPanels}, {100, 30, 340, 240}},
        {"free in the middle", {100, 300, 340, 510}, 18, {kPanels}, {100, 300, 340, 510}},
        {"a tab under the bottom panel", {500, 740, 540, 754}, 14, {kPanels}, {500, 714, 540, 728}},
        {"a strip under the bottom panel",
         {500, 720, 740, 930},
         18,
         {kPanels},
         {500, 710, 740, 920}},
        {"above a screen without panels", {100, -10, 340, 200}, 18, {kLeft}, {100, -10, 340, 200}},
        {"across two screens' edge",
         {100, 760, 340, 970},
         18,
         {kLeft, kBelow},
         {100, 796, 340, 1006}},
        {"beside the panels' columns", {-300, 0, -60, 210}, 18, {kPanels}, {-300, 0, -60, 210}},
        {"no room for a strip",
         {100, 0, 340, 210},
         18,
         {ScreenSpace(kLeft, QRect(0, 0, 1024, 10))},
         {100, 0, 340, 210}},
        {"no screens", {100, 0, 340, 210}, 18, {}, {100, 0, 340, 210}},
    };
    for (const auto& row : table)
        EXPECT_EQ(FreeTitleStrip(row.window, row.strip, row.screens), row.expected) << row.what;
}

TEST(NotesOnScreen, AStoredNoteComesOutFromUnderAPanelAndNoSmallerThanANoteCanBe) {
    // Under the top panel: down by its strip, folded by its tab.
    EXPECT_EQ(PlaceStoredNote({100, 0, 340, 210}, false, {kPanels}), (RECT{100, 30, 340, 240}));
    EXPECT_EQ(PlaceStoredNote({100, 10, 340, 220}, true, {kPanels}), (RECT{100, 30, 340, 240}));
    // Off every screen and under a panel once brought back.
    EXPECT_EQ(PlaceStoredNote({100, -5000, 340, -4790}, false, {kPanels}),
              (RECT{100, 30, 340, 240}));
    // One pixel high, then as high as a note must be, under the bottom panel.
    EXPECT_EQ(PlaceStoredNote({100, 300, 340, 301}, false, {kPanels}), (RECT{100, 300, 340, 360}));
    EXPECT_EQ(PlaceStoredNote({100, 100, 101, 101}, true, {kLeft}), (RECT{100, 100, 228, 160}));
    EXPECT_EQ(PlaceStoredNote({100, 720, 340, 721}, false, {kPanels}), (RECT{100, 668, 340, 728}));
    // At the far end of 32 bits it still grows, and comes onto the screen.
    EXPECT_EQ(PlaceStoredNote({INT_MAX - 100, INT_MAX - 30, INT_MAX, INT_MAX}, false, {kLeft}),
              (RECT{896, 708, 1024, 768}));
}

using ScreensChange = frametest::FrameFixture<>;

TEST_F(ScreensChange, NotesOffEveryScreenComeBackOnceAndThatPlaceIsSaved) {
    CNote* away = frame->allNotes.first();
    CNote* folded = frame->CreateNote(nullptr, -1);
    CNote* partly = frame->CreateNote(nullptr, -1);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    away->setGeometry(screen.right() + 500, 40, 240, 210);
    folded->Fold();
    folded->move(-3000, -3000);
    partly->setGeometry(screen.right() - 143, 300, 240, 210);  // 60 % on the screen
    frame->stateFile.autosave->Saved();
    // A screen changes its size (panels come or go, a monitor is unplugged).
    emit QGuiApplication::primaryScreen()->availableGeometryChanged(screen);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen.contains(away->geometry()); }));
    EXPECT_EQ(away->geometry(), QRect(screen.right() + 1 - 240, 40, 240, 210));
    EXPECT_EQ(folded->geometry().topLeft(), screen.topLeft());
    EXPECT_EQ(folded->noteRect.Width(), 240);  // unfolds to its own size
    EXPECT_EQ(partly->geometry(), QRect(screen.right() - 143, 300, 240, 210));
    EXPECT_TRUE(frame->stateFile.autosave->Pending());
}

}  // namespace
