// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QString>
#include <set>

#include "res/CommandIds.h"
#include "res/Menus.h"

namespace {

// A pop-up flattened to ids, 0 for a separator.
std::vector<unsigned> Ids(const MenuItemRes& popup) {
    std::vector<unsigned> ids;
    for (const MenuItemRes& item : popup.items)
        ids.push_back(item.kind == MenuItemRes::Separator ? 0 : item.id);
    return ids;
}

const MenuItemRes& OnlyPopup(unsigned menuId) {
    const MenuRes* menu = FindMenuResource(menuId);
    EXPECT_NE(menu, nullptr);
    EXPECT_EQ(menu->items.size(), 1u);
    EXPECT_EQ(menu->items[0].kind, MenuItemRes::Popup);
    return menu->items[0];
}

}  // namespace

TEST(Menus, TrayMenuOrderAndTexts) {
    const MenuItemRes& popup = OnlyPopup(IDR_TRAY_MENU);
    const std::pair<unsigned, const char*> expected[] = {
        {32866, "새 쪽지"},
        {0, ""},
        {32867, "쪽지 관리하기..."},
        {0, ""},
        {32798, "쪽지 모두 펼치기"},
        {32803, "쪽지 모두 접기"},
        {32797, "쪽지 모두 버리기"},
        {0, ""},
        {32775, "쪽지 꾸러미 불러오기"},
        {32776, "쪽지 꾸러미 저장하기"},
        {0, ""},
        {32773, "환경 설정"},
        {32868, "솔마루 쪽지 정보..."},
        {0, ""},
        {32779, "끝"},
    };
    ASSERT_EQ(popup.items.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const MenuItemRes& item = popup.items[i];
        if (expected[i].first == 0) {
            EXPECT_EQ(item.kind, MenuItemRes::Separator) << i;
            continue;
        }
        EXPECT_EQ(item.kind, MenuItemRes::Command) << i;
        EXPECT_EQ(item.id, expected[i].first) << i;
        EXPECT_EQ(QString::fromUtf8(item.text), QString::fromUtf8(expected[i].second)) << i;
    }
}

TEST(Menus, NoteMenuAndManagerMenuBar) {
    EXPECT_EQ(Ids(OnlyPopup(IDR_NOTE_MENU)),
              (std::vector<unsigned>{32847, 0, 32786, 32794, 0, 32801, 32800, 0, 32820, 32819, 0,
                                     32796}));
    EXPECT_STREQ(OnlyPopup(IDR_NOTE_MENU).items.back().text, "네트워크 전송 ...\t^S");

    const MenuRes* bar = FindMenuResource(IDR_MANAGER_MENU);
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->items.size(), 3u);
    EXPECT_STREQ(bar->items[0].text, "파일");
    EXPECT_STREQ(bar->items[1].text, "편집");
    EXPECT_STREQ(bar->items[2].text, "도구");
    EXPECT_EQ(Ids(bar->items[0]),
              (std::vector<unsigned>{32860, 32861, 32862, 0, 32796, 32820, 32819, 32773, 0, 2}));
    EXPECT_EQ(Ids(bar->items[1]),
              (std::vector<unsigned>{32788, 32789, 32795, 32847, 0, 1, 0, 32880, 32881}));
    EXPECT_EQ(Ids(bar->items[2]), (std::vector<unsigned>{32786, 1082, 32851, 0, 32863, 32799, 32798,
                                                         32803, 32864, 0, 32775, 32776}));
    EXPECT_STREQ(bar->items[0].items.back().text, "끝\t@F4");
    EXPECT_STREQ(bar->items[1].items.end()[-2].text, "찾기...\tCtrl+F");
    EXPECT_STREQ(bar->items[1].items.back().text, "다음 찾기\tF3");
    EXPECT_STREQ(bar->items[2].items.back().text, "쪽지 꾸러미 저장하기...");

    EXPECT_EQ(FindMenuResource(0), nullptr);
    EXPECT_EQ(FindMenuResource(147), nullptr);
}

TEST(Menus, EveryCommandItemHasIdAndText) {
    for (unsigned menuId : {IDR_TRAY_MENU, IDR_NOTE_MENU, IDR_MANAGER_MENU}) {
        for (const MenuItemRes& popup : FindMenuResource(menuId)->items) {
            std::set<unsigned> seen;
            for (const MenuItemRes& item : popup.items) {
                if (item.kind == MenuItemRes::Separator) continue;
                EXPECT_EQ(item.kind, MenuItemRes::Command);
                EXPECT_NE(item.id, 0u);
                EXPECT_NE(*item.text, '\0');
                EXPECT_TRUE(seen.insert(item.id).second) << menuId << " repeats " << item.id;
            }
        }
    }
}

TEST(Menus, ManagerToolBar) {
    EXPECT_EQ(ManagerToolBarButtons(),
              (std::vector<unsigned>{32860, 32861, 32862, 0,     32819, 32796, 0, 32788,
                                     32789, 32795, 0,     32786, 32859, 0,     1, 32863,
                                     32799, 0,     32864, 0,     32869, 32870}));
}

TEST(Menus, ManagerAcceleratorsAreTheKeysItsMenuNames) {
    const MenuItemRes& edit = FindMenuResource(IDR_MANAGER_MENU)->items[1];
    std::set<QString> named;
    for (const MenuItemRes& item : edit.items) {
        const QString text = QString::fromUtf8(item.text);
        if (item.kind == MenuItemRes::Command && text.contains('\t'))
            named.insert(QString::number(item.id) + ' ' + text.section('\t', 1));
    }
    std::set<QString> keys;
    for (const AcceleratorRes& key : ManagerAccelerators())
        keys.insert(QString::number(key.id) + ' ' + QString::fromUtf8(key.keys));
    EXPECT_EQ(keys, (std::set<QString>{"32880 Ctrl+F", "32881 F3"}));
    // Each accelerator is named by its menu item; the others there are the editor's own.
    for (const QString& key : keys) EXPECT_TRUE(named.count(key)) << key.toStdString();
}
