// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMenu>
#include <QPoint>
#include <memory>

class CCmdTarget;

// Pop-up menus built from the menu resources. Each item posts its command to the
// owner when chosen, so the command is handled after the menu has closed.

// Pop-up index of menu resource menuId, or nullptr when either is missing.
std::unique_ptr<QMenu> LoadPopupMenu(unsigned menuId, int index, CCmdTarget* owner);
// Fills menu with the items of a resource pop-up (used for menu bars too).
void AppendMenuItems(QMenu* menu, unsigned menuId, int index, CCmdTarget* owner);
// The action of command id in menu (searching sub-menus), or nullptr.
QAction* FindMenuAction(QMenu* menu, unsigned id);
// Shows menu with its top-left corner at pos (screen coordinates) and waits until it
// closes.
void TrackPopupMenu(QMenu* menu, const QPoint& pos);
// The same for the tray icon's menu, after which an empty message (WM_USER) goes to owner,
// as the platform wants it when a tray menu has closed.
void TrackTrayMenu(QMenu* menu, const QPoint& pos, CCmdTarget* owner);
