// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QString>
#include <array>
#include <set>

#include "res/CommandIds.h"
#include "res/DialogTemplates.h"

namespace {

const ControlTemplate* FindControl(const DialogTemplate& d, int id) {
    for (const ControlTemplate& c : d.controls)
        if (c.id == id) return &c;
    return nullptr;
}

}  // namespace

TEST(DialogTemplates, TableOfTemplates) {
    struct Case {
        unsigned id;
        const char* title;
        int width, height;
        const char* font;
        size_t controls, hidden;
    };
    const Case cases[] = {
        {100, "솔마루 쪽지 정보", 239, 58, "굴림", 4, 0},
        {120, "알람 설정", 245, 113, "굴림체", 18, 1},
        {129, "환경 설정", 252, 233, "굴림체", 43, 12},
        {147, "쪽지 관리하기", 362, 231, "굴림", 2, 0},
        {158, "알람 작동", 199, 63, "굴림체", 8, 2},
        {227, "솔마루 쪽지", 203, 81, "굴림", 3, 0},
        {500, "알람설정된 쪽지들", 314, 95, "굴림체", 8, 0},
        {501, "네트워크  전송", 305, 153, "굴림체", 9, 0},
        {502, "받을사람 추가", 250, 63, "굴림체", 8, 0},
        {503, "솔마루 쪽지", 215, 83, "굴림체", 3, 0},
        {504, "찾기", 250, 63, "굴림체", 4, 0},
    };
    ASSERT_EQ(AllDialogTemplates().size(), std::size(cases));
    for (const Case& c : cases) {
        const DialogTemplate* d = FindDialogTemplate(c.id);
        ASSERT_NE(d, nullptr) << c.id;
        EXPECT_EQ(d->id, c.id);
        EXPECT_EQ(QString::fromUtf8(d->title), QString::fromUtf8(c.title)) << c.id;
        EXPECT_EQ(d->width, c.width) << c.id;
        EXPECT_EQ(d->height, c.height) << c.id;
        EXPECT_EQ(QString::fromUtf8(d->fontFace), QString::fromUtf8(c.font)) << c.id;
        EXPECT_EQ(d->pointSize, 9) << c.id;
        EXPECT_EQ(d->menuId, c.id == IDD_NOTE_MANAGER ? unsigned(IDR_MANAGER_MENU) : 0u) << c.id;
        EXPECT_EQ(d->controls.size(), c.controls) << c.id;
        size_t hidden = 0;
        for (const ControlTemplate& ctl : d->controls) hidden += (ctl.style & CS_HIDDEN) ? 1 : 0;
        EXPECT_EQ(hidden, c.hidden) << c.id;
    }
    EXPECT_EQ(FindDialogTemplate(0), nullptr);
    EXPECT_EQ(FindDialogTemplate(191), nullptr);
}

TEST(DialogTemplates, ControlsHaveUniqueIdsAndLieInsideTheirDialog) {
    for (const DialogTemplate& d : AllDialogTemplates()) {
        std::set<int> ids;
        for (const ControlTemplate& c : d.controls) {
            if (c.id != IDC_STATIC) {
                EXPECT_TRUE(ids.insert(c.id).second) << d.id << ": " << c.id;
            }
            EXPECT_GT(c.w, 0) << d.id << ": " << c.id;
            EXPECT_GT(c.h, 0) << d.id << ": " << c.id;
            EXPECT_GE(c.x, 0) << d.id << ": " << c.id;
            EXPECT_GE(c.y, 0) << d.id << ": " << c.id;
            EXPECT_LE(c.x + c.w, d.width) << d.id << ": " << c.id;
            // A combo box's height includes its drop-down list; its closed field must fit.
            const int shownHeight = c.kind == ControlKind::ComboBox ? 12 : c.h;
            EXPECT_LE(c.y + shownHeight, d.height) << d.id << ": " << c.id;
            // Only pushes, check boxes, radios and boxes carry button styles.
            if (c.style &
                (CS_PUSH | CS_DEFAULT_PUSH | CS_GROUP_BOX | CS_AUTO_RADIO | CS_AUTO_CHECK)) {
                EXPECT_EQ(c.kind, ControlKind::Button) << d.id << ": " << c.id;
            }
            if (c.style & (CS_DROP_DOWN | CS_DROP_DOWN_LIST)) {
                EXPECT_EQ(c.kind, ControlKind::ComboBox) << d.id << ": " << c.id;
            }
        }
        // At most one default button per dialog.
        int defaults = 0;
        for (const ControlTemplate& c : d.controls) defaults += (c.style & CS_DEFAULT_PUSH) ? 1 : 0;
        EXPECT_LE(defaults, 1) << d.id;
    }
}

