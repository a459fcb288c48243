// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <map>
#include <memory>

#include "platform/Messages.h"

class QTimer;

// CCmdTarget: anything that receives the program's numbered messages and commands.
//
// Each target keeps a table from command identifier to handler; menus, tool bars,
// keys, the command socket and posted commands all end in that table. Messages
// posted with PostMessage are queued on Qt's event queue and handled by the target's
// WindowProc in posting order; a target that is gone simply drops its queue.
// Timers are keyed by the program's timer numbers and arrive as WM_TIMER. WindowProc hands
// each message the program numbers on as a typed call, so that no handler outside the
// platform takes a message apart.
class CCmdTarget {
public:
    using CommandHandler = std::function<void()>;
    using UpdateHandler = std::function<bool()>;  // true: the command is enabled

    CCmdTarget();
    virtual ~CCmdTarget();
    CCmdTarget(const CCmdTarget&) = delete;
    CCmdTarget& operator=(const CCmdTarget&) = delete;

    // Command table.
    void MapCommand(UINT id, CommandHandler handler, UpdateHandler update = {});
    // True if this target's own table (or its OnCommand override) takes the command.
    virtual bool HandlesCommand(UINT id) const;
    // Runs the command through this target; unhandled commands go on to
    // NextCommandTarget(). Returns whether anyone handled it.
    virtual bool OnCommand(UINT id);
    // Enabled state for menus and tool bars: the update handler if one is mapped,
    // otherwise enabled exactly when some target in the route handles the command.
    virtual bool IsCommandEnabled(UINT id) const;
    // Where unhandled commands go next (the frame passes them to the application).
    virtual CCmdTarget* NextCommandTarget() const { return nullptr; }

    // Message handling. The default turns WM_COMMAND into OnCommand, WM_TIMER into
    // OnTimer, WM_SYSCOMMAND into OnSysCommand, the socket events 1025 and 1026 into
    // OnSocketEvent and the tray callback 1034 into OnTrayNotify.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual void OnTimer(UINT timerId);
    // A system command (SC_CLOSE, ...), its low four bits cleared.
    virtual void OnSysCommand(UINT command);
    // An event of a socket whose events this target asked for (WSAAsyncSelect): the
    // socket, the event (FD_READ, FD_ACCEPT, ...) and the error number, 0 when none.
    virtual void OnSocketEvent(int socket, long event, int error);
    // A mouse message of the tray icon this target was given (WM_LBUTTONDOWN, ...).
    virtual void OnTrayNotify(UINT iconId, UINT mouseMessage);

    // Timers keyed by number; setting a running timer again restarts it with the new period.
    void SetTimer(UINT timerId, int periodMs);
    void KillTimer(UINT timerId);
    bool IsTimerRunning(UINT timerId) const;

    // The Qt object that carries this target's posted messages and timers.
    QObject* MessagePort() const;

private:
    struct Entry {
        CommandHandler handler;
        UpdateHandler update;
    };
    std::map<UINT, Entry> commands_;
    std::unique_ptr<QObject> port_;
    std::map<UINT, QTimer*> timers_;
};

// Queues a message for target; it is handled after everything posted before it.
void PostMessage(CCmdTarget* target, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
// Handles a message at once and returns the handler's result.
LRESULT SendMessage(CCmdTarget* target, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
// Posts WM_COMMAND with the command identifier.
inline void PostCommand(CCmdTarget* target, UINT id) {
    PostMessage(target, WM_COMMAND, id, 0);
}
// Posts WM_SYSCOMMAND with the system command (SC_CLOSE, ...).
inline void PostSysCommand(CCmdTarget* target, UINT command) {
    PostMessage(target, WM_SYSCOMMAND, command, 0);
}
