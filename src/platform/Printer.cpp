// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Printer.h"

#include <QDialogButtonBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>

#include "platform/ModalLoop.h"
#include "platform/ModalServices.h"

namespace {

// A printer that can take a job now. A printer of the print system must still be
// known to it; a file printer (only tests set one) needs its file name.
bool CanPrintOn(const QPrinter& printer) {
    if (printer.outputFormat() == QPrinter::PdfFormat) return !printer.outputFileName().isEmpty();
    return !printer.printerName().isEmpty() &&
           QPrinterInfo::availablePrinterNames().contains(printer.printerName());
}

// The print dialog as a set-up: printer, paper and orientation (its properties), copies;
// no page range, selection, current page or file output, since a note prints whole.
class PrinterSetupDialog : public QPrintDialog {
public:
    PrinterSetupDialog(QPrinter* printer, QWidget* owner) : QPrintDialog(printer, owner) {
        setWindowTitle(QString::fromUtf8("프린터 설정"));
        setOptions(QAbstractPrintDialog::PrintShowPageSize);
        // It only chooses; the print comes later, from the print command.
        if (auto* buttons = findChild<QDialogButtonBox*>()) {
            if (QPushButton* ok = buttons->button(QDialogButtonBox::Ok))
                ok->setText(QString::fromUtf8("확인"));
            if (QPushButton* cancel = buttons->button(QDialogButtonBox::Cancel))
                cancel->setText(QString::fromUtf8("취소"));
        }
    }

    void setVisible(bool visible) override {
        QPrintDialog::setVisible(visible);
        // Qt shows the range group for the print system's odd/even page set whenever it
        // is shown; a set-up has no range at all.
        if (QWidget* range = findChild<QWidget*>(QStringLiteral("gbPrintRange")))
            range->setVisible(false);
    }
};

}  // namespace

PrinterSelection::PrinterSelection() = default;
PrinterSelection::~PrinterSelection() = default;

bool PrinterSelection::SetUp(QWidget* owner) {
    std::unique_ptr<QPrinter> fresh;
    QPrinter* printer = chosen_.get();
    if (!printer) {
        fresh = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer = fresh.get();
    }
    if (!Modal().SetUpPrinter(owner, printer)) return false;
    if (fresh) chosen_ = std::move(fresh);
    return true;
}

QPrinter* PrinterSelection::PrinterForPrinting() {
    if (chosen_) return CanPrintOn(*chosen_) ? chosen_.get() : nullptr;
    // The default as it is now: the user may have changed it since the last print.
    systemDefault_.reset();
    const QPrinterInfo defaultPrinter = QPrinterInfo::defaultPrinter();
    if (defaultPrinter.isNull()) return nullptr;
    systemDefault_ = std::make_unique<QPrinter>(defaultPrinter, QPrinter::HighResolution);
    return CanPrintOn(*systemDefault_) ? systemDefault_.get() : nullptr;
}

bool RunPrinterSetupDialog(QPrinter* printer, QWidget* owner) {
    if (!printer) return false;
    PrinterSetupDialog dialog(printer, owner);
    return RunModal(&dialog, owner) == QDialog::Accepted;
}