TEST(DialogTemplates, ControlsTheCodeLooksUp) {
    const DialogTemplate& about = *FindDialogTemplate(IDD_ABOUT);
    EXPECT_EQ(about.controls[0].kind, ControlKind::StaticPicture);
    EXPECT_STREQ(about.controls[0].text, "168");
    EXPECT_STREQ(about.controls[1].text, "솔마루 쪽지 v1.5.1");
    EXPECT_NE(*about.controls[2].text, '\0');

    struct Case {
        unsigned dialog;
        int control;
        ControlKind kind;
        unsigned style;
        int x, y, w, h;
    };
    const Case cases[] = {
        {120, 1067, ControlKind::ComboBox, CS_HIDDEN | CS_DROP_DOWN_LIST, 185, 84, 31, 33},
        {120, 1066, ControlKind::ComboBox, CS_DROP_DOWN, 62, 84, 27, 114},
        {129, 1108, ControlKind::Button, CS_HIDDEN | CS_AUTO_CHECK, 122, 95, 130, 10},
        {129, 1076, ControlKind::Edit, CS_HIDDEN, 60, 185, 116, 13},
        {129, 1046, ControlKind::ComboBox, CS_DROP_DOWN | CS_SORTED, 60, 129, 66, 70},
        {147, 1078, ControlKind::ListBox, CS_OWNER_DRAW_VARIABLE, 0, 2, 140, 229},
        {147, 1087, ControlKind::Edit, CS_MULTI_LINE | CS_AUTO_HSCROLL | CS_WANT_RETURN, 140, 2,
         221, 229},
        {158, 1019, ControlKind::Button, CS_HIDDEN | CS_OWNER_DRAW, 157, 41, 11, 12},
        {500, 2301, ControlKind::ListBox, CS_OWNER_DRAW_VARIABLE | CS_SORTED, 7, 5, 244, 72},
        {501, 1092, ControlKind::ListBox, CS_EXTENDED_SELECT, 10, 20, 221, 101},
        {502, 1072, ControlKind::Edit, CS_AUTO_HSCROLL, 78, 23, 91, 13},
        {503, 2, ControlKind::Button, CS_DEFAULT_PUSH, 82, 52, 50, 24},
        {504, 1118, ControlKind::Edit, CS_AUTO_HSCROLL, 56, 7, 130, 13},
        {504, 1, ControlKind::Button, CS_DEFAULT_PUSH, 194, 5, 50, 24},
    };
    for (const Case& c : cases) {
        const ControlTemplate* ctl = FindControl(*FindDialogTemplate(c.dialog), c.control);
        ASSERT_NE(ctl, nullptr) << c.dialog << ": " << c.control;
        EXPECT_EQ(ctl->kind, c.kind) << c.dialog << ": " << c.control;
        EXPECT_EQ(ctl->style, c.style) << c.dialog << ": " << c.control;
        EXPECT_EQ((std::array{ctl->x, ctl->y, ctl->w, ctl->h}), (std::array{c.x, c.y, c.w, c.h}))
            << c.dialog << ": " << c.control;
    }
    EXPECT_STREQ(FindControl(*FindDialogTemplate(227), 1115)->text,
                 "%s님으로부터 쪽지를 받았습니다.");
    EXPECT_STREQ(FindControl(*FindDialogTemplate(129), 1055)->text, "굴림체");
}
