// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>

#include "platform/Rect.h"

class CNote;
class QWidget;
struct NoteSettings;

// What a note asks of the program around it.
class NoteHost {
public:
    virtual ~NoteHost() = default;

    // The preferences a note follows: whether notes are shown, whether discarding asks
    // about an alarm.
    virtual const NoteSettings& Settings() const = 0;
    // Where a new note's file choosers start.
    virtual QString WorkFolder() const = 0;
    // Every note, in creation and load order: a note's question holds them all.
    virtual const QList<CNote*>& Notes() const = 0;
    // Input to every note, off while a note's question is up.
    virtual void EnableNotes(bool enable) = 0;
    // 1 while a dialog opened on the notes' behalf is up: notes then act on no system
    // command and grey discarding and sending.
    virtual int NoteDialogOpen() const = 0;
    // A note's question opens (1) or has closed (back to what it was).
    virtual void SetNoteDialogOpen(int open) = 0;

    // Something the state file keeps of the note changed: the desktop is saved soon.
    virtual void NoteChanged() = 0;
    // The note lost the focus after typing: the desktop is saved now.
    virtual void SaveDesktopState() = 0;
    // The note is gone: no list may keep it.
    virtual void UnregisterNote(CNote* note) = 0;
    // The new-note button (32866): a note at a free place, in the default colour.
    virtual CNote* CreateNote(const RECT* place, int colour) = 0;

    // The note's alarm: set with the dialog centred on anchor (32791), cancelled after a
    // question (32792), and answered when it rings (true when the press went to the answer).
    virtual void SetAlarm(CNote* note, QWidget* anchor) = 0;
    virtual void CancelAlarm(CNote* note) = 0;
    virtual bool AnswerRing(CNote* note) = 0;
    // The note cleared its alarm: it leaves the list of set alarms, or the ring.
    virtual void RemoveAlarmNote(CNote* note) = 0;
    virtual void RemoveRingingNote(CNote* note) = 0;

    // 0 while the network does not run: sending is greyed.
    virtual int NetworkReady() const = 0;
    // Command 32796 and Ctrl+S: the send dialog.
    virtual void SendNote(CNote* note) = 0;
    // Command 32819, and the printer set-up of 32820.
    virtual void PrintNote(CNote* note) = 0;
    virtual void OnPrinterSetup() = 0;
};
