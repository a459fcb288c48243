// SPDX-License-Identifier: GPL-3.0-or-later
// Notes handled the way a person handles them, on a desktop with a window manager:
// folding, moving, resizing, discarding, the note menu and the colour menu.

#include <gtest/gtest.h>

#include <QTest>

#include "ProgramWindows.h"

namespace {

using e2e::DesktopSession;
using e2e::Program;
using e2e::WindowInfo;

class NoteInteraction : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(session.Start());
        program = &session.StartProgram();
        ASSERT_TRUE(session.WaitForCommandSocket(20000)) << program->Stderr().constData();
        ASSERT_TRUE(session.WaitUntil([&] { return Notes().size() == 1; })) << Describe();
        ASSERT_EQ(Note(), QRect(784, 0, 240, 210));
    }
    std::string Describe() const {
        std::string out;
        for (const WindowInfo& w : session.Windows(true))
            out += QString("[%1 %2,%3 %4x%5 '%6' or=%7 mapped=%8 pid=%9] ")
                       .arg(w.id)
                       .arg(w.geometry.x())
                       .arg(w.geometry.y())
                       .arg(w.geometry.width())
                       .arg(w.geometry.height())
                       .arg(w.title)
                       .arg(w.overrideRedirect)
                       .arg(w.mapped)
                       .arg(w.pid)
                       .toStdString();
        return out;
    }
    // The program's managed windows other than the tray stand-in (26 x 26) and message
    // boxes are its notes (a folded one is 40 x 14); pop-up menus are override-redirect.
    std::vector<WindowInfo> Notes() const {
        std::vector<WindowInfo> notes;
        for (const WindowInfo& w : session.WindowsOf(*program))
            if (!w.overrideRedirect && w.geometry.width() >= 40 && w.geometry.height() != 26 &&
                w.title != QString::fromUtf8("솔마루 쪽지"))
                notes.push_back(w);
        return notes;
    }
    std::vector<WindowInfo> Popups() const {
        std::vector<WindowInfo> popups;
        for (const WindowInfo& w : session.Windows())
            if (w.overrideRedirect && w.geometry.width() > 20) popups.push_back(w);
        return popups;
    }
    std::vector<WindowInfo> Questions() const {
        return e2e::TitledWindows(session, *program, QString::fromUtf8("솔마루 쪽지"));
    }
    QRect Note() const {
        const auto notes = Notes();
        return notes.size() == 1 ? notes.front().geometry : QRect();
    }
    bool NoteBecomes(const QRect& r) {
        return session.WaitUntil([&] { return Note() == r; }, 5000);
    }
    // Presses at from, moves there in steps and releases at to.
    void DragFromTo(QPoint from, QPoint to) {
        ASSERT_TRUE(session.MoveMouse(from.x(), from.y()));
        ASSERT_TRUE(session.MouseDown());
        QTest::qWait(150);
        ASSERT_TRUE(session.MoveMouse(from.x() + 1, from.y()));
        QTest::qWait(100);
        for (int i = 1; i <= 8; ++i) {
            const QPoint p = from + (to - from) * i / 8;
            ASSERT_TRUE(session.MoveMouse(p.x(), p.y()));
            QTest::qWait(40);
        }
        QTest::qWait(150);
        ASSERT_TRUE(session.MouseUp());
    }
    void Pause() { QTest::qWait(700); }  // apart from any earlier press: no double press

    DesktopSession session;
    Program* program = nullptr;
};

TEST_F(NoteInteraction, FoldMoveAndResize) {
    // A double press on the title strip folds the note to its tab, in place.
    ASSERT_TRUE(session.DoubleClick(850, 8));
    ASSERT_TRUE(NoteBecomes(QRect(784, 0, 40, 14))) << Note().x() << "," << Note().width();
    Pause();
    ASSERT_TRUE(session.DoubleClick(800, 6));
    ASSERT_TRUE(NoteBecomes(QRect(784, 0, 240, 210)));
    Pause();

    // Dragging the title strip moves it. The window manager takes over at the first
    // motion (here one pixel to the right), so the note follows from there.
    DragFromTo({850, 8}, {700, 100});
    ASSERT_TRUE(NoteBecomes(QRect(633, 92, 240, 210))) << Note().x() << "," << Note().y();
    Pause();
    // Dragging the lower-right corner stops at 128 x 60.
    DragFromTo({633 + 237, 92 + 207}, {300, 50});
    ASSERT_TRUE(NoteBecomes(QRect(633, 92, 128, 60))) << Note().width() << "x" << Note().height();
    Pause();
    // noteRect followed both: the tab folds at the new place, moves, and unfolds there
    // to the new size.
    ASSERT_TRUE(session.DoubleClick(633 + 40, 92 + 6));
    ASSERT_TRUE(NoteBecomes(QRect(633, 92, 40, 14)));
    Pause();
    DragFromTo({633 + 20, 92 + 6}, {452, 298});
    ASSERT_TRUE(NoteBecomes(QRect(431, 292, 40, 14))) << Note().x() << "," << Note().y();
    Pause();
    ASSERT_TRUE(session.DoubleClick(431 + 20, 292 + 6));
    ASSERT_TRUE(NoteBecomes(QRect(431, 292, 128, 60)));
    Pause();
    // The lower-left corner: the right edge stays.
    DragFromTo({431 + 2, 292 + 57}, {431 + 2 - 135, 292 + 157});
    ASSERT_TRUE(NoteBecomes(QRect(296, 292, 263, 160)))
        << Note().x() << "," << Note().y() << " " << Note().width() << "x" << Note().height();
}

