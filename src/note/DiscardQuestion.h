// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The question asked before a note is discarded, by what would be lost: the string id
// of the question (57379, 57380 or 57381), or 0 when the note goes without asking.
// alarmState: 0 none, 1 set, 2 ringing.
unsigned DiscardQuestion(bool hasText, int alarmState, int skipAlarmDiscardConfirm);
