// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <ctime>

// The time stamp a note inserts (string 57376), in local time:
// "2006년 7월 6일 오후 3시 5분" at 15:05 on 6 July 2006.
QString FormatTimeStamp(std::time_t time);
