// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QImage>

#include "NoteTestSupport.h"
#include "platform/ModalLoop.h"
#include "platform/SystemInfo.h"
#include "res/CommandIds.h"
#include "settings/NoteDialog.h"

namespace {

using notetest::NoteTest;

const QRgb kWhite = qRgb(255, 255, 255);
const QRgb kBlack = qRgb(0, 0, 0);
const QRgb kLight = qRgb(192, 192, 192);

class NoteInteraction : public NoteTest {
protected:
    int R() const { return note->width(); }
    int H() const { return note->height(); }
    QPoint DiscardButton() const { return QPoint(R() - 12, 8); }
    QImage Shot() const { return note->grab().toImage().convertToFormat(QImage::Format_RGB32); }
    bool Alive(CNote* n) const { return frame->allNotes.contains(n); }
    // Edges of the discard button's frame: top, left, bottom, right.
    std::array<QRgb, 4> DiscardFrame() const {
        const QImage img = Shot();
        const int l = R() - 19, t = 2, r = R() - 5, b = 15;
        return {img.pixel(l + 5, t), img.pixel(l, t + 5), img.pixel(l + 5, b), img.pixel(r, t + 5)};
    }
};

TEST_F(NoteInteraction, DoublePressesFoldAndUnfoldInPlace) {
    Click(note, QPoint(100, 8));
    EXPECT_FALSE(note->IsFolded());
    Click(note, QPoint(120, 10));
    ASSERT_TRUE(note->IsFolded());
    EXPECT_EQ(note->geometry(), QRect(100, 100, 40, 14));
    EXPECT_EQ(note->noteRect, (RECT{100, 100, 340, 310}));
    // A third press right after is a first press again.
    Click(note, QPoint(10, 5));
    EXPECT_TRUE(note->IsFolded());
    Click(note, QPoint(20, 5));
    EXPECT_FALSE(note->IsFolded());
    EXPECT_EQ(note->geometry(), QRect(100, 100, 240, 210));
}

TEST_F(NoteInteraction, OneRememberedTimeForAllNotes) {
    CNote* other = frame->CreateNote(nullptr, -1);
    Click(note, QPoint(100, 8));
    Click(other, QPoint(100, 8));
    EXPECT_TRUE(other->IsFolded());
    EXPECT_FALSE(note->IsFolded());
    // Presses further apart than 600 ms are two single presses.
    Click(note, QPoint(100, 8));
    CNote::lastTitlePress = GetTickCount() - CNote::kDoublePressMs - 1;
    Click(note, QPoint(100, 8));
    EXPECT_FALSE(note->IsFolded());
    // Presses lower down take no part.
    CNote::lastTitlePress = 0;
    Click(note, QPoint(100, 8));
    Click(note, QPoint(3, 100));
    Click(note, QPoint(100, 8));
    EXPECT_TRUE(note->IsFolded());
}

TEST_F(NoteInteraction, SecondPressOnTheMenuIconFoldsInsteadOfOpeningTheMenu) {
    CNote::lastTitlePress = GetTickCount();
    Click(note, QPoint(10, 8));
    EXPECT_TRUE(note->IsFolded());
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

TEST_F(NoteInteraction, HoverHighlightsTheButtonUnderThePointer) {
    EXPECT_EQ(DiscardFrame(), (std::array<QRgb, 4>{kLight, kLight, kLight, kLight}));
    Hover(note, DiscardButton());
    EXPECT_EQ(note->hotButton, CNote::ButtonDiscard);
    EXPECT_EQ(note->hotRect, (RECT{R() - 19, 2, R() - 5, 15}));
    EXPECT_EQ(DiscardFrame(), (std::array<QRgb, 4>{kWhite, kWhite, kBlack, kBlack}));
    // Down out of the strip and back.
    Hover(note, QPoint(R() - 12, 30));
    EXPECT_EQ(note->hotButton, CNote::ButtonNone);
    EXPECT_EQ(DiscardFrame(), (std::array<QRgb, 4>{kLight, kLight, kLight, kLight}));
    Hover(note, QPoint(R() - 12, 14));  // the last row of the button
    EXPECT_EQ(note->hotButton, CNote::ButtonDiscard);
    // The other two buttons.
    Hover(note, QPoint(R() - 30, 8));
    EXPECT_EQ(note->hotButton, CNote::ButtonNewNote);
    EXPECT_EQ(DiscardFrame()[0], kLight);
    Hover(note, QPoint(R() - 50, 8));
    EXPECT_EQ(note->hotButton, CNote::ButtonAlarm);
    Hover(note, QPoint(R() - 20, 8));  // between two buttons
    EXPECT_EQ(note->hotButton, CNote::ButtonNone);
}

TEST_F(NoteInteraction, AButtonActsOnlyWhenReleasedOverIt) {
    note->Edit()->setPlainText("글");
    modal.QueueAnswer(IDNO);
    Hover(note, DiscardButton());
    Press(note, DiscardButton());
    EXPECT_EQ(DiscardFrame(), (std::array<QRgb, 4>{kBlack, kBlack, kWhite, kWhite}));
    Drag(note, QPoint(R() - 12, 40));
    EXPECT_EQ(note->hotButton, CNote::ButtonNone);
    EXPECT_EQ(DiscardFrame()[0], kLight);
    Release(note, QPoint(R() - 12, 40));
    EXPECT_TRUE(modal.messages().isEmpty());
    EXPECT_TRUE(Alive(note));

    // Back over it before the release: pressed again, and it acts.
    Hover(note, DiscardButton());
    Press(note, DiscardButton());
    Drag(note, QPoint(R() + 30, 8));  // over somewhere else entirely
    EXPECT_EQ(note->hotButton, CNote::ButtonNone);
    Drag(note, DiscardButton());
    EXPECT_EQ(note->hotButton, CNote::ButtonDiscard);
    EXPECT_EQ(DiscardFrame()[0], kBlack);
    Release(note, DiscardButton());
    ASSERT_EQ(modal.messages().size(), 1);
    EXPECT_EQ(modal.messages()[0].text,
              QString::fromUtf8("쪽지에 내용이 있습니다. 쪽지를 정말 버릴까요?"));
    EXPECT_TRUE(Alive(note));  // No keeps it

    // The new-note button posts 2002 to the note, which makes a note.
    Hover(note, QPoint(R() - 30, 8));
    Press(note, QPoint(R() - 30, 8));
    Release(note, QPoint(R() - 30, 8));
    Settle();
    EXPECT_EQ(frame->allNotes.size(), 2);
}

TEST_F(NoteInteraction, DiscardAsksByTheTableAndHoldsEverythingWhileAsking) {
    CNote* other = frame->CreateNote(nullptr, -1);
    // Empty and without alarm: gone without a question, with the discard sound.
    sounds.played.clear();
    EXPECT_TRUE(other->Discard());
    EXPECT_TRUE(modal.messages().isEmpty());
    EXPECT_FALSE(Alive(other));
    EXPECT_EQ(sounds.played.size(), 1);
    Settle();

    note->Edit()->setPlainText("x");
    const int depth = g_modalDepth;
    int seenOpen = -1, seenDepth = 0;
    bool seenBlocked = false;
    modal.whileAsked = [&] {
        seenOpen = frame->noteDialogOpen;
        seenDepth = g_modalDepth;
        seenBlocked = IsInputBlocked(note);
        // While the question is up the close command does nothing.
        QCloseEvent close;
        QApplication::sendEvent(note, &close);
        QCoreApplication::sendPostedEvents();
    };
    modal.QueueAnswer(IDNO);
    EXPECT_FALSE(note->Discard());
    EXPECT_EQ(seenOpen, 1);
    EXPECT_EQ(seenDepth, depth - 1);
    EXPECT_TRUE(seenBlocked);
    EXPECT_EQ(modal.messages().size(), 1);  // the close command asked nothing more
    EXPECT_EQ(frame->noteDialogOpen, 0);
    EXPECT_EQ(g_modalDepth, depth);
    EXPECT_FALSE(IsInputBlocked(note));
    EXPECT_TRUE(Alive(note));

    // A set alarm asks 57380 for a note with text.
    modal.whileAsked = nullptr;
    modal.Clear();
    note->alarmState = AlarmSet;
    modal.QueueAnswer(IDNO);
    EXPECT_FALSE(note->Discard());
    ASSERT_EQ(modal.messages().size(), 1);
    EXPECT_TRUE(modal.messages()[0].text.startsWith(QString::fromUtf8("쪽지내용이 있거나")));
    EXPECT_EQ(modal.messages()[0].type, MB_YESNO | MB_ICONQUESTION);
    EXPECT_EQ(note->alarmState, AlarmSet);
    note->alarmState = AlarmNone;
}

TEST_F(NoteInteraction, TheCloseCommandDiscardsExceptWhileADialogIsOpen) {
    note->Edit()->setPlainText("x");
    frame->noteDialogOpen = 1;
    QCloseEvent close;
    QApplication::sendEvent(note, &close);
    Settle();
    EXPECT_TRUE(modal.messages().isEmpty());
    EXPECT_TRUE(Alive(note));

    frame->noteDialogOpen = 0;
    modal.QueueAnswer(IDYES);
    QCloseEvent again;
    QApplication::sendEvent(note, &again);
    Settle();
    EXPECT_EQ(modal.messages().size(), 1);
    EXPECT_FALSE(Alive(note));
    note = nullptr;
}

TEST_F(NoteInteraction, DraggingTheTitleOrTheTabMovesTheNoteAndNoteRectFollows) {
    note->show();
    Press(note, QPoint(100, 8));
    Drag(note, QPoint(150, 38));
    Release(note, QPoint(150, 38));
    EXPECT_EQ(note->geometry(), QRect(150, 130, 240, 210));
    EXPECT_EQ(note->noteRect, (RECT{150, 130, 390, 340}));

    note->Fold();
    CNote::lastTitlePress = 0;
    Press(note, QPoint(10, 5));
    Drag(note, QPoint(-40, 25));
    Release(note, QPoint(-40, 25));
    EXPECT_EQ(note->geometry(), QRect(100, 150, 40, 14));
    EXPECT_EQ(note->noteRect, (RECT{100, 150, 340, 360}));  // the unfolded size is kept
    note->Unfold();
    EXPECT_EQ(note->geometry(), QRect(100, 150, 240, 210));
}

TEST_F(NoteInteraction, TheLowerCornersResizeDownTo128By60) {
    note->show();
    Hover(note, QPoint(R() - 2, H() - 2));
    EXPECT_EQ(note->cursor().shape(), Qt::SizeFDiagCursor);
    Press(note, QPoint(R() - 2, H() - 2));
    Drag(note, QPoint(R() - 52, H() - 32));
    EXPECT_EQ(note->geometry(), QRect(100, 100, 190, 180));
    EXPECT_EQ(note->Edit()->geometry(), QRect(5, 20, 180, 155));
    Drag(note, QPoint(-500, -500));
    Release(note, QPoint(-500, -500));
    EXPECT_EQ(note->geometry(), QRect(100, 100, 128, 60));
    EXPECT_EQ(note->noteRect, (RECT{100, 100, 228, 160}));

    // The lower-left corner keeps the right edge where it is.
    note->setGeometry(100, 100, 240, 210);
    Hover(note, QPoint(2, H() - 2));
    EXPECT_EQ(note->cursor().shape(), Qt::SizeBDiagCursor);
    Press(note, QPoint(2, H() - 2));
    Drag(note, QPoint(500, H() + 20));
    Release(note, QPoint(500, H() + 20));
    EXPECT_EQ(note->geometry(), QRect(212, 100, 128, 232));
    Hover(note, QPoint(60, 40));
    EXPECT_EQ(note->cursor().shape(), Qt::ArrowCursor);
}

}  // namespace
