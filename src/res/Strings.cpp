// SPDX-License-Identifier: GPL-3.0-or-later
#include "res/Strings.h"

#include <algorithm>
#include <iterator>

namespace {

struct StringEntry {
    unsigned id;
    const char* text;  // UTF-8
};

// Kept in ascending id order: looked up by binary search.
constexpr StringEntry kStrings[] = {
    // Tool tips of the manager tool bar: "\n" + tip (no status-bar prompt).
    {1, "\n쪽지로 가기"},
    {32786, "\n글자모양"},
    {32788, "\n오려두기"},
    {32789, "\n복사하기"},
    {32795, "\n붙이기"},
    {32796, "\n네트워크 전송"},
    {32799, "\n쪽지 접기"},
    {32819, "\n인쇄"},
    {32859, "\n알람 설정/해제"},
    {32860, "\n새 쪽지"},
    {32861, "\n쪽지 불러오기"},
    {32862, "\n쪽지 저장하기"},
    {32863, "\n쪽지 펼치기"},
    {32864, "\n쪽지 버리기"},
    {32869, "\n아래로 이동"},
    {32870, "\n위로 이동"},

    // Messages.
    {57344, "솔마루 쪽지"},
    {57345, "분은 0에서 59까지 가능합니다."},
    {57346, "알람 시간은 현재 시간 이후로만 설정할 수 있습니다."},
    {57347, "소리 파일 (*.wav)|*.wav|모든 파일 (*.*)|*.*||"},
    {57348, "알람 소리 찾아보기"},
    {57349, "쪽지 생성 소리 찾아보기"},
    {57350, "쪽지 삭제 소리 찾아보기"},
    {57351, "기본 연장시간은 0보다 큰숫자만 가능합니다."},
    {57354, "컴퓨터의 주소(IP 주소)는 숫자와 . 만 허용됩니다."},
    {57360, "\"%1\"이 손상 되었습니다. 이전 상태로 되돌릴 수 없습니다."},
    {57361, "현재 상태를 저장할 수 없습니다."},
    {57362, "쪽지의 색을 지정할 수 없습니다."},
    {57363, "쪽지를 모두 버릴까요 ?"},
    {57364, "쪽지 꾸러미 파일 (*.dsk)|*.dsk||"},
    {57365, "쪽지 꾸러미 저장하기"},
    {57366, "화면에 있는 쪽지를 모두 버릴까요 ?"},
    {57367, "쪽지 꾸러미 불러오기"},
    {57369, "쪽지를 받는 도중에 문제가 발생했습니다."},
    {57370, "상대편 컴퓨터가 접속하는 과정에 문제가 생겼습니다."},
    {57371, "메모리 부족으로 쪽지를 받을 수 없습니다."},
    {57372, "\"%1\"님으로부터 쪽지를 받았습니다."},
    {57373, "%1 에서 쪽지를 받는 도중에 문제가 발생했습니다."},
    {57374, "솔마루쪽지의 과거 상태를 저장했던 파일이 손상되었습니다."},
    {57375, "현재 색 바꾸기"},
    {57376, "%d년 %d월 %d일 %s %d시 %d분"},
    {57377, "쪽지의 내용이 너무 많습니다."},
    {57378, "알람설정을 취소 하시겠습니까?"},
    {57379, "쪽지에 내용이 있습니다. 쪽지를 정말 버릴까요?"},
    {57380, "쪽지내용이 있거나 또는 알람이 설정되어 있습니다. 쪽지를 정말 버릴까요?"},
    {57381, "알람이 설정되어 있습니다. 쪽지를 정말 버릴까요?"},
    {57382, "파일이 너무 큽니다."},
    {57383, "읽을수 없는 파일입니다."},
    {57384, "다른 쪽지의 내용이 너무 많습니다."},
    {57385, "파일을 만들 수 없습니다."},
    {57386, "텍스트 파일 (*.txt)|*.txt|모든 파일 (*.*)|*.*||"},
    {57387, "불러오기"},
    {57388, "저장하기"},
    {57389, "%1님은 솔마루쪽지를 사용하지 않습니다."},
    {57390, "%1님과 연결이 안됩니다.\n컴퓨터가 꺼져있거나 잘못된 주소 입니다."},
    {57391, "%1님에게서 응답이 없습니다. 전송을 중단합니다."},
    {57392, "%1님에게 쪽지를 전송하는 동안 문제가 발생하였습니다."},
    {57393, "자기 자신에게는 쪽지를 보낼 수 없습니다.\n"},
    {57394, "네트워크를 사용할 수 없습니다."},
    {57395, "%1님에게 접속할 수 없습니다."},
    {57396, "제목 없음"},
    {57397, "받을 사람 수정"},
    {57398, "받을 사람 이름을 입력하십시오."},
    {57399, "받을 사람 주소를 입력하십시오."},
    {57402, "선택된 사람을 목록에서 삭제하시겠습니까?"},
    {57403, "주소 파일 (*.uip)|*.uip||"},
    {57404, "받을 사람을 선택하여 주십시오."},
    {57405, "%d명에게 쪽지를 보냈습니다."},
    {57406, "\"%1\"에게 전송중입니다."},
    {57415, "솔마루 쪽지"},
    {57500, "알람이 울리고 있습니다."},
    {57504, "이미 등록된 주소입니다."},
    {57520, "같은 문제가 모두 %1번 있었습니다."},
    {57530, "찾는 내용이 없습니다."},
    {57531, "다른 컴퓨터가 사용자 폴더의 잠금을 풀지 않아 잠금 없이 저장했습니다."},
};

static_assert(std::is_sorted(std::begin(kStrings), std::end(kStrings),
                             [](const StringEntry& a, const StringEntry& b) {
                                 return a.id < b.id;
                             }),
              "string table must stay sorted by id");

const StringEntry* Find(unsigned id) {
    auto it = std::lower_bound(std::begin(kStrings), std::end(kStrings), id,
                               [](const StringEntry& e, unsigned key) { return e.id < key; });
    if (it == std::end(kStrings) || it->id != id) return nullptr;
    return it;
}

// Longest tool tip the tool bar shows.
constexpr qsizetype kMaxToolTip = 79;

}  // namespace

QString LoadString(unsigned id) {
    const StringEntry* e = Find(id);
    return e ? QString::fromUtf8(e->text) : QString();
}

bool HasString(unsigned id) {
    return Find(id) != nullptr;
}

QString FormatText1(const QString& text, const QString& arg) {
    QString out;
    out.reserve(text.size() + arg.size());
    qsizetype from = 0;
    for (qsizetype at; (at = text.indexOf(QStringLiteral("%1"), from)) >= 0; from = at + 2) {
        out += QStringView(text).mid(from, at - from);
        out += arg;
    }
    out += QStringView(text).mid(from);
    return out;
}

QString FormatString1(unsigned id, const QString& arg) {
    return FormatText1(LoadString(id), arg);
}

QString ToolTipText(unsigned commandId) {
    const QString text = LoadString(commandId);
    const qsizetype lineBreak = text.indexOf(QLatin1Char('\n'));
    if (lineBreak < 0) return QString();
    return text.mid(lineBreak + 1, kMaxToolTip);
}
