// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QTemporaryDir>

// Every test process gets its own HOME, XDG folders and runtime folder, so a copy of
// the program running on the machine never sees the tests and the tests never see it.
namespace testenv {

// Sets HOME, XDG_CONFIG_HOME, XDG_DATA_HOME and XDG_RUNTIME_DIR below a fresh
// temporary folder, and CUPS_SERVER to a socket there that nothing listens on. Called once by the
// test main before the application object exists.
void IsolateUserFolders();

// The temporary folder that holds the isolated user folders.
QString Root();

}  // namespace testenv
