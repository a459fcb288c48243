// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QTest>

#include "app/MainFrame.h"
#include "common/FrameFixture.h"
#include "note/Note.h"
#include "note/NoteEdit.h"
#include "platform/Sound.h"
#include "platform/SystemInfo.h"
#include "res/CommandIds.h"

namespace {

class Registry : public frametest::FrameFixture<> {
protected:
    void SetUp() override {
        // Every test starts as a first start: no files of an earlier test.
        for (const char* name : {"duduzoz.dsk", "duduzoz.env", "duduzoz.uip"})
            QFile::remove(DefaultUserFolder() + name);
        CMainFrame::nextColor = 0;
        FrameFixture::SetUp();
    }
    RECT Cell(int column, int row) const {
        const QRect area = frame->PlacementArea();
        const int w = frame->settings.noteWidth, h = frame->settings.noteHeight;
        const int x = area.right() + 1 - w * (column + 1);
        const int y = area.top() + h * row;
        return RECT{x, y, x + w, y + h};
    }
};

TEST_F(Registry, FirstStartShowsOneNoteInTheTopRightCell) {
    ASSERT_EQ(frame->allNotes.size(), 1);
    CNote* note = frame->allNotes.first();
    EXPECT_EQ(note->WindowRect(), Cell(0, 0));
    EXPECT_EQ(note->noteRect, Cell(0, 0));
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(sounds.Count("zoop.wav"), 1);
    // The edit control lies at (5, 20), R - 10 by H - 25.
    EXPECT_EQ(note->Edit()->geometry(), QRect(5, 20, 230, 185));
}

TEST_F(Registry, ColoursRotateAndAColourMenuPickAdvancesTheRotation) {
    frame->CreateNote(nullptr, -1);
    frame->CreateNote(nullptr, -1);
    frame->CreateNote(nullptr, -1);
    frame->CreateNote(nullptr, -1);
    QList<int> colours;
    for (CNote* n : frame->allNotes) colours.append(n->colorIndex);
    EXPECT_EQ(colours, (QList<int>{0, 1, 2, 3, 0}));
    // A pick of colour 3 in the colour menu makes a note in 3 and skips colour 1.
    ASSERT_TRUE(frame->OnCommand(ID_COLOR_3));
    frame->CreateNote(nullptr, -1);
    EXPECT_EQ(frame->allNotes[5]->colorIndex, 3);
    EXPECT_EQ(frame->allNotes[6]->colorIndex, 2);
    // Fixed colours.
    frame->settings.rotateColors = 0;
    frame->settings.fixedColor = 3;
    EXPECT_EQ(frame->CreateNote(nullptr, -1)->colorIndex, 3);
}

TEST_F(Registry, FoldedNoteLeavesItsCellFreeAndKeepsItsSize) {
    CNote* first = frame->allNotes.first();
    first->Fold();
    EXPECT_EQ(first->WindowRect(), (RECT{Cell(0, 0).left, 0, Cell(0, 0).left + 40, 14}));
    EXPECT_EQ(first->noteRect, Cell(0, 0));
    CNote* second = frame->CreateNote(nullptr, -1);
    EXPECT_EQ(second->WindowRect(), Cell(0, 0));
    first->Unfold();
    EXPECT_EQ(first->WindowRect(), Cell(0, 0));
    EXPECT_EQ(frame->FindFreeSlot(), Cell(0, 1));
}

TEST_F(Registry, HiddenNotesStayHiddenWhenANoteIsCreatedAndFoldAllShowsThem) {
    frame->CreateNote(nullptr, -1);
    frame->HideAllNotes();
    EXPECT_EQ(frame->settings.notesShown, 0);
    CNote* added = frame->CreateNote(nullptr, -1);
    EXPECT_TRUE(added->isVisible());
    EXPECT_FALSE(frame->allNotes[0]->isVisible());
    frame->ToggleNotes();  // shows all
    for (CNote* n : frame->allNotes) EXPECT_TRUE(n->isVisible());
    frame->ToggleNotes();  // hides all
    for (CNote* n : frame->allNotes) EXPECT_FALSE(n->isVisible());
    frame->FoldAllNotes();
    EXPECT_EQ(frame->settings.notesShown, 1);
    for (CNote* n : frame->allNotes) {
        EXPECT_TRUE(n->isVisible());
        EXPECT_TRUE(n->IsFolded());
    }
    frame->UnfoldAllNotes();
    for (CNote* n : frame->allNotes) EXPECT_FALSE(n->IsFolded());
}

TEST_F(Registry, ToggleAndRaiseCreateANoteWhenThereIsNone) {
    frame->DestroyAllNotes(true);
    ASSERT_TRUE(frame->allNotes.isEmpty());
    frame->ToggleNotes();
    EXPECT_EQ(frame->allNotes.size(), 1);
    frame->DestroyAllNotes(true);
    frame->RaiseNotes();
    EXPECT_EQ(frame->allNotes.size(), 1);
}

TEST_F(Registry, DiscardingAllPlaysOneSoundPerNoteAndShutdownNone) {
    frame->CreateNote(nullptr, -1);
    frame->CreateNote(nullptr, -1);
    frame->DestroyAllNotes(false);
    EXPECT_EQ(sounds.Count("whiz.wav"), 3);
    EXPECT_TRUE(frame->allNotes.isEmpty());
    EXPECT_EQ(frame->settings.discardSound, "whiz.wav");
    frame->CreateNote(nullptr, -1);
    frame->DestroyAllNotes(true);
    EXPECT_EQ(sounds.Count("whiz.wav"), 3);
}

TEST_F(Registry, SoundsOffPlaysNothing) {
    frame->settings.soundsOn = 0;
    sounds.played.clear();
    frame->CreateNote(nullptr, -1);
    frame->DestroyAllNotes(false);
    EXPECT_TRUE(sounds.played.isEmpty());
}

TEST_F(Registry, DisabledNotesKeepTheirLookAndFocus) {
    CNote* note = frame->allNotes.first();
    frame->EnableNotes(false);
    EXPECT_TRUE(note->isEnabled());
    EXPECT_TRUE(note->Edit()->isEnabled());
    QTest::keyClicks(note->Edit(), "abc");
    EXPECT_TRUE(note->Edit()->toPlainText().isEmpty());
    frame->EnableNotes(true);
    QTest::keyClicks(note->Edit(), "abc");
    EXPECT_EQ(note->Edit()->toPlainText(), "abc");
}

TEST_F(Registry, NoteSmallerThanTheResizeFloorKeepsItsSize) {
    // 100 x 100 is a valid default size; the 128 x 60 floor is for the user's resizing.
    const RECT place{10, 10, 110, 110};
    CNote* note = frame->CreateNote(&place, -1);
    EXPECT_EQ(note->WindowRect(), place);
    EXPECT_EQ(note->noteRect, place);
    note->Fold();
    note->Unfold();
    EXPECT_EQ(note->WindowRect(), place);
}

TEST_F(Registry, OnlyMainFrameCommandsAreTakenFromOutside) {
    EXPECT_TRUE(frame->HandlesCommand(ID_NEW_NOTE));
    EXPECT_TRUE(frame->HandlesCommand(ID_COLOR_2));
    EXPECT_TRUE(frame->HandlesCommand(ID_SHOW_TRAY_MENU));
    EXPECT_FALSE(frame->HandlesCommand(ID_APP_ABOUT));  // the application object's
    EXPECT_FALSE(frame->HandlesCommand(12345));
}

}  // namespace
