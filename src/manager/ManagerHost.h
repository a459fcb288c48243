// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include "platform/Rect.h"

class CCmdTarget;
class CNote;
class QWidget;

// What the note manager asks of the program around it.
class ManagerHost {
public:
    virtual ~ManagerHost() = default;

    // "새 쪽지" and a new note of a text file: at a free place, in the default colour.
    virtual CNote* CreateNote(const RECT* place, int colour) = 0;
    // Text typed in the editor went into its note: the desktop is saved now.
    virtual void SaveDesktopState() = 0;
    // The folder whose "ZUVEVEVE.INI" keeps the manager's place.
    virtual QString UserFolder() const = 0;
    // Where the manager's text-file choosers start.
    virtual QString WorkFolder() const = 0;
    // The selected note's alarm: the setting dialog centred on anchor (the manager), and
    // the question before it is cleared.
    virtual void SetAlarm(CNote* note, QWidget* anchor) = 0;
    virtual void CancelAlarm(CNote* note) = 0;
    // Sends the selected note (32796).
    virtual void SendNote(CNote* note) = 0;
    // Prints the selected note (32819); the printer set-up (32820).
    virtual void PrintNote(CNote* note) = 0;
    virtual void OnPrinterSetup() = 0;
    // Where the commands the manager does not carry out itself go on (fold all, ...).
    virtual CCmdTarget* CommandRoute() = 0;
    // False once the program has begun to end: the manager brings no note forward then.
    virtual bool IsWindow() const = 0;
};
