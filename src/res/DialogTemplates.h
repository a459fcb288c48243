// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <vector>

// Dialog templates as data, in dialog units.
enum class ControlKind { Static, StaticPicture, Button, Edit, ComboBox, ListBox };

enum ControlStyle : unsigned {
    CS_NONE = 0,
    CS_HIDDEN = 1u << 0,
    CS_PUSH = 1u << 1,
    CS_DEFAULT_PUSH = 1u << 2,
    CS_GROUP_BOX = 1u << 3,
    CS_AUTO_RADIO = 1u << 4,
    CS_AUTO_CHECK = 1u << 5,
    CS_OWNER_DRAW = 1u << 6,
    CS_DROP_DOWN = 1u << 7,       // editable combo box
    CS_DROP_DOWN_LIST = 1u << 8,  // list-only combo box
    CS_SORTED = 1u << 9,
    CS_MULTI_LINE = 1u << 10,
    CS_AUTO_HSCROLL = 1u << 11,
    CS_WANT_RETURN = 1u << 12,
    CS_EXTENDED_SELECT = 1u << 13,
    CS_OWNER_DRAW_VARIABLE = 1u << 14,
    CS_GROUP = 1u << 15,  // the first control of a group (radio buttons that exclude each other)
};

inline constexpr int IDC_STATIC = -1;

struct ControlTemplate {
    int id = IDC_STATIC;
    ControlKind kind = ControlKind::Static;
    const char* text = "";  // UTF-8; for StaticPicture the picture id as text
    int x = 0, y = 0, w = 0, h = 0;
    unsigned style = CS_NONE;
};

struct DialogTemplate {
    unsigned id = 0;
    const char* title = "";
    int width = 0, height = 0;  // dialog units
    const char* fontFace = "";  // the template's face; substituted by an installed family
    int pointSize = 9;
    unsigned menuId = 0;  // a menu bar resource, or 0
    std::vector<ControlTemplate> controls;
};

// The template id, or nullptr.
const DialogTemplate* FindDialogTemplate(unsigned id);
// All templates.
const std::vector<DialogTemplate>& AllDialogTemplates();
