// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>

#include "platform/Dispatch.h"
#include "platform/SingleInstance.h"

class CMainFrame;

// The application object: one copy per user, the main frame, the about box.
class CNoteApp : public CCmdTarget {
public:
    CNoteApp();
    ~CNoteApp() override;

    // False ends the program at once (a second copy, or no main frame).
    bool InitInstance();
    int ExitInstance();

    void OnAppAbout();

    CMainFrame* MainFrame() const { return mainFrame_.get(); }
    static CNoteApp* Instance();

private:
    void OnOutsideCommand(unsigned id);

    SingleInstance instance_;
    QString runtimeFolder_;
    std::unique_ptr<CMainFrame> mainFrame_;
    std::unique_ptr<CommandSocketServer> commandSocket_;
};

// Installs Qt's own Korean texts (file choosers, the edit context menu, ...), whatever the
// user's locale: the program speaks Korean throughout. False when the translation is not
// installed (Qt's texts then stay English).
bool InstallQtTranslation();