TEST_F(NoteInteraction, TheDiscardButtonAsksOnlyWhenThereIsText) {
    const QPoint discard(784 + 240 - 12, 8);
    ASSERT_TRUE(session.MoveMouse(discard.x() - 30, discard.y()));
    ASSERT_TRUE(session.Click(discard.x(), discard.y()));
    ASSERT_TRUE(session.WaitUntil([&] { return Notes().empty(); }, 5000));
    EXPECT_TRUE(Questions().empty());

    ASSERT_TRUE(session.SendCommand(32866));
    ASSERT_TRUE(session.WaitUntil([&] { return Note() == QRect(784, 0, 240, 210); }));
    ASSERT_TRUE(session.Click(900, 100));
    ASSERT_TRUE(session.TypeText(QString::fromUtf8("장보기")));
    QTest::qWait(300);
    ASSERT_TRUE(session.MoveMouse(discard.x() - 30, discard.y()));
    ASSERT_TRUE(session.Click(discard.x(), discard.y()));
    // A loaded machine may take a while to deliver the typed text and the click.
    ASSERT_TRUE(session.WaitUntil([&] { return Questions().size() == 1; }, 15000));
    // No: Tab from 예 to 아니요, then press it.
    QTest::qWait(300);
    ASSERT_TRUE(session.KeyPress("Tab"));
    ASSERT_TRUE(session.KeyPress("space"));
    ASSERT_TRUE(session.WaitUntil([&] { return Questions().empty(); }, 5000));
    EXPECT_EQ(Note(), QRect(784, 0, 240, 210));
}

TEST_F(NoteInteraction, TheNoteMenuRecoloursTheNote) {
    const QPoint icon(784 + 9, 9);
    const QRgb plainIcon = session.PixelAt(icon.x(), icon.y());
    ASSERT_TRUE(session.Click(792, 8));
    ASSERT_TRUE(session.WaitUntil([&] { return Popups().size() == 1; }, 5000));
    const QRect menu = Popups().front().geometry;
    EXPECT_EQ(menu.topLeft(), QPoint(784, 18));
    // The menu icon is inverted while the menu is open.
    EXPECT_EQ(session.PixelAt(icon.x(), icon.y()),
              qRgb(255 - qRed(plainIcon), 255 - qGreen(plainIcon), 255 - qBlue(plainIcon)));
    // The fifth item that can be chosen is the seventh entry: it opens the colours.
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(session.KeyPress("Down"));
    ASSERT_TRUE(session.KeyPress("Right"));
    ASSERT_TRUE(session.WaitUntil([&] { return Popups().size() == 2; }, 5000));
    ASSERT_TRUE(session.KeyPress("Down"));
    ASSERT_TRUE(session.KeyPress("Down"));
    ASSERT_TRUE(session.KeyPress("Return"));
    ASSERT_TRUE(session.WaitUntil([&] { return Popups().empty(); }, 5000));
    ASSERT_TRUE(session.WaitUntil(
        [&] { return session.PixelAt(784 + 3, 100) == qRgb(0xA4, 0xA7, 0xB2); }, 5000))
        << std::hex << session.PixelAt(784 + 3, 100);
    EXPECT_EQ(session.PixelAt(784 + 120, 100), qRgb(0xA4, 0xA7, 0xB2));
    EXPECT_EQ(session.PixelAt(icon.x(), icon.y()), plainIcon);  // the icon as it was
}

TEST_F(NoteInteraction, TheColourMenuFramesTheSwatchUnderThePointer) {
    ASSERT_TRUE(session.MoveMouse(300, 300));
    ASSERT_TRUE(session.SendCommand(57672));
    ASSERT_TRUE(session.WaitUntil([&] { return Popups().size() == 1; }, 5000));
    const QRect menu = Popups().front().geometry;
    ASSERT_GE(menu.width(), 30);
    ASSERT_GE(menu.height(), 48);
    ASSERT_TRUE(session.MoveMouse(menu.center().x(), menu.top() + 6));
    int framed = 0, plain = 0;
    ASSERT_TRUE(session.WaitUntil(
        [&] {
            const QImage shot = session.Screenshot().copy(menu);
            framed = plain = 0;
            for (int y = 0; y < shot.height(); ++y)
                for (int x = 0; x < shot.width(); ++x) {
                    framed += shot.pixel(x, y) == qRgb(33, 33, 33);
                    plain += shot.pixel(x, y) == qRgb(222, 222, 222);
                }
            // The frame of entry 0 (30 x 12 less its corners counted once) and its inside.
            return framed == 2 * 30 + 2 * 10 && plain == 28 * 10;
        },
        5000))
        << framed << " framed, " << plain << " plain";
    ASSERT_TRUE(session.KeyPress("Escape"));
}

}  // namespace
