// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/AlarmTime.h"

#include <algorithm>
#include <limits>

namespace {

std::time_t SystemClock() {
    return std::time(nullptr);
}

AlarmClockFn g_clock = &SystemClock;

bool FitsTime32(std::int64_t value) {
    return value >= std::numeric_limits<std::int32_t>::min() &&
           value <= std::numeric_limits<std::int32_t>::max();
}

}  // namespace

std::time_t AlarmNow() {
    return g_clock();
}

void SetAlarmClock(AlarmClockFn clock) {
    g_clock = clock ? clock : &SystemClock;
}

void SplitLocalTime(bool addHalfHour, int& year, int& month, int& day, int& hour, int& minute,
                    int& second, QString& label, std::int64_t time, bool korean) {
    std::time_t t = time == 0 ? AlarmNow() : static_cast<std::time_t>(time);
    // Thirty minutes on the calendar time carries through every field, and stays right
    // across a change of daylight-saving time.
    if (addHalfHour) t += 30 * 60;
    std::tm local{};
    localtime_r(&t, &local);
    year = local.tm_year;
    month = local.tm_mon + 1;
    day = local.tm_mday;
    hour = local.tm_hour;
    minute = local.tm_min;
    second = local.tm_sec;
    if (hour < 12) {
        label = korean ? QStringLiteral("오전") : QStringLiteral("AM");
        if (hour == 0) hour = 12;
    } else {
        label = korean ? QStringLiteral("오후") : QStringLiteral("PM");
        if (hour > 12) hour -= 12;
    }
}

int To24Hour(int hour12, bool am) {
    if (am) return hour12 == 12 ? 0 : hour12;
    return hour12 == 12 ? 12 : hour12 + 12;
}

std::optional<int> ParseWholeNumber(const QString& text) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, 10);
    if (!ok) return std::nullopt;
    return value;
}

int LenientNumber(const QString& text) {
    const QString t = text.trimmed();
    int end = 0;
    if (end < t.size() && (t[end] == '-' || t[end] == '+')) ++end;
    while (end < t.size() && t[end] >= '0' && t[end] <= '9') ++end;
    bool ok = false;
    const int value = t.left(end).toInt(&ok, 10);
    return ok ? value : 0;
}

std::optional<std::int32_t> LocalMoment(int year, int month, int day, int hour24, int minute) {
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour24;
    local.tm_min = minute;
    local.tm_sec = 0;
    local.tm_isdst = -1;
    const std::time_t t = mktime(&local);
    // With 0 seconds a real result is never -1, so -1 is always the failure.
    if (t == static_cast<std::time_t>(-1) || !FitsTime32(t)) return std::nullopt;
    return static_cast<std::int32_t>(t);
}

AlarmInputCheck CheckAlarmInput(const AlarmInput& input, std::int64_t now) {
    AlarmInputCheck check;
    const std::optional<int> minute = ParseWholeNumber(input.minute);
    if (!minute || *minute < 0 || *minute > 59) {
        check.result = AlarmInputResult::BadMinute;
        return check;
    }
    const int hour = To24Hour(LenientNumber(input.hour), input.am);
    const std::optional<std::int32_t> t =
        LocalMoment(LenientNumber(input.year), LenientNumber(input.month), LenientNumber(input.day),
                    hour, *minute);
    if (!t || !(now < *t)) {
        check.result = AlarmInputResult::NotLater;
        return check;
    }
    check.result = AlarmInputResult::Accepted;
    check.time = *t;
    return check;
}

QString FormatAlarmText(std::int32_t time) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    QString label;
    SplitLocalTime(false, year, month, day, hour, minute, second, label, time, true);
    return QString::asprintf("%d-%02d-%02d ", year + 1900, month, day) + label +
           QString::asprintf(" %02d:%02d", hour, minute);
}

int CompareAlarmKeys(std::int32_t timeA, std::string_view textA, std::int32_t timeB,
                     std::string_view textB) {
    if (timeA != timeB) return timeA < timeB ? -1 : 1;
    constexpr std::size_t kCompared = 99;
    textA = textA.substr(0, std::min(textA.size(), kCompared));
    textB = textB.substr(0, std::min(textB.size(), kCompared));
    const std::size_t n = std::min(textA.size(), textB.size());
    for (std::size_t i = 0; i < n; ++i) {
        const auto a = static_cast<unsigned char>(textA[i]);
        const auto b = static_cast<unsigned char>(textB[i]);
        if (a != b) return a < b ? -1 : 1;
    }
    if (textA.size() == textB.size()) return 0;
    return textA.size() < textB.size() ? -1 : 1;
}

std::optional<std::int32_t> SnoozeSeconds(std::int64_t amount, int unit) {
    std::int64_t perUnit = 60;
    if (unit == 1) perUnit = 3600;
    if (unit == 2) perUnit = 86400;
    if (!FitsTime32(amount)) return std::nullopt;
    const std::int64_t seconds = amount * perUnit;  // cannot overflow 64 bits
    if (!FitsTime32(seconds)) return std::nullopt;
    return static_cast<std::int32_t>(seconds);
}

std::optional<std::int32_t> SnoozeMoment(std::int64_t now, std::int64_t seconds) {
    if (!FitsTime32(now) || !FitsTime32(seconds) || !FitsTime32(now + seconds)) return std::nullopt;
    return static_cast<std::int32_t>(now + seconds);
}
