#pragma once

class QWidget;
class QDialog;

// Modal runs the way the program means them: the window is shown non-modal and the
// caller waits in a local event loop until it closes. Only the owner (if any) stops
// taking input; every other window, the tray icon included, keeps working, and timers
// and sockets go on being served.
//
// Returns the dialog's result code (QDialog::done's argument). When the program is
// ending, every open run ends with 2 (cancel) and new runs return 2 at once.
int RunModal(QDialog* dialog, QWidget* owner);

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
// owner of a modal run and disabled notes are. Blocking nests: each call with false
// needs one with true.
void BlockInput(QWidget* window, bool block);
bool IsInputBlocked(const QWidget* window);
