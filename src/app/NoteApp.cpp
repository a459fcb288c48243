// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/NoteApp.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTextStream>
#include <QTranslator>
#include <cstdio>

#include "app/AboutDlg.h"
#include "app/MainFrame.h"
#include "platform/DescriptorBudget.h"
#include "res/CommandIds.h"
#include "settings/NoteDialog.h"

namespace {
CNoteApp* g_app = nullptr;

void SayOnStderr(const QString& text) {
    std::fprintf(stderr, "duduzoz: %s\n", text.toLocal8Bit().constData());
}
}  // namespace

CNoteApp::CNoteApp() {
    g_app = this;
    MapCommand(ID_APP_ABOUT, [this] { OnAppAbout(); });
    MapCommand(ID_FILE_PRINT_SETUP, [this] {
        if (mainFrame_) mainFrame_->printing.OnPrinterSetup();
    });
}

CNoteApp::~CNoteApp() {
    commandSocket_.reset();
    mainFrame_.reset();
    if (g_app == this) g_app = nullptr;
}

CNoteApp* CNoteApp::Instance() {
    return g_app;
}

bool InstallQtTranslation() {
    auto* app = QCoreApplication::instance();
    if (!app) return false;
    auto* translator = new QTranslator(app);
    if (!translator->load(QStringLiteral("qtbase_ko"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    return true;
}

bool CNoteApp::InitInstance() {
    // As many descriptors as the system lets the program have; connections from outside
    // take only a bounded share of them.
    DescriptorBudget::RaiseLimit();
    QString why;
    runtimeFolder_ = RuntimeFolder(&why);
    if (runtimeFolder_.isEmpty()) {
        SayOnStderr(QStringLiteral("runs without the command socket: %1").arg(why));
    } else if (!instance_.Acquire(runtimeFolder_)) {
        // Another copy runs: it shows its notes, and this one ends without a word.
        SingleInstance::SendCommand(runtimeFolder_, ID_MOVE_UP);
        return false;
    }

    mainFrame_ = std::make_unique<CMainFrame>();
    mainFrame_->SetNextCommandTarget(this);
    if (!mainFrame_->Create()) {
        mainFrame_.reset();
        return false;
    }

    // The socket listens only once start-up has finished, so a copy started meanwhile
    // ends without effect.
    if (!runtimeFolder_.isEmpty()) {
        commandSocket_ =
            std::make_unique<CommandSocketServer>([this](unsigned id) { OnOutsideCommand(id); });
        if (!commandSocket_->Listen(runtimeFolder_, &why)) {
            SayOnStderr(QStringLiteral("runs without the command socket: %1").arg(why));
            commandSocket_.reset();
        }
    }
    return true;
}

void CNoteApp::OnOutsideCommand(unsigned id) {
    // Only what the main frame itself handles is taken from outside.
    if (mainFrame_ && mainFrame_->IsWindow() && mainFrame_->HandlesCommand(id))
        PostCommand(mainFrame_.get(), id);
}

int CNoteApp::ExitInstance() {
    if (commandSocket_) commandSocket_->Close();
    return 0;
}

void CNoteApp::OnAppAbout() {
    CAboutDlg dialog;
    ModalDepthGuard depth;
    dialog.DoModal();
}
