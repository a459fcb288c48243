// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "note/DiscardQuestion.h"
#include "note/NotePainter.h"

namespace {

TEST(DiscardQuestion, EveryRowOfTheTable) {
    struct Row {
        bool text;
        int state;
        int skip;
        unsigned question;
    };
    const Row rows[] = {
        {true, AlarmSet, 0, 57380},  {true, AlarmSet, 1, 0},      {true, AlarmRinging, 0, 0},
        {true, AlarmRinging, 1, 0},  {true, AlarmNone, 0, 57379}, {true, AlarmNone, 1, 57379},
        {false, AlarmSet, 0, 57381}, {false, AlarmSet, 7, 0},     {false, AlarmRinging, 0, 0},
        {false, AlarmNone, 0, 0},    {false, AlarmNone, 1, 0},
    };
    for (const Row& r : rows)
        EXPECT_EQ(DiscardQuestion(r.text, r.state, r.skip), r.question)
            << "text " << r.text << " state " << r.state << " skip " << r.skip;
}

}  // namespace
