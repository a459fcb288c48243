// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <ctime>

#include "common/TimeOf.h"
#include "settings/AlarmTime.h"

namespace {

// Checks the arithmetic behind alarms: splitting a moment into 12-hour fields, reading the
// dialog's fields back into a moment, the list's text and order, when an alarm is due, and how far
// it can be snoozed. Expected moments come from SeoulTime, so the fixture sets the local zone to
// Asia/Seoul before each test; otherwise the wall-clock results would shift with the machine's
// zone. The tests work on plain values, and the one that needs a current time installs FakeNow and
// takes it out again.
class AlarmTime : public ::testing::Test {
protected:
    void SetUp() override {
        // The last argument 1 replaces a TZ that is already set, and tzset makes the C library
        // read the new value.
        setenv("TZ", "Asia/Seoul", 1);
        tzset();
    }
};

// The moment FakeNow returns; a test sets it before installing the clock.
std::time_t g_now = 0;
std::time_t FakeNow() {
    return g_now;
}

TEST_F(AlarmTime, HalfHourLaterCarriesThroughHourDayMonthAndYear) {
    struct Case {
        std::int32_t time;
        // The year counts from 1900 but the month from 1, so March 2006 is 106 and 3.
        int year, month, day, hour, minute;
        const char* label;
    } cases[] = {
        {SeoulTime(2006, 3, 15, 23, 45, 30), 106, 3, 16, 12, 15, "오전"},
        {SeoulTime(2006, 3, 15, 11, 50), 106, 3, 15, 12, 20, "오후"},
        {SeoulTime(2006, 1, 31, 23, 40), 106, 2, 1, 12, 10, "오전"},
        {SeoulTime(2006, 12, 31, 23, 59), 107, 1, 1, 12, 29, "오전"},
        {SeoulTime(2006, 3, 15, 14, 5), 106, 3, 15, 2, 35, "오후"},
    };
    for (const Case& c : cases) {
        int year, month, day, hour, minute, second;
        QString label;
        // Both flags are on: half an hour is added and the label is Korean. 23:45:30 on 15 March
        // becomes 00:15:30 on the 16th, which reads 12:15 오전.
        SplitLocalTime(true, year, month, day, hour, minute, second, label, c.time, true);
        EXPECT_EQ(year, c.year) << c.time;
        EXPECT_EQ(month, c.month) << c.time;
        EXPECT_EQ(day, c.day) << c.time;
        EXPECT_EQ(hour, c.hour) << c.time;
        EXPECT_EQ(minute, c.minute) << c.time;
        EXPECT_EQ(label, QString::fromUtf8(c.label)) << c.time;
    }
}

TEST_F(AlarmTime, WithoutHalfHourZeroMeansTheAlarmClockAndLabelsFollowTheLanguage) {
    g_now = SeoulTime(2006, 3, 15, 0, 7, 42);
    SetAlarmClock(&FakeNow);
    int year, month, day, hour, minute, second;
    QString label;
    // A time of 0 is replaced by the installed clock's 00:07:42, which reads 12:07:42 AM.
    SplitLocalTime(false, year, month, day, hour, minute, second, label, 0, false);
    // The fake clock goes before the checks; the second split passes a real time and needs no
    // clock.
    SetAlarmClock(nullptr);
    EXPECT_EQ(year, 106);
    EXPECT_EQ(day, 15);
    EXPECT_EQ(hour, 12);
    EXPECT_EQ(minute, 7);
    EXPECT_EQ(second, 42);
    EXPECT_EQ(label, "AM");
    SplitLocalTime(false, year, month, day, hour, minute, second, label,
                   SeoulTime(2006, 3, 15, 12, 0), false);
    EXPECT_EQ(hour, 12);
    EXPECT_EQ(label, "PM");
}

TEST_F(AlarmTime, TwelveHourClockToTwentyFour) {
    const struct {
        int hour;
        bool am;
        int expected;
    } cases[] = {{12, true, 0},   {1, true, 1},   {11, true, 11},
                 {12, false, 12}, {1, false, 13}, {11, false, 23}};
    // Only 12 is irregular: 12 AM becomes 0 and 12 PM stays 12. Other PM hours gain 12, so 11
    // becomes 23.
    for (const auto& c : cases) EXPECT_EQ(To24Hour(c.hour, c.am), c.expected) << c.hour << c.am;
}

TEST_F(AlarmTime, AcceptingTheDialogFields) {
    const std::int64_t now = SeoulTime(2006, 3, 15, 10, 5, 30);
    // The defaults give 16 March 2006 at 12 AM, which is later than now, so a case names only the
    // fields it varies.
    auto input = [](const char* minute, const char* hour = "12", bool am = true,
                    const char* day = "16", const char* month = "3") {
        AlarmInput in;
        in.year = "2006";
        in.month = month;
        in.day = day;
        in.hour = hour;
        in.minute = minute;
        in.am = am;
        return in;
    };
    // 오전 12:05 is just after midnight, 오후 12:05 just after noon.
    AlarmInputCheck c = CheckAlarmInput(input("5"), now);
    // The time is compared only after the input is known to be accepted.
    ASSERT_EQ(c.result, AlarmInputResult::Accepted);
    EXPECT_EQ(c.time, SeoulTime(2006, 3, 16, 0, 5));
    c = CheckAlarmInput(input("5", "12", false), now);
    EXPECT_EQ(c.time, SeoulTime(2006, 3, 16, 12, 5));
    // A minute off the list is fine; anything but 0-59 is not.
    c = CheckAlarmInput(input("7"), now);
    EXPECT_EQ(c.result, AlarmInputResult::Accepted);
    EXPECT_EQ(c.time, SeoulTime(2006, 3, 16, 0, 7));
    for (const char* bad : {"60", "-1", "ab", "", "5x", "99999999999"})
        EXPECT_EQ(CheckAlarmInput(input(bad), now).result, AlarmInputResult::BadMinute) << bad;
    // The current minute is never later than now: the built time has 0 seconds.
    EXPECT_EQ(CheckAlarmInput(input("5", "10", true, "15"), now).result,
              AlarmInputResult::NotLater);
    // 10:06:00 is 30 seconds after now, while 10:05:00 above is 30 seconds before it.
    EXPECT_EQ(CheckAlarmInput(input("6", "10", true, "15"), now).result,
              AlarmInputResult::Accepted);
    // 31 April is 1 May.
    c = CheckAlarmInput(input("0", "9", true, "31", "4"), now);
    EXPECT_EQ(c.time, SeoulTime(2006, 5, 1, 9, 0));
    // No year chosen, or a year whose moments a 32-bit time cannot hold: refused.
    AlarmInput noYear = input("0");
    noYear.year.clear();
    // A missing year has no result of its own; it is reported as NotLater.
    EXPECT_EQ(CheckAlarmInput(noYear, now).result, AlarmInputResult::NotLater);
    AlarmInput late = input("0");
    // Signed 32-bit seconds end in January 2038, so 2099 does not fit.
    late.year = "2099";
    EXPECT_EQ(CheckAlarmInput(late, now).result, AlarmInputResult::NotLater);
}

TEST_F(AlarmTime, AlarmTextForTheList) {
    // The hour is padded to two digits after the label: 15:05 gives 오후 03:05.
    EXPECT_EQ(FormatAlarmText(SeoulTime(2006, 3, 15, 15, 5)), "2006-03-15 오후 03:05");
    EXPECT_EQ(FormatAlarmText(SeoulTime(2030, 12, 1, 0, 9)), "2030-12-01 오전 12:09");
}

TEST_F(AlarmTime, ListOrderByTimeThenTextBytes) {
    const std::int32_t nine = SeoulTime(2006, 3, 15, 9, 0), half = SeoulTime(2006, 3, 15, 8, 30);
    // The texts are in the opposite order to the times, which shows that time decides first.
    EXPECT_LT(CompareAlarmKeys(half, "z", nine, "a"), 0);
    EXPECT_GT(CompareAlarmKeys(nine, "a", half, "z"), 0);
    EXPECT_LT(CompareAlarmKeys(nine, "a", nine, "b"), 0);
    EXPECT_LT(CompareAlarmKeys(nine, "ab", nine, "abc"), 0);  // a prefix first
    EXPECT_GT(CompareAlarmKeys(nine, "abc", nine, "ab"), 0);
    EXPECT_EQ(CompareAlarmKeys(nine, "same", nine, "same"), 0);
    // 0xB0 is 176, above 'a' at 97; as a signed char it would be -80 and sort first.
    EXPECT_GT(CompareAlarmKeys(nine, "\xB0\xA1", nine, "a"), 0);  // bytes are unsigned
    // Only the first 99 bytes count.
    const std::string common(99, 'x');
    EXPECT_EQ(CompareAlarmKeys(nine, common + "a", nine, common + "b"), 0);
    // 98 bytes against the 99 that count: the shorter text is still a prefix and comes first.
    EXPECT_LT(CompareAlarmKeys(nine, common.substr(0, 98), nine, common + "b"), 0);
}

TEST_F(AlarmTime, DueOnlyOnceTheAlarmSecondHasPassed) {
    const std::int32_t alarm = SeoulTime(2006, 3, 15, 10, 5);
    // The alarm's own second is not yet due; one second later is. Of the states 0, 1 and 2, only 1
    // comes due.
    EXPECT_FALSE(AlarmDue(1, alarm, alarm));
    EXPECT_TRUE(AlarmDue(1, alarm, alarm + 1));
    EXPECT_FALSE(AlarmDue(0, alarm, alarm + 1));
    EXPECT_FALSE(AlarmDue(2, alarm, alarm + 1));
}

TEST_F(AlarmTime, SnoozeLengthAndMomentStayInside32Bits) {
    // Unit 0 is minutes, 1 hours and 2 days, so 3 gives 180, 10800 or 259200 seconds.
    EXPECT_EQ(SnoozeSeconds(3, 0), 180);
    EXPECT_EQ(SnoozeSeconds(3, 1), 10800);
    EXPECT_EQ(SnoozeSeconds(3, 2), 3 * 86400);
    EXPECT_EQ(SnoozeSeconds(3, -1), 180);  // no unit chosen: minutes
    EXPECT_EQ(SnoozeSeconds(-2, 0), -120);
    // 24855 days are 2147472000 seconds, just under INT_MAX at 2147483647; one more day makes
    // 2147558400 and yields no value.
    EXPECT_EQ(SnoozeSeconds(24855, 2), 24855 * 86400);
    EXPECT_EQ(SnoozeSeconds(24856, 2), std::nullopt);
    EXPECT_EQ(SnoozeSeconds(-24856, 2), std::nullopt);
    EXPECT_EQ(SnoozeSeconds(INT_MAX, 0), std::nullopt);
    EXPECT_EQ(SnoozeSeconds(std::int64_t(INT_MAX) + 1, 0), std::nullopt);
    EXPECT_EQ(SnoozeMoment(INT_MAX - 10, 10), INT_MAX);
    EXPECT_EQ(SnoozeMoment(INT_MAX - 10, 11), std::nullopt);
    // A moment of 0 is a valid result, distinct from nullopt.
    EXPECT_EQ(SnoozeMoment(1000, -1000), 0);
    // The sum would be INT_MIN - 1, so the lower end is guarded too.
    EXPECT_EQ(SnoozeMoment(INT_MIN + 5, -6), std::nullopt);
}

}  // namespace
