// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <vector>

// Menu resources as data: each item is a command, a separator or a pop-up.
struct MenuItemRes {
    enum Kind { Command, Separator, Popup };
    Kind kind = Command;
    unsigned id = 0;
    const char* text = "";           // UTF-8
    std::vector<MenuItemRes> items;  // of a pop-up
};

struct MenuRes {
    unsigned id = 0;
    std::vector<MenuItemRes> items;  // the top level: pop-ups
};

// The menu resource id (106, 113, 191), or nullptr.
const MenuRes* FindMenuResource(unsigned id);

// Tool bar 191: command identifiers in button order, 0 for a separator. Button
// images are 17 x 16 pixels, taken in order from bitmap 191 (separators have none).
const std::vector<unsigned>& ManagerToolBarButtons();

// The note manager's accelerators: keys in Qt's portable key text, each with the command
// it gives (the menu item of that command names the same keys after its tab).
struct AcceleratorRes {
    const char* keys = "";
    unsigned id = 0;
};
const std::vector<AcceleratorRes>& ManagerAccelerators();
