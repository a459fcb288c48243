// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Menu.h"

#include "platform/Dispatch.h"
#include "res/Menus.h"

namespace {

void AddItems(QMenu* menu, const std::vector<MenuItemRes>& items, CCmdTarget* owner) {
    for (const MenuItemRes& item : items) {
        switch (item.kind) {
            case MenuItemRes::Separator:
                menu->addSeparator();
                break;
            case MenuItemRes::Popup: {
                QMenu* sub = menu->addMenu(QString::fromUtf8(item.text));
                AddItems(sub, item.items, owner);
                break;
            }
            case MenuItemRes::Command: {
                // A tab separates the label from its accelerator text.
                QString text = QString::fromUtf8(item.text);
                const unsigned id = item.id;
                QAction* action = menu->addAction(text);
                action->setData(id);
                QObject::connect(action, &QAction::triggered, menu,
                                 [owner, id] { PostCommand(owner, id); });
                break;
            }
        }
    }
}

}  // namespace

void AppendMenuItems(QMenu* menu, unsigned menuId, int index, CCmdTarget* owner) {
    const MenuRes* res = FindMenuResource(menuId);
    if (!res || index < 0 || index >= static_cast<int>(res->items.size())) return;
    AddItems(menu, res->items[index].items, owner);
}

std::unique_ptr<QMenu> LoadPopupMenu(unsigned menuId, int index, CCmdTarget* owner) {
    const MenuRes* res = FindMenuResource(menuId);
    if (!res || index < 0 || index >= static_cast<int>(res->items.size())) return nullptr;
    auto menu = std::make_unique<QMenu>();
    menu->setTitle(QString::fromUtf8(res->items[index].text));
    AddItems(menu.get(), res->items[index].items, owner);
    return menu;
}

QAction* FindMenuAction(QMenu* menu, unsigned id) {
    if (!menu) return nullptr;
    for (QAction* action : menu->actions()) {
        if (action->menu()) {
            if (QAction* found = FindMenuAction(action->menu(), id)) return found;
        } else if (!action->isSeparator() && action->data().toUInt() == id) {
            return action;
        }
    }
    return nullptr;
}

void TrackPopupMenu(QMenu* menu, const QPoint& pos) {
    if (menu) menu->exec(pos);
}

void TrackTrayMenu(QMenu* menu, const QPoint& pos, CCmdTarget* owner) {
    TrackPopupMenu(menu, pos);
    PostMessage(owner, WM_USER, 0, 0);
}
