// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

class QWidget;
class QDialog;

// Modal runs the way the program means them: the window is shown non-modal and the
// caller waits in a local event loop until it closes. Only the owner (if any) stops
// taking input; every other window, the tray icon included, keeps working, and timers
// and sockets go on being served.
//
// A modal window is never a Qt child of its owner: a parent deletes its children, and a
// note or dialog that ends while its question is open would delete the question under
// its own loop. So the run takes the dialog out of any Qt parent it was given (and
// gives it back afterwards if that parent still lives); the owner is only the window
// the dialog stays above, is centred on and blocks. When the owner ends, the run ends
// with 2 (cancel; a message box answers No or its cancel answer). A run without owner is
// owned by the window of the innermost run still open, if any.
//
// Returns the dialog's result code (QDialog::done's argument). When the program is
// ending, every open run ends with 2 (cancel) and new runs return 2 at once.
int RunModal(QDialog* dialog, QWidget* owner);

// Makes handler run once at a time. A command whose window is open waits in that
// window's loop, where the same command can arrive again (from the command socket, a key,
// a menu): that repeat is dropped, and the window that takes input comes forward as a
// click on the tray icon brings it forward. Different commands may still open their
// windows over each other, each once, so modal runs nest no deeper than there are
// commands.
std::function<void()> OnceAtATime(std::function<void()> handler);

// Keeps window above owner's window and centres it there when it is first shown,
// without making it owner's child (see RunModal).
void StayAbove(QWidget* window, QWidget* owner);

// Number of modal runs currently waiting.
int ModalLoopDepth();
// The window of the innermost modal run still open, or nullptr.
QWidget* TopModalWindow();

// Ends every open modal run (with 2) and makes later runs return 2 at once: the
// program is ending and the loops must unwind before it can.
void EndAllModalLoops();
bool ModalLoopsEnding();
// Lets modal runs start again after EndAllModalLoops (tests that go on running).
void ResumeModalLoops();

// Input to a window that is blocked without greying it or taking its focus, as the
// owner of a modal run and disabled notes are; the window manager does not activate it
// meanwhile (RefuseFocus). Blocking nests: each call with false needs one with true.
void BlockInput(QWidget* window, bool block);
bool IsInputBlocked(const QWidget* window);
