// SPDX-License-Identifier: GPL-3.0-or-later
#include "res/DialogTemplates.h"

#include <algorithm>

#include "res/CommandIds.h"

namespace {

using K = ControlKind;
constexpr int S = IDC_STATIC;

std::vector<DialogTemplate> BuildTemplates() {
    std::vector<DialogTemplate> t;

    t.push_back({IDD_ABOUT,
                 "솔마루 쪽지 정보",
                 239,
                 58,
                 "굴림",
                 9,
                 0,
                 {
                     {S, K::StaticPicture, "168", 12, 17, 18, 21, CS_NONE},
                     {S, K::Static, "솔마루 쪽지 v1.5.1", 42, 11, 103, 8, CS_NONE},
                     {S, K::Static, "리눅스용 솔마루 쪽지", 42, 29, 142, 18, CS_NONE},
                     {1, K::Button, "닫기", 187, 11, 44, 22, CS_PUSH},
                 }});

    t.push_back(
        {IDD_ALARM_SET,
         "알람 설정",
         245,
         113,
         "굴림체",
         9,
         0,
         {
             {S, K::Static, "년", 60, 41, 8, 8, CS_NONE},
             {S, K::Static, "월", 110, 41, 8, 8, CS_NONE},
             {S, K::Static, "일", 160, 41, 8, 8, CS_NONE},
             {S, K::Static, "시", 46, 86, 8, 8, CS_NONE},
             {S, K::Static, "분", 91, 86, 8, 8, CS_NONE},
             {1, K::Button, "설정", 185, 7, 50, 24, CS_DEFAULT_PUSH},
             {2, K::Button, "취소", 185, 35, 50, 24, CS_PUSH},
             {S, K::Button, "시간", 11, 69, 164, 33, CS_GROUP_BOX},
             {1065, K::ComboBox, "", 15, 84, 28, 114, CS_DROP_DOWN_LIST},
             {1066, K::ComboBox, "", 62, 84, 27, 114, CS_DROP_DOWN},
             {1067, K::ComboBox, "", 185, 84, 31, 33, CS_HIDDEN | CS_DROP_DOWN_LIST},
             {1068, K::ComboBox, "", 16, 39, 42, 65, CS_DROP_DOWN_LIST},
             {1069, K::ComboBox, "", 77, 39, 31, 113, CS_DROP_DOWN_LIST},
             {1070, K::ComboBox, "", 127, 39, 31, 114, CS_DROP_DOWN_LIST},
             {S, K::Static, "알람을 설정할 날짜와 시간을 지정하십시오.", 11, 10, 164, 10, CS_NONE},
             {S, K::Button, "날짜", 11, 25, 164, 33, CS_GROUP_BOX},
             {1105, K::Button, "오전", 107, 84, 30, 12, CS_AUTO_RADIO | CS_GROUP},
             {1106, K::Button, "오후", 140, 84, 29, 12, CS_AUTO_RADIO},
         }});

    t.push_back(
        {IDD_SETTINGS,
         "환경 설정",
         252,
         233,
         "굴림체",
         9,
         0,
         {
             {S, K::Button, "모양", 6, 5, 183, 101, CS_GROUP_BOX},
             {S, K::Static, "크기 :", 11, 23, 26, 8, CS_NONE},
             {1092, K::ComboBox, "", 38, 21, 115, 83, CS_DROP_DOWN_LIST},
             {S, K::Static, "글꼴 :", 11, 43, 26, 8, CS_NONE},
             {1055, K::Static, "굴림체", 38, 43, 33, 9, CS_NONE},
             {1056, K::Static, "10", 71, 43, 13, 9, CS_NONE},
             {1034, K::Button, "글꼴 설정...", 101, 39, 52, 17, CS_PUSH},
             {S, K::Static, " 색  :", 11, 64, 26, 8, CS_NONE},
             {1107, K::Button, "지정한 색만 사용", 38, 84, 78, 10, CS_AUTO_CHECK},
             {1035, K::Button, "", 38, 61, 16, 16, CS_OWNER_DRAW},
             {1036, K::Button, "", 54, 61, 16, 16, CS_OWNER_DRAW},
             {1037, K::Button, "", 70, 61, 16, 16, CS_OWNER_DRAW},
             {1038, K::Button, "", 86, 61, 16, 16, CS_OWNER_DRAW},
             {S, K::Button, "소리", 5, 113, 183, 79, CS_GROUP_BOX},
             {S, K::Static, "쪽지 생성 :", 11, 132, 47, 8, CS_NONE},
             {1046, K::ComboBox, "", 60, 129, 66, 70, CS_DROP_DOWN | CS_SORTED},
             {1090, K::Button, "소리듣기", 145, 127, 39, 15, CS_PUSH},
             {1047, K::Button, "", 129, 127, 14, 15, CS_PUSH},
             {S, K::Static, "쪽지 삭제 :", 11, 151, 47, 8, CS_NONE},
             {1048, K::ComboBox, "", 60, 148, 66, 70, CS_DROP_DOWN | CS_SORTED},
             {1091, K::Button, "소리듣기", 145, 147, 39, 15, CS_PUSH},
             {1049, K::Button, "", 129, 147, 14, 15, CS_PUSH},
             {S, K::Static, "알람 소리 : ", 11, 169, 47, 8, CS_NONE},
             {1040, K::ComboBox, "", 60, 167, 66, 70, CS_DROP_DOWN | CS_SORTED},
             {1093, K::Button, "소리듣기", 145, 167, 39, 15, CS_PUSH},
             {1041, K::Button, "", 129, 167, 14, 15, CS_PUSH},
             {S, K::Static, "사용자 이름 :", 11, 187, 53, 8, CS_HIDDEN},
             {1076, K::Edit, "", 60, 185, 116, 13, CS_HIDDEN},
             {1113, K::Button, "쪽지관리 기능을 기본으로", 12, 202, 120, 10, CS_AUTO_CHECK},
             {1117, K::Button, "시작 프로그램에 등록하기", 12, 216, 112, 10, CS_AUTO_CHECK},
             {1, K::Button, "설정", 196, 9, 50, 24, CS_DEFAULT_PUSH},
             {2, K::Button, "취소", 196, 37, 50, 24, CS_PUSH},
             {1032, K::Button, "지정된 색만", 195, 71, 57, 10,
              CS_HIDDEN | CS_AUTO_RADIO | CS_GROUP},
             {1033, K::Button, "아무 색이나", 195, 86, 57, 10, CS_HIDDEN | CS_AUTO_RADIO},
             {1042, K::Button, "소리 없음", 196, 125, 52, 9, CS_HIDDEN | CS_AUTO_RADIO | CS_GROUP},
             {1043, K::Button, "소리 지정", 196, 141, 52, 9, CS_HIDDEN | CS_AUTO_RADIO},
             {S, K::Static, "", 196, 153, 52, 9, CS_NONE},
             {1051, K::Button, "확인함", 196, 169, 52, 9, CS_HIDDEN | CS_AUTO_RADIO | CS_GROUP},
             {1052, K::Button, "확인하지 않음", 196, 188, 52, 9, CS_HIDDEN | CS_AUTO_RADIO},
             {S, K::Static, "알람 설정 기간 :", 122, 113, 68, 8, CS_HIDDEN},
             {1039, K::Edit, "", 192, 111, 12, 12, CS_HIDDEN},
             {1064, K::ComboBox, "", 208, 111, 33, 40, CS_HIDDEN | CS_DROP_DOWN_LIST},
             {1108, K::Button, "쪽지를 버릴 때 알람 확인하기", 122, 95, 130, 10,
              CS_HIDDEN | CS_AUTO_CHECK},
         }});

    t.push_back({IDD_NOTE_MANAGER,
                 "쪽지 관리하기",
                 362,
                 231,
                 "굴림",
                 9,
                 IDR_MANAGER_MENU,
                 {
                     {1078, K::ListBox, "", 0, 2, 140, 229, CS_OWNER_DRAW_VARIABLE},
                     {1087, K::Edit, "", 140, 2, 221, 229,
                      CS_MULTI_LINE | CS_AUTO_HSCROLL | CS_WANT_RETURN},
                 }});

    t.push_back({IDD_ALARM_RING,
                 "알람 작동",
                 199,
                 63,
                 "굴림체",
                 9,
                 0,
                 {
                     {1013, K::Button, "알람연장", 11, 20, 48, 10, CS_AUTO_RADIO | CS_GROUP},
                     {1015, K::Button, "쪽지버리기", 11, 39, 67, 10, CS_AUTO_RADIO},
                     {1020, K::Edit, "", 66, 19, 13, 13, CS_NONE},
                     {1021, K::ComboBox, "", 85, 19, 29, 46, CS_DROP_DOWN_LIST},
                     {S, K::Button, "알람을 연장하시겠습니까?", 5, 7, 131, 50, CS_GROUP_BOX},
                     {1017, K::Button, "SNOOZEALARM", 143, 41, 11, 12, CS_HIDDEN | CS_OWNER_DRAW},
                     {1019, K::Button, "TRASHNOTEBUT", 157, 41, 11, 12, CS_HIDDEN | CS_OWNER_DRAW},
                     {1, K::Button, "확인", 143, 7, 50, 24, CS_DEFAULT_PUSH},
                 }});

    t.push_back({IDD_RECEIVED_NOTE,
                 "솔마루 쪽지",
                 203,
                 81,
                 "굴림",
                 9,
                 0,
                 {
                     {2, K::Button, "확인", 47, 50, 50, 24, CS_PUSH},
                     {1, K::Button, "주소 등록", 106, 50, 50, 24, CS_DEFAULT_PUSH},
                     {1115, K::Static, "%s님으로부터 쪽지를 받았습니다.", 13, 22, 177, 20, CS_NONE},
                 }});

    t.push_back({IDD_ALARM_LIST,
                 "알람설정된 쪽지들",
                 314,
                 95,
                 "굴림체",
                 9,
                 0,
                 {
                     {2301, K::ListBox, "", 7, 5, 244, 72, CS_OWNER_DRAW_VARIABLE | CS_SORTED},
                     {1028, K::Button, "RETURNTONOTEBUT", 7, 77, 12, 14, CS_OWNER_DRAW},
                     {1029, K::Button, "TRASHNOTEBUT", 187, 77, 12, 14, CS_OWNER_DRAW},
                     {1030, K::Button, "CLEARALARMBUT", 101, 77, 12, 14, CS_OWNER_DRAW},
                     {1, K::Button, "확인", 258, 5, 50, 24, CS_DEFAULT_PUSH},
                     {1060, K::Button, "쪽지내용 보기", 20, 77, 63, 14, CS_PUSH},
                     {1061, K::Button, "알람지우기", 114, 77, 52, 14, CS_PUSH},
                     {1062, K::Button, "쪽지버리기", 200, 77, 52, 14, CS_PUSH},
                 }});

    t.push_back({IDD_NETWORK_SEND,
                 "네트워크  전송",
                 305,
                 153,
                 "굴림체",
                 9,
                 0,
                 {
                     {S, K::Button, " 받을 사람 ", 5, 5, 232, 142, CS_GROUP_BOX},
                     {1092, K::ListBox, "", 10, 20, 221, 101, CS_EXTENDED_SELECT},
                     {1093, K::Button, "추가", 11, 125, 40, 16, CS_PUSH},
                     {1094, K::Button, "편집", 55, 125, 40, 16, CS_PUSH},
                     {1095, K::Button, "지우기", 99, 125, 40, 16, CS_PUSH},
                     {1089, K::Button, "불러오기", 147, 125, 40, 16, CS_PUSH},
                     {1090, K::Button, "저장하기", 191, 125, 40, 16, CS_PUSH},
                     {1, K::Button, "전송", 246, 7, 50, 24, CS_DEFAULT_PUSH},
                     {2, K::Button, "닫기", 246, 35, 50, 24, CS_PUSH},
                 }});

    t.push_back({IDD_RECIPIENT,
                 "받을사람 추가",
                 250,
                 63,
                 "굴림체",
                 9,
                 0,
                 {
                     {S, K::Static, "받을 사람      :", 9, 9, 64, 8, CS_NONE},
                     {1088, K::Edit, "", 78, 5, 109, 13, CS_AUTO_HSCROLL},
                     {S, K::Static, "받는 사람 주소 :", 9, 26, 66, 8, CS_NONE},
                     {1072, K::Edit, "", 78, 23, 91, 13, CS_AUTO_HSCROLL},
                     {1, K::Button, "확인", 194, 5, 51, 24, CS_DEFAULT_PUSH},
                     {2, K::Button, "취소", 194, 33, 51, 24, CS_PUSH},
                     {S, K::Static, "(컴퓨터이름 또는 IP Address)", 7, 40, 114, 10, CS_NONE},
                     {1116, K::Button, "...", 172, 23, 15, 13, CS_PUSH},
                 }});

    t.push_back({IDD_SEND_PROGRESS,
                 "솔마루 쪽지",
                 215,
                 83,
                 "굴림체",
                 9,
                 0,
                 {
                     {S, K::Static, "~님에게 전송 중입니다.", 12, 11, 191, 10, CS_NONE},
                     {2, K::Button, "취소", 82, 52, 50, 24, CS_DEFAULT_PUSH},
                     {S, K::Static, "잠시 기다려 주십시오. 멈추려면 취소를 누르십시오", 8, 31, 199,
                      21, CS_NONE},
                 }});

    t.push_back({IDD_FIND,
                 "찾기",
                 250,
                 63,
                 "굴림체",
                 9,
                 0,
                 {
                     {S, K::Static, "찾을 내용 :", 9, 9, 46, 8, CS_NONE},
                     {1118, K::Edit, "", 56, 7, 130, 13, CS_AUTO_HSCROLL},
                     {1, K::Button, "찾기", 194, 5, 50, 24, CS_DEFAULT_PUSH},
                     {2, K::Button, "취소", 194, 33, 50, 24, CS_PUSH},
                 }});

    return t;
}

}  // namespace

const std::vector<DialogTemplate>& AllDialogTemplates() {
    static const std::vector<DialogTemplate> templates = BuildTemplates();
    return templates;
}

const DialogTemplate* FindDialogTemplate(unsigned id) {
    const auto& all = AllDialogTemplates();
    auto it =
        std::find_if(all.begin(), all.end(), [id](const DialogTemplate& d) { return d.id == id; });
    return it == all.end() ? nullptr : &*it;
}
