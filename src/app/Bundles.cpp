// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Bundles.h"

#include <QPointer>

#include "app/MainFrame.h"
#include "platform/MessageBox.h"
#include "res/Strings.h"
#include "settings/ChooseFile.h"
#include "settings/NoteDialog.h"

namespace {
constexpr unsigned IDS_DISCARD_ALL_QUESTION = 57363;
constexpr unsigned IDS_BUNDLE_FILTER = 57364;
constexpr unsigned IDS_BUNDLE_SAVE_TITLE = 57365;
constexpr unsigned IDS_BUNDLE_REPLACE_QUESTION = 57366;
constexpr unsigned IDS_BUNDLE_LOAD_TITLE = 57367;
const QString kBundleExtension = QStringLiteral("DSK");
}  // namespace

void CMainFrame::SaveBundle() {
    const QString filter = LoadString(IDS_BUNDLE_FILTER);
    const QString title = LoadString(IDS_BUNDLE_SAVE_TITLE);
    QString path;
    if (ChooseFile(FALSE, filter, kBundleExtension, &path, title, workFolder)) WriteStateFile(path);
}

void CMainFrame::LoadBundle() {
    int answer = IDNO;
    {
        ModalDepthGuard depth;
        if (!allNotes.isEmpty())
            answer = AfxMessageBox(IDS_BUNDLE_REPLACE_QUESTION, MB_YESNOCANCEL | MB_ICONQUESTION);
    }
    // A question ended by the program's end answers cancel.
    if (answer != IDYES && answer != IDNO) return;
    stateFile.KeepEarlierDesktop();
    if (answer == IDYES) DestroyAllNotes(false);

    const QString filter = LoadString(IDS_BUNDLE_FILTER);
    const QString title = LoadString(IDS_BUNDLE_LOAD_TITLE);
    QString path;
    if (!ChooseFile(TRUE, filter, kBundleExtension, &path, title, workFolder)) return;
    if (!IsWindow()) return;
    stateFile.ReadStateFile(path);
    // The desktop as it is now is the next start's desktop.
    SaveDesktopState();
}

void CMainFrame::DiscardAllNotes() {
    int answer = IDNO;
    {
        ModalDepthGuard depth;
        noteDialogOpen = 1;
        EnableNotes(false);
        // Notes that end while the question is open must not be enabled again below.
        QList<QPointer<CNote>> disabled;
        for (CNote* note : allNotes) disabled.append(note);
        answer = AfxMessageBox(IDS_DISCARD_ALL_QUESTION, MB_YESNO | MB_ICONQUESTION);
        noteDialogOpen = 0;
        for (const QPointer<CNote>& note : disabled)
            if (note && allNotes.contains(note.data())) note->EnableNote(true);
    }
    // Only a yes discards: a question ended by the program's end is no answer.
    if (answer != IDYES) return;
    stateFile.KeepEarlierDesktop();
    DestroyAllNotes(false);
}
