// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <memory>

#include "platform/ModalLoop.h"

namespace {

// A top-level window with one button that counts its clicks.
struct ClickWindow {
    QWidget window;
    QPushButton* button = new QPushButton(QStringLiteral("go"), &window);
    int clicks = 0;
    ClickWindow(int x) {
        window.setGeometry(x, 10, 120, 60);
        button->setGeometry(10, 10, 80, 30);
        QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
        window.show();
    }
    // Through the window system, as a user's click arrives.
    void Click() {
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {},
                          button->mapTo(&window, button->rect().center()));
    }
};

TEST(ModalLoop, OnlyTheOwnerStopsTakingInputWhileTimersGoOn) {
    ClickWindow owner(10), other(300);
    QDialog dialog(&owner.window);
    int ticks = 0;
    bool ownerBlocked = false, ownerEnabled = false;
    int otherClicks = -1, ownerClicks = -1;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (++ticks == 1) {
            other.Click();
            owner.Click();
            otherClicks = other.clicks;
            ownerClicks = owner.clicks;
            ownerBlocked = IsInputBlocked(&owner.window);
            ownerEnabled = owner.window.isEnabled() && owner.button->isEnabled();
        }
        if (ticks == 3) dialog.done(5);
    });
    timer.start(1);
    EXPECT_EQ(RunModal(&dialog, owner.button), 5);
    timer.stop();
    EXPECT_EQ(otherClicks, 1);
    EXPECT_EQ(ownerClicks, 0);
    EXPECT_TRUE(ownerBlocked);
    EXPECT_TRUE(ownerEnabled);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(ModalLoopDepth(), 0);
    EXPECT_FALSE(IsInputBlocked(&owner.window));
    owner.Click();
    EXPECT_EQ(owner.clicks, 1);
}

TEST(ModalLoop, EndAllModalLoopsUnwindsNestedRunsInnermostFirst) {
    QDialog outer, inner, later;
    std::vector<std::pair<char, int>> ended;
    int depthInside = 0;
    QTimer::singleShot(0, &outer, [&] {
        QTimer::singleShot(0, &inner, [&] {
            depthInside = ModalLoopDepth();
            EndAllModalLoops();
        });
        ended.emplace_back('i', RunModal(&inner, &outer));
    });
    ended.emplace_back('o', RunModal(&outer, nullptr));
    const std::vector<std::pair<char, int>> expected{{'i', 2}, {'o', 2}};
    EXPECT_EQ(ended, expected);
    EXPECT_EQ(depthInside, 2);
    EXPECT_FALSE(outer.isVisible());
    EXPECT_FALSE(inner.isVisible());
    EXPECT_TRUE(ModalLoopsEnding());
    // Later runs end at once without showing anything.
    EXPECT_EQ(RunModal(&later, nullptr), 2);
    EXPECT_FALSE(later.isVisible());
    ResumeModalLoops();
    EXPECT_FALSE(ModalLoopsEnding());
}

TEST(ModalLoop, BlockedWindowSwallowsClicksButStaysEnabledAndNests) {
    ClickWindow w(10);
    BlockInput(&w.window, true);
    BlockInput(&w.window, true);
    w.Click();
    QTest::keyClick(w.button, Qt::Key_Space);
    EXPECT_EQ(w.clicks, 0);
    EXPECT_TRUE(w.button->isEnabled());
    EXPECT_TRUE(IsInputBlocked(w.button));

    // A window it owns is a window of its own and keeps working.
    ClickWindow child(200);
    child.window.setParent(&w.window, Qt::Window);
    child.window.show();
    child.Click();
    EXPECT_EQ(child.clicks, 1);

    BlockInput(&w.window, false);
    w.Click();
    EXPECT_EQ(w.clicks, 0);
    BlockInput(&w.window, false);
    w.Click();
    EXPECT_EQ(w.clicks, 1);
    EXPECT_FALSE(IsInputBlocked(&w.window));
}

TEST(ModalLoop, ADialogIsNoChildOfItsOwnerWhileItRuns) {
    // Made as a child of a window that ends while the run is open, as careless code
    // would make it: the owner's end ends the run and never deletes the dialog.
    auto* owner = new QWidget;
    owner->setGeometry(100, 100, 400, 300);
    owner->show();
    const QWindow* ownerWindow = owner->windowHandle();
    QDialog dialog(owner);
    QWidget* parentInRun = owner;
    const QWindow* aboveInRun = nullptr;
    QTimer::singleShot(0, &dialog, [&] {
        parentInRun = dialog.parentWidget();
        aboveInRun = dialog.windowHandle()->transientParent();
        delete owner;
    });
    EXPECT_EQ(RunModal(&dialog, nullptr), 2);
    EXPECT_EQ(parentInRun, nullptr);
    EXPECT_EQ(aboveInRun, ownerWindow);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(ModalLoopDepth(), 0);

    // A parent that outlives the run gets its child back (and deletes it in the end).
    QWidget keeper;
    keeper.show();
    auto* child = new QDialog(&keeper);
    QTimer::singleShot(0, child, [child] { child->done(4); });
    EXPECT_EQ(RunModal(child, &keeper), 4);
    EXPECT_EQ(child->parentWidget(), &keeper);
}

TEST(ModalLoop, ARunWithoutOwnerBelongsToTheInnermostOpenRun) {
    ClickWindow outerOwner(10);
    QDialog outer, inner;
    const QWindow* innerAbove = nullptr;
    bool outerBlocked = false, ownerBlocked = false;
    QTimer::singleShot(0, &outer, [&] {
        QTimer::singleShot(0, &inner, [&] {
            innerAbove = inner.windowHandle()->transientParent();
            outerBlocked = IsInputBlocked(&outer);
            ownerBlocked = IsInputBlocked(&outerOwner.window);
            inner.done(3);
        });
        EXPECT_EQ(RunModal(&inner, nullptr), 3);
        EXPECT_FALSE(IsInputBlocked(&outer));
        outer.done(4);
    });
    EXPECT_EQ(RunModal(&outer, &outerOwner.window), 4);
    EXPECT_EQ(innerAbove, outer.windowHandle());
    EXPECT_TRUE(outerBlocked);
    EXPECT_TRUE(ownerBlocked);  // still, by the outer run

    // With no run open, a run without owner blocks nothing.
    ClickWindow other(300);
    QDialog alone;
    bool otherBlocked = true;
    QTimer::singleShot(0, &alone, [&] {
        otherBlocked = IsInputBlocked(&other.window) || IsInputBlocked(&outerOwner.window);
        alone.done(1);
    });
    EXPECT_EQ(RunModal(&alone, nullptr), 1);
    EXPECT_FALSE(otherBlocked);
}

}  // namespace
