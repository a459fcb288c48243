// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>

class QPrinter;
class QWidget;

// The application's printer: the one chosen in the printer set-up, kept for the rest
// of the program's life and used by every later print without asking; until a choice
// is made, the system's default printer at the moment of printing.
class PrinterSelection {
public:
    PrinterSelection();
    ~PrinterSelection();
    PrinterSelection(const PrinterSelection&) = delete;
    PrinterSelection& operator=(const PrinterSelection&) = delete;

    // The printer set-up through the modal services, starting from the current choice
    // (else the system's default printer). True, and the choice kept, on OK.
    bool SetUp(QWidget* owner);
    bool HasChoice() const { return chosen_ != nullptr; }

    // The printer to print on now, or nullptr when there is none: no print system or
    // no default printer, or the chosen printer has gone since it was chosen.
    QPrinter* PrinterForPrinting();

private:
    std::unique_ptr<QPrinter> chosen_;
    std::unique_ptr<QPrinter> systemDefault_;
};

// The platform's printer set-up dialog on printer: choice of printer, paper and
// orientation, without page range or printing to a file. A modal run; on OK the choice
// is in printer and the result is true.
bool RunPrinterSetupDialog(QPrinter* printer, QWidget* owner);
