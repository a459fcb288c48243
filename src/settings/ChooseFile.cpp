// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/ChooseFile.h"

#include <QDir>

#include "platform/ModalServices.h"
#include "settings/NoteDialog.h"

BOOL ChooseFile(BOOL open, const QString& filter, const QString& defaultExtension, QString* outPath,
                const QString& title, const QString& initialFolder) {
    if (!initialFolder.isEmpty()) QDir::setCurrent(initialFolder);
    FileChooserRequest request;
    request.open = open != FALSE;
    request.filter = filter;
    request.defaultExtension = defaultExtension;
    request.title = title;
    request.initialFolder = initialFolder;
    request.initialName = QStringLiteral("*.") + defaultExtension;
    QString chosen;
    bool ok = false;
    {
        ModalDepthGuard depth;
        ok = Modal().ChooseFileName(nullptr, request, &chosen);
    }
    if (!ok || chosen.isEmpty()) return FALSE;
    if (outPath) *outPath = chosen;
    return TRUE;
}
