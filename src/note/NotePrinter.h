// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Printer.h"

class CNote;

// The program's printing: the printer set-up of command 57606 and of the notes' and the
// manager's 32820, whose choice serves every later print, and command 32819 of a note and
// of the note manager.
class NotePrinter {
public:
    // The printer set-up, counted: while it is up, a tray click only brings it forward.
    void OnPrinterSetup();
    // Prints the note's text on the application's printer (the one chosen in the set-up,
    // else the system's default) as one document named "솔마루 쪽지", without asking.
    // With no printer, or an empty note, nothing is printed and nothing is said.
    void PrintNote(CNote* note);

    PrinterSelection printerSelection;
};
