// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <ctime>

// Calendar seconds of a UTC time.
inline std::int64_t UtcTime(int year, int month, int day, int hour, int minute, int second = 0) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return timegm(&t);
}

// Calendar seconds of a local time in Seoul (UTC+9, no daylight-saving time).
inline std::int32_t SeoulTime(int year, int month, int day, int hour, int minute, int second = 0) {
    return static_cast<std::int32_t>(UtcTime(year, month, day, hour, minute, second) - 9 * 3600);
}
