// SPDX-License-Identifier: GPL-3.0-or-later
// The printer set-up and the printing of a note's text.
#include "note/NotePrinter.h"

#include <QPainter>
#include <QPrinter>

#include "note/Note.h"
#include "note/NoteEdit.h"
#include "note/Print.h"
#include "platform/Cp949.h"
#include "res/Strings.h"
#include "settings/NoteDialog.h"

void NotePrinter::OnPrinterSetup() {
    ModalDepthGuard depth;
    printerSelection.SetUp(nullptr);
}

void NotePrinter::PrintNote(CNote* note) {
    if (!note || !note->edit) return;
    QString text = FromCp949(CopyText(note->edit), true);
    // Nothing to print: no job at all, not an empty page.
    while (text.endsWith(u'\n')) text.chop(1);
    if (text.isEmpty()) return;

    QPrinter* printer = printerSelection.PrinterForPrinting();
    if (!printer) return;
    printer->setDocName(LoadString(IDS_APP_TITLE));
    QPainter painter;
    if (!painter.begin(printer)) return;
    PrintPages(painter, *printer, text, QRect(0, 0, printer->width(), printer->height()));
    painter.end();
}
