// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/NoteApp.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTextStream>
#include <QTranslator>
#include <cstdio>

#include "app/AboutDlg.h"
#include "app/MainFrame.h"
#include "note/NoteEdit.h"
#include "platform/Cp949.h"
#include "platform/DescriptorBudget.h"
#include "platform/SystemInfo.h"
#include "res/CommandIds.h"
#include "settings/NoteDialog.h"

namespace {
CNoteApp* g_app = nullptr;

void SayOnStderr(const QString& text) {
    std::fprintf(stderr, "duduzoz: %s\n", text.toLocal8Bit().constData());
}

bool MakesNote(const CommandRequest& request) {
    return request.kind == CommandRequest::Kind::Note ||
           request.kind == CommandRequest::Kind::SelectionNote ||
           (request.kind == CommandRequest::Kind::Command && request.id == ID_NEW_NOTE);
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

bool CNoteApp::InitInstance(const std::optional<CommandRequest>& verb, SingleInstance lock) {
    // As many descriptors as the system lets the program have; connections from outside
    // take only a bounded share of them.
    DescriptorBudget::RaiseLimit();
    instance_ = std::move(lock);
    QString why;
    runtimeFolder_ = RuntimeFolder(&why);
    if (runtimeFolder_.isEmpty()) {
        SayOnStderr(QStringLiteral("runs without the command socket: %1").arg(why));
    } else if (!instance_.IsFirst() && !instance_.Acquire(runtimeFolder_)) {
        // Another copy runs: it shows its notes, and this one ends without a word.
        SingleInstance::SendCommand(runtimeFolder_, ID_MOVE_UP);
        return false;
    }

    mainFrame_ = std::make_unique<CMainFrame>();
    mainFrame_->SetNextCommandTarget(this);
    // A start asked for a new note makes that one alone.
    if (!mainFrame_->Create(!verb || !MakesNote(*verb))) {
        mainFrame_.reset();
        return false;
    }

    // The socket listens only once start-up has finished, so a copy started meanwhile
    // ends without effect.
    if (!runtimeFolder_.isEmpty()) {
        commandSocket_ = std::make_unique<CommandSocketServer>(
            [this](const CommandRequest& request, const CommandSocketServer::Answer& answer) {
                OnOutsideRequest(request, answer);
            });
        if (!commandSocket_->Listen(runtimeFolder_, &why)) {
            SayOnStderr(QStringLiteral("runs without the command socket: %1").arg(why));
            commandSocket_.reset();
        }
    }

    if (verb) {
        CommandRequest act = *verb;
        // The notes were not on the screen: a toggle that starts the program shows them.
        if (act.kind == CommandRequest::Kind::Command && act.id == ID_MOVE_DOWN)
            act.id = ID_MOVE_UP;
        QMetaObject::invokeMethod(
            MessagePort(), [this, act] { OnOutsideRequest(act, [](bool) {}); },
            Qt::QueuedConnection);
    }
    return true;
}

void CNoteApp::OnOutsideRequest(const CommandRequest& request,
                                const CommandSocketServer::Answer& answer) {
    if (!mainFrame_ || !mainFrame_->IsWindow()) return answer(false);
    switch (request.kind) {
        case CommandRequest::Kind::Command:
            // Only what the main frame itself handles is taken from outside.
            if (!mainFrame_->HandlesCommand(request.id)) return answer(false);
            PostCommand(mainFrame_.get(), request.id);
            if (request.id == ID_EXIT) {
                exitAnswers_.push_back(answer);
            } else {
                // Queued after the command: answered once it has run, or once it waits in
                // a window of its own (a dialog, a menu).
                QMetaObject::invokeMethod(
                    MessagePort(), [answer] { answer(true); }, Qt::QueuedConnection);
            }
            return;
        case CommandRequest::Kind::Note:
            // The caller's text is UTF-8: each byte that is no part of a character is one "?".
            MakeNoteHolding(ToCp949(
                QString::fromUtf8(request.text.data(), static_cast<qsizetype>(request.text.size())),
                true));
            break;
        case CommandRequest::Kind::SelectionNote:
            MakeNoteHolding(ToCp949(SelectedText(), true));
            break;
        case CommandRequest::Kind::Malformed:
            return answer(false);
    }
    answer(true);
}

void CNoteApp::MakeNoteHolding(const std::string& text) {
    CNote* note = mainFrame_->CreateNote(nullptr, -1);
    if (note && note->Edit()) InsertText(note->Edit(), FitNoteText(text, CNoteEdit::kMaxBytes), -1);
}

int CNoteApp::ExitInstance() {
    // Everything is saved by now.
    for (const CommandSocketServer::Answer& answer : exitAnswers_) answer(true);
    exitAnswers_.clear();
    if (commandSocket_) commandSocket_->Close();
    return 0;
}

void CNoteApp::OnAppAbout() {
    CAboutDlg dialog;
    ModalDepthGuard depth;
    dialog.DoModal();
}
