// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>

#include "platform/Dispatch.h"
#include "platform/Menu.h"

namespace {

class CommandRecorder : public CCmdTarget {
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_COMMAND) commands.push_back(LOWORD(wParam));
        return CCmdTarget::WindowProc(message, wParam, lParam);
    }
    std::vector<UINT> commands;
};

QStringList Layout(QMenu* menu) {
    QStringList out;
    for (QAction* a : menu->actions())
        out << (a->isSeparator() ? QStringLiteral("—")
                                 : QString::number(a->data().toUInt()) + " " + a->text());
    return out;
}

TEST(Menu, TrayMenuHasItsItemsAndSeparatorsInOrder) {
    CommandRecorder owner;
    auto menu = LoadPopupMenu(106, 0, &owner);
    ASSERT_TRUE(menu);
    EXPECT_EQ(
        Layout(menu.get()),
        (QStringList{"32866 새 쪽지", "—", "32867 쪽지 관리하기...", "—", "32798 쪽지 모두 펼치기",
                     "32803 쪽지 모두 접기", "32797 쪽지 모두 버리기", "—",
                     "32775 쪽지 꾸러미 불러오기", "32776 쪽지 꾸러미 저장하기", "—",
                     "32773 환경 설정", "32868 솔마루 쪽지 정보...", "—", "32779 끝"}));
}

TEST(Menu, ChosenItemIsPostedAsACommandAfterTheMenuCloses) {
    CommandRecorder owner;
    auto menu = LoadPopupMenu(106, 0, &owner);
    ASSERT_TRUE(menu);
    QAction* exit = FindMenuAction(menu.get(), 32779);
    ASSERT_TRUE(exit);
    exit->trigger();
    EXPECT_TRUE(owner.commands.empty());  // not while the menu is still up
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(owner.commands, (std::vector<UINT>{32779}));
}

TEST(Menu, UnknownResourcesGiveNoMenu) {
    CommandRecorder owner;
    EXPECT_FALSE(LoadPopupMenu(999, 0, &owner));
    EXPECT_FALSE(LoadPopupMenu(106, 1, &owner));
    auto note = LoadPopupMenu(113, 0, &owner);
    ASSERT_TRUE(note);
    EXPECT_TRUE(FindMenuAction(note.get(), 32796));
    EXPECT_FALSE(FindMenuAction(note.get(), 32779));
}

}  // namespace
