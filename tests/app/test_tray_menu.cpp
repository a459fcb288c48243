// SPDX-License-Identifier: GPL-3.0-or-later
// The tray menu's greying, the same for the menu the program opens and the one a
// StatusNotifierItem host draws by itself; Qt's own texts in Korean.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMenu>
#include <QPlainTextEdit>

#include "app/NoteApp.h"
#include "app/TrayIcon.h"
#include "platform/Menu.h"
#include "res/CommandIds.h"
#include "settings/NoteDialog.h"

namespace {

class TwoCommands : public CCmdTarget {
public:
    TwoCommands() {
        MapCommand(ID_NEW_NOTE, [] {});
        MapCommand(ID_EXIT, [] {});
    }
};

std::vector<bool> Enabled(QMenu* menu) {
    std::vector<bool> enabled;
    for (QAction* action : menu->actions())
        if (!action->isSeparator()) enabled.push_back(action->isEnabled());
    return enabled;
}

TEST(TrayMenu, EntriesNobodyHandlesAreGreyedAndAllWhileAModalRunIsOpen) {
    TwoCommands owner;
    std::unique_ptr<QMenu> menu = LoadPopupMenu(IDR_TRAY_MENU, 0, &owner);
    ASSERT_TRUE(menu);
    CTrayIcon::InitTrayMenu(menu.get(), &owner);
    // 새 쪽지, 관리하기, 펼치기, 접기, 버리기, 불러오기, 저장하기, 환경 설정, 정보, 끝
    const std::vector<bool> handled{true,  false, false, false, false,
                                    false, false, false, false, true};
    EXPECT_EQ(Enabled(menu.get()), handled);
    {
        ModalDepthGuard open;
        CTrayIcon::InitTrayMenu(menu.get(), &owner);
        EXPECT_EQ(Enabled(menu.get()), std::vector<bool>(10, false));
    }
    CTrayIcon::InitTrayMenu(menu.get(), &owner);
    EXPECT_EQ(Enabled(menu.get()), handled);
}

TEST(TrayMenu, ChangesOfTheModalDepthAreTold) {
    static int told = 0;
    told = 0;
    SetModalDepthListener([] { ++told; });
    { ModalDepthGuard open; }
    SetModalDepthListener(nullptr);
    { ModalDepthGuard open; }
    EXPECT_EQ(told, 2);
}

TEST(QtTranslation, QtsOwnTextsAreKorean) {
    ASSERT_TRUE(InstallQtTranslation()) << "qtbase_ko.qm (qt6-translations-l10n) is missing";
    EXPECT_NE(QCoreApplication::translate("QFileDialog", "Look in:"), "Look in:");
    QPlainTextEdit edit;
    std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    ASSERT_FALSE(menu->actions().isEmpty());
    const QString undo = menu->actions().first()->text();
    EXPECT_NE(undo, "&Undo");
    EXPECT_TRUE(undo.contains(QString::fromUtf8("취소"))) << undo.toStdString();
}

}  // namespace
