// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

#include "note/NoteEdit.h"

// The manager's editor: a note's edit rules (the byte limit with its message, "?" for what
// CP949 cannot carry, CR LF line breaks) without the note's keys, in a plain frame with
// lines that scroll sideways instead of wrapping. Losing the keyboard focus commits it.
class CManagerEdit : public CNoteEdit {
    Q_OBJECT
public:
    explicit CManagerEdit(QWidget* parent);
    // Called after the edit's own handling whenever it loses the focus to another window
    // or control (not to a menu, which leaves it where it is).
    std::function<void()> onFocusLost;

protected:
    void focusOutEvent(QFocusEvent* e) override;
};
