// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

struct NoteSettings;

// What the alarm clock asks of the program around it.
class AlarmHost {
public:
    virtual ~AlarmHost() = default;

    // The alarm sound, and the snooze the answer dialog proposes.
    virtual const NoteSettings& Settings() const = 0;
    // The notes take no input while a ring is being answered.
    virtual void EnableNotes(bool enable) = 0;
    // 1 while the alarm-setting dialog or the alarm list is open on the notes' behalf.
    virtual void SetNoteDialogOpen(int open) = 0;
    // False once the program has begun to end: no more notices, no more rings.
    virtual bool IsWindow() const = 0;
};
