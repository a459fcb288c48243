// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Command identifiers shared by menus, tool bars, keys, the command socket and code.
enum CommandId : unsigned {
    ID_GOTO_NOTE = 1,                // "쪽지로 가기"
    ID_MANAGER_CLOSE = 2,            // "끝\t@F4" of the manager
    ID_NOTE_NEW_FROM_BUTTON = 2002,  // posted by a note's new-note button to the note
    ID_SET_ALARM_MANAGER = 1082,     // "알람 설정..."
    ID_COLOR_0 = 28672,              // colour menu items 0..3
    ID_COLOR_1 = 28673,
    ID_COLOR_2 = 28674,
    ID_COLOR_3 = 28675,
    ID_NO_ACTION = 32772,
    ID_SETTINGS = 32773,     // "환경 설정"
    ID_LOAD_BUNDLE = 32775,  // "쪽지 꾸러미 불러오기"
    ID_SAVE_BUNDLE = 32776,  // "쪽지 꾸러미 저장하기"
    ID_EXIT = 32779,         // "끝"
    ID_FONT = 32786,         // "글자 모양..."
    ID_CUT = 32788,
    ID_COPY = 32789,
    ID_SET_ALARM = 32791,
    ID_CANCEL_ALARM = 32792,
    ID_DISCARD_NOTE = 32793,
    ID_INSERT_TIME = 32794,
    ID_PASTE = 32795,
    ID_NETWORK_SEND = 32796,
    ID_DISCARD_ALL = 32797,
    ID_UNFOLD_ALL = 32798,
    ID_FOLD = 32799,
    ID_LOAD_TEXT = 32800,
    ID_SAVE_TEXT = 32801,
    ID_FOLD_ALL = 32803,
    ID_PRINT = 32819,
    ID_PRINTER_SETUP = 32820,
    ID_SELECT_ALL = 32847,
    ID_CLEAR_ALARM = 32851,
    ID_TOGGLE_ALARM = 32859,
    ID_MANAGER_NEW = 32860,
    ID_MANAGER_LOAD = 32861,
    ID_MANAGER_SAVE = 32862,
    ID_UNFOLD = 32863,
    ID_DISCARD = 32864,
    ID_NEW_NOTE = 32866,      // "새 쪽지" of the tray menu
    ID_NOTE_MANAGER = 32867,  // "쪽지 관리하기..."
    ID_APP_ABOUT = 32868,     // "솔마루 쪽지 정보..."
    ID_MOVE_DOWN = 32869,     // manager tool bar; ToggleNotes on the main frame
    ID_MOVE_UP = 32870,       // manager tool bar; RaiseNotes on the main frame
    ID_FIND = 32880,          // "찾기..." of the manager: a text among the notes
    ID_FIND_NEXT = 32881,     // "다음 찾기": the last text again
    ID_FILE_PRINT_SETUP = 57606,
    ID_HELP = 57670,             // F1: the alarm list
    ID_SHOW_COLOR_MENU = 57672,  // from outside: the colour menu at the pointer
    ID_SHOW_TRAY_MENU = 57674,   // from outside: the tray menu at the pointer
};

// Dialog template identifiers.
enum DialogId : unsigned {
    IDD_ABOUT = 100,
    IDD_ALARM_SET = 120,
    IDD_SETTINGS = 129,
    IDD_NOTE_MANAGER = 147,
    IDD_ALARM_RING = 158,
    IDD_RECEIVED_NOTE = 227,
    IDD_ALARM_LIST = 500,
    IDD_NETWORK_SEND = 501,
    IDD_RECIPIENT = 502,
    IDD_SEND_PROGRESS = 503,
    IDD_FIND = 504,
};

// Menu resources.
enum MenuId : unsigned {
    IDR_TRAY_MENU = 106,
    IDR_NOTE_MENU = 113,
    IDR_MANAGER_MENU = 191,
};

// Tool-bar resource of the note manager (also its bitmap).
inline constexpr unsigned IDR_MANAGER_TOOLBAR = 191;

// Main-frame timers.
inline constexpr unsigned TIMER_RING = 1;   // 500 ms while notes ring
inline constexpr unsigned TIMER_CLOCK = 2;  // 1000 ms: the alarm check
inline constexpr unsigned TIMER_ALARM_LIST = 3;
inline constexpr unsigned TIMER_MANAGER = 4;

// Window messages the program numbers.
inline constexpr unsigned WM_SOCKET_EVENT = 0x0401;  // WM_USER + 1
inline constexpr unsigned WM_SOCKET_READ = 0x0402;   // WM_USER + 2
inline constexpr unsigned WM_TRAY_NOTIFY = 0x040A;   // WM_USER + 10
