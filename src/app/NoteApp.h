// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/CommandRequest.h"
#include "platform/Dispatch.h"
#include "platform/SingleInstance.h"

class CMainFrame;

// The application object: one copy per user, the main frame, the about box.
class CNoteApp : public CCmdTarget {
public:
    CNoteApp();
    ~CNoteApp() override;

    // False ends the program at once (a second copy, or no main frame). verb: what this
    // start was asked to do once it has started; lock: the single-instance lock when it has
    // been taken already.
    bool InitInstance(const std::optional<CommandRequest>& verb = std::nullopt,
                      SingleInstance lock = SingleInstance());
    int ExitInstance();

    void OnAppAbout();

    CMainFrame* MainFrame() const { return mainFrame_.get(); }
    static CNoteApp* Instance();

private:
    // A request from outside, or the one this start was asked for; answer says when it
    // has been carried out.
    void OnOutsideRequest(const CommandRequest& request, const CommandSocketServer::Answer& answer);
    // A new note holding CP949 text, as much of it as fits.
    void MakeNoteHolding(const std::string& text);

    SingleInstance instance_;
    QString runtimeFolder_;
    std::unique_ptr<CMainFrame> mainFrame_;
    std::unique_ptr<CommandSocketServer> commandSocket_;
    // Requests to end the program, answered once it has saved everything.
    std::vector<CommandSocketServer::Answer> exitAnswers_;
};

// Installs Qt's own Korean texts (file choosers, the edit context menu, ...), whatever the
// user's locale: the program speaks Korean throughout. False when the translation is not
// installed (Qt's texts then stay English).
bool InstallQtTranslation();
