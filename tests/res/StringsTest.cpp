// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "res/CommandIds.h"
#include "res/Menus.h"
#include "res/Strings.h"

TEST(Strings, TitleAndEscapes) {
    EXPECT_EQ(LoadString(IDS_APP_TITLE), QStringLiteral("솔마루 쪽지"));
    EXPECT_EQ(LoadString(57415), LoadString(IDS_APP_TITLE));
    EXPECT_EQ(LoadString(57393), QStringLiteral("자기 자신에게는 쪽지를 보낼 수 없습니다.\n"));
    EXPECT_TRUE(LoadString(57360).startsWith(QStringLiteral("\"%1\"이 손상")));
    EXPECT_EQ(LoadString(57390).count(QLatin1Char('\n')), 1);
}

TEST(Strings, UnknownIdsAreEmpty) {
    // Gaps inside the message range and around it.
    for (unsigned id : {0u, 57352u, 57368u, 57400u, 57501u, 57505u, 2u, 32866u}) {
        EXPECT_FALSE(HasString(id)) << id;
        EXPECT_TRUE(LoadString(id).isEmpty()) << id;
        EXPECT_TRUE(FormatString1(id, QStringLiteral("x")).isEmpty()) << id;
        EXPECT_TRUE(ToolTipText(id).isEmpty()) << id;
    }
}

TEST(Strings, FormatString1) {
    struct Case {
        unsigned id;
        QString arg;
        QString expected;
    };
    const Case cases[] = {
        {57389, QStringLiteral("철수"), QStringLiteral("철수님은 솔마루쪽지를 사용하지 않습니다.")},
        {57389, QString(), QStringLiteral("님은 솔마루쪽지를 사용하지 않습니다.")},
        {57372, QStringLiteral("영희"), QStringLiteral("\"영희\"님으로부터 쪽지를 받았습니다.")},
        // An argument holding the placeholder is not expanded a second time.
        {57395, QStringLiteral("%1"), QStringLiteral("%1님에게 접속할 수 없습니다.")},
        // A text without "%1" stays as it is; printf-style markers are left alone.
        {57376, QStringLiteral("x"), QStringLiteral("%d년 %d월 %d일 %s %d시 %d분")},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatString1(c.id, c.arg), c.expected) << c.id;
}

TEST(Strings, FormatText1ReplacesEveryPlaceholder) {
    struct Case {
        const char* text;
        const char* arg;
        const char* expected;
    };
    const Case cases[] = {
        {"%1와 %1", "A", "A와 A"}, {"%1%1", "", ""},       {"끝에 %1", "B", "끝에 B"},
        {"%", "x", "%"},           {"%2 %1", "y", "%2 y"}, {"", "z", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatText1(QString::fromUtf8(c.text), QString::fromUtf8(c.arg)),
                  QString::fromUtf8(c.expected))
            << c.text;
}

TEST(Strings, EveryToolBarButtonHasATip) {
    for (unsigned id : ManagerToolBarButtons()) {
        if (id == 0) continue;
        EXPECT_TRUE(LoadString(id).startsWith(QLatin1Char('\n'))) << id;
        EXPECT_FALSE(ToolTipText(id).isEmpty()) << id;
    }
    EXPECT_EQ(ToolTipText(ID_GOTO_NOTE), QStringLiteral("쪽지로 가기"));
    EXPECT_EQ(ToolTipText(ID_TOGGLE_ALARM), QStringLiteral("알람 설정/해제"));
    EXPECT_EQ(ToolTipText(ID_FONT), QStringLiteral("글자모양"));
    // A message has no line break before its text, so it gives no tip.
    EXPECT_TRUE(ToolTipText(57344).isEmpty());
    // A message whose only break is inside gives what follows it.
    EXPECT_EQ(ToolTipText(57390), QStringLiteral("컴퓨터가 꺼져있거나 잘못된 주소 입니다."));
}
