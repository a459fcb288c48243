// SPDX-License-Identifier: GPL-3.0-or-later
#include "note/DiscardQuestion.h"

#include "note/NotePainter.h"

unsigned DiscardQuestion(bool hasText, int alarmState, int skipAlarmDiscardConfirm) {
    switch (alarmState) {
        case AlarmNone:
            return hasText ? 57379 : 0;
        case AlarmSet:
            // Whoever asked not to be asked about alarms is not asked about the text either.
            if (skipAlarmDiscardConfirm != 0) return 0;
            return hasText ? 57380 : 57381;
        default:
            // A ringing note is being answered: its owner has seen it.
            return 0;
    }
}
