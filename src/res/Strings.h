// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The string table. Texts are the program's own, in Korean.
inline constexpr unsigned IDS_APP_TITLE = 57344;
// Our own line under a receiving failure that stands for several of its kind.
inline constexpr unsigned IDS_SAME_FAILURE_COUNT = 57520;
// Our own answer of the manager's search when no note holds the text.
inline constexpr unsigned IDS_FIND_NOTHING = 57530;
// Our own notice that a save went on without the user folder's lock.
inline constexpr unsigned IDS_SAVED_WITHOUT_LOCK = 57531;

// The text of id, or an empty string for an identifier the table does not hold.
QString LoadString(unsigned id);
// True if the table holds id.
bool HasString(unsigned id);
// The text of id with every "%1" replaced by arg (an empty arg leaves the rest as it is).
QString FormatString1(unsigned id, const QString& arg);
// The text with every "%1" replaced by arg, in one pass (arg itself is not searched again).
QString FormatText1(const QString& text, const QString& arg);
// The tool-tip part of a command's string ("\n쪽지로 가기" gives "쪽지로 가기").
QString ToolTipText(unsigned commandId);
