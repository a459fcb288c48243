// SPDX-License-Identifier: GPL-3.0-or-later
#include "res/Menus.h"

#include <algorithm>

#include "res/CommandIds.h"

namespace {

MenuItemRes Cmd(unsigned id, const char* text) {
    MenuItemRes item;
    item.kind = MenuItemRes::Command;
    item.id = id;
    item.text = text;
    return item;
}

MenuItemRes Sep() {
    MenuItemRes item;
    item.kind = MenuItemRes::Separator;
    return item;
}

MenuItemRes Popup(const char* text, std::vector<MenuItemRes> items) {
    MenuItemRes item;
    item.kind = MenuItemRes::Popup;
    item.text = text;
    item.items = std::move(items);
    return item;
}

std::vector<MenuRes> BuildMenus() {
    std::vector<MenuRes> menus;

    menus.push_back({IDR_TRAY_MENU,
                     {Popup("option menu", {
                                               Cmd(ID_NEW_NOTE, "새 쪽지"),
                                               Sep(),
                                               Cmd(ID_NOTE_MANAGER, "쪽지 관리하기..."),
                                               Sep(),
                                               Cmd(ID_UNFOLD_ALL, "쪽지 모두 펼치기"),
                                               Cmd(ID_FOLD_ALL, "쪽지 모두 접기"),
                                               Cmd(ID_DISCARD_ALL, "쪽지 모두 버리기"),
                                               Sep(),
                                               Cmd(ID_LOAD_BUNDLE, "쪽지 꾸러미 불러오기"),
                                               Cmd(ID_SAVE_BUNDLE, "쪽지 꾸러미 저장하기"),
                                               Sep(),
                                               Cmd(ID_SETTINGS, "환경 설정"),
                                               Cmd(ID_APP_ABOUT, "솔마루 쪽지 정보..."),
                                               Sep(),
                                               Cmd(ID_EXIT, "끝"),
                                           })}});

    menus.push_back({IDR_NOTE_MENU,
                     {Popup("note popup", {
                                              Cmd(ID_SELECT_ALL, "모두선택"),
                                              Sep(),
                                              Cmd(ID_FONT, "글자 모양..."),
                                              Cmd(ID_INSERT_TIME, "시간 넣기\t^T"),
                                              Sep(),
                                              Cmd(ID_SAVE_TEXT, "쪽지 저장하기..."),
                                              Cmd(ID_LOAD_TEXT, "쪽지 불러오기..."),
                                              Sep(),
                                              Cmd(ID_PRINTER_SETUP, "프린터 설정..."),
                                              Cmd(ID_PRINT, "인쇄"),
                                              Sep(),
                                              Cmd(ID_NETWORK_SEND, "네트워크 전송 ...\t^S"),
                                          })}});

    menus.push_back({IDR_MANAGER_MENU,
                     {
                         Popup("파일",
                               {
                                   Cmd(ID_MANAGER_NEW, "새 쪽지"),
                                   Cmd(ID_MANAGER_LOAD, "쪽지 불러오기..."),
                                   Cmd(ID_MANAGER_SAVE, "쪽지 저장하기..."),
                                   Sep(),
                                   Cmd(ID_NETWORK_SEND, "네트워크 전송..."),
                                   Cmd(ID_PRINTER_SETUP, "프린터 설정..."),
                                   Cmd(ID_PRINT, "인쇄"),
                                   Cmd(ID_SETTINGS, "환경 설정..."),
                                   Sep(),
                                   Cmd(ID_MANAGER_CLOSE, "끝\t@F4"),
                               }),
                         Popup("편집",
                               {
                                   Cmd(ID_CUT, "오려두기\t^X"),
                                   Cmd(ID_COPY, "복사하기\t^C"),
                                   Cmd(ID_PASTE, "붙이기\t^V"),
                                   Cmd(ID_SELECT_ALL, "모두선택"),
                                   Sep(),
                                   Cmd(ID_GOTO_NOTE, "쪽지로 가기"),
                                   Sep(),
                                   Cmd(ID_FIND, "찾기...\tCtrl+F"),
                                   Cmd(ID_FIND_NEXT, "다음 찾기\tF3"),
                               }),
                         Popup("도구",
                               {
                                   Cmd(ID_FONT, "글자 모양..."),
                                   Cmd(ID_SET_ALARM_MANAGER, "알람 설정..."),
                                   Cmd(ID_CLEAR_ALARM, "알람 해제"),
                                   Sep(),
                                   Cmd(ID_UNFOLD, "쪽지 펼치기"),
                                   Cmd(ID_FOLD, "쪽지 접기"),
                                   Cmd(ID_UNFOLD_ALL, "쪽지 모두 펼치기"),
                                   Cmd(ID_FOLD_ALL, "쪽지 모두 접기"),
                                   Cmd(ID_DISCARD, "쪽지 버리기"),
                                   Sep(),
                                   Cmd(ID_LOAD_BUNDLE, "쪽지 꾸러미 불러오기..."),
                                   Cmd(ID_SAVE_BUNDLE, "쪽지 꾸러미 저장하기..."),
                               }),
                     }});
    return menus;
}

}  // namespace

const MenuRes* FindMenuResource(unsigned id) {
    static const std::vector<MenuRes> menus = BuildMenus();
    auto it =
        std::find_if(menus.begin(), menus.end(), [id](const MenuRes& m) { return m.id == id; });
    return it == menus.end() ? nullptr : &*it;
}

const std::vector<unsigned>& ManagerToolBarButtons() {
    static const std::vector<unsigned> buttons = {
        ID_MANAGER_NEW,
        ID_MANAGER_LOAD,
        ID_MANAGER_SAVE,
        0,  //
        ID_PRINT,
        ID_NETWORK_SEND,
        0,  //
        ID_CUT,
        ID_COPY,
        ID_PASTE,
        0,  //
        ID_FONT,
        ID_TOGGLE_ALARM,
        0,  //
        ID_GOTO_NOTE,
        ID_UNFOLD,
        ID_FOLD,
        0,  //
        ID_DISCARD,
        0,  //
        ID_MOVE_DOWN,
        ID_MOVE_UP,
    };
    return buttons;
}

const std::vector<AcceleratorRes>& ManagerAccelerators() {
    static const std::vector<AcceleratorRes> keys = {
        {"Ctrl+F", ID_FIND},
        {"F3", ID_FIND_NEXT},
    };
    return keys;
}
