// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string_view>

// Time arithmetic of alarms, free of windows. Alarm moments are signed 32-bit counts of
// seconds since 1970-01-01 00:00 UTC, as the desktop state file stores them.

// The one clock of the alarm code: calendar seconds now. Tests install their own
// (nullptr: back to the system clock).
using AlarmClockFn = std::time_t (*)();
std::time_t AlarmNow();
void SetAlarmClock(AlarmClockFn clock);

// Local-time parts of time (0: now) with the 12-hour clock: year since 1900, month 1-12,
// hour 1-12 and label "오전"/"오후" (korean) or "AM"/"PM". With addHalfHour the moment
// is 30 minutes later, carried through hour, day, month and year.
void SplitLocalTime(bool addHalfHour, int& year, int& month, int& day, int& hour, int& minute,
                    int& second, QString& label, std::int64_t time, bool korean);

// 12-hour clock to 24-hour clock: 오전 12 is 0, 오후 1-11 are 13-23.
int To24Hour(int hour12, bool am);

// A text that is one whole number (surrounding blanks allowed), as the dialogs read
// numeric fields; nullopt otherwise or when it does not fit 32 bits.
std::optional<int> ParseWholeNumber(const QString& text);
// A text read as a number without checking: its leading whole number, else 0.
int LenientNumber(const QString& text);

// The local moment year-month-day hour:minute:00 (four-digit year, month 1-12, days past
// the month's end roll over) with daylight-saving time as the C library decides;
// nullopt when it cannot be converted or does not fit a signed 32-bit time.
std::optional<std::int32_t> LocalMoment(int year, int month, int day, int hour24, int minute);

// What the alarm-setting dialog makes of its fields when accepted at now.
struct AlarmInput {
    QString year, month, day, hour, minute;  // texts of the boxes
    bool am = true;
};
enum class AlarmInputResult { Accepted, BadMinute, NotLater };
struct AlarmInputCheck {
    AlarmInputResult result = AlarmInputResult::NotLater;
    std::int32_t time = 0;  // when accepted
};
AlarmInputCheck CheckAlarmInput(const AlarmInput& input, std::int64_t now);

// "2006-03-15 오후 03:05" for an alarm moment, in local time.
QString FormatAlarmText(std::int32_t time);

// Alarm-list order: earlier first; equal times by the first 99 bytes of the texts,
// unsigned, a prefix first. Negative, zero or positive.
int CompareAlarmKeys(std::int32_t timeA, std::string_view textA, std::int32_t timeB,
                     std::string_view textB);

// Due once the current second is later than the alarm second.
inline bool AlarmDue(int alarmState, std::int32_t alarmTime, std::int64_t now) {
    return alarmState == 1 && alarmTime < now;
}

// Snooze length for amount in unit 0 minutes, 1 hours, 2 days (anything else: minutes);
// nullopt when it does not fit a signed 32-bit count of seconds.
std::optional<std::int32_t> SnoozeSeconds(std::int64_t amount, int unit);
// now + seconds, or nullopt when that moment does not fit a signed 32-bit time.
std::optional<std::int32_t> SnoozeMoment(std::int64_t now, std::int64_t seconds);
