// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include "platform/Messages.h"

// The program's file chooser: makes initialFolder the current folder, then asks for a
// file to open (open TRUE: only existing files) or to save (a new name is accepted,
// replacing one is not questioned), showing "*.<extension>" as the first name. Counted in
// g_modalDepth while it is up. On OK the chosen path (with the default extension added
// when it has none) goes to *outPath and the result is TRUE.
BOOL ChooseFile(BOOL open, const QString& filter, const QString& defaultExtension, QString* outPath,
                const QString& title, const QString& initialFolder);
