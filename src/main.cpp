// SPDX-License-Identifier: GPL-3.0-or-later
#include <unistd.h>
#include <QApplication>
#include <QByteArray>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/Invocation.h"
#include "app/MainFrame.h"
#include "app/NoteApp.h"
#include "note/NoteEdit.h"
#include "platform/DisplayLoss.h"
#include "platform/SessionEnd.h"
#include "platform/SingleInstance.h"
#include "platform/Sound.h"
#include "platform/SystemInfo.h"
#include "platform/Window.h"
#include "platform/X11.h"
#include "res/CommandIds.h"
#include "res/Pictures.h"
#include "res/Strings.h"

namespace {

// Wayland lets no window place itself; notes must come back exactly where they were,
// so the program runs on XWayland whenever an X display is there. offscreen and xcb
// given explicitly are kept. False when the program would need an X display and has none.
bool ChoosePlatform() {
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    const bool wantsWayland = platform.isEmpty() || platform.startsWith("wayland");
    const bool hasDisplay = !qgetenv("DISPLAY").isEmpty();
    if (wantsWayland && hasDisplay) qputenv("QT_QPA_PLATFORM", "xcb");
    return hasDisplay || !(wantsWayland || platform.startsWith("xcb"));
}

// The sound player ends before the rest. While a sound server that never answers still
// holds its thread, tearing down would free what that thread waits on: the program then
// ends at once with status, everything saved by then.
void EndSounds(int status) {
    if (FinishSounds()) return;
    std::fflush(nullptr);
    std::_Exit(status);
}

void Say(const char* text) {
    std::fprintf(stderr, "duduzoz: %s\n", text);
}

// A verb goes to the running copy, without a display of its own. The status to end with,
// or nothing when this copy holds the lock now and is to start and then carry it out.
std::optional<int> HandOver(SingleInstance& lock, const CommandRequest& request) {
    const QString folder = RuntimeFolder();
    if (folder.isEmpty()) return std::nullopt;  // the start says why
    switch (lock.AcquireOrHandOver(folder, request, kHandOverMs)) {
        case SingleInstance::HandOver::First:
            // Nothing runs that could be ended.
            if (request.kind == CommandRequest::Kind::Command && request.id == ID_EXIT) return 0;
            return std::nullopt;
        case SingleInstance::HandOver::Done:
            return 0;
        case SingleInstance::HandOver::Refused:
            Say("the running copy did not take the request");
            return 1;
        case SingleInstance::HandOver::NoAnswer:
            Say("the running copy did not answer");
            return 1;
        case SingleInstance::HandOver::NotListening:
            Say("a copy of the program is starting up and did not take commands in time");
            return 1;
    }
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    Invocation invocation = ParseInvocation(std::vector<std::string>(argv + 1, argv + argc));
    switch (invocation.action) {
        case Invocation::Action::UsageError:
            std::fprintf(stderr, "duduzoz: %s\nTry \"duduzoz --help\".\n",
                         invocation.error.c_str());
            return 2;
        case Invocation::Action::Help:
            std::fputs(UsageText().c_str(), stdout);
            return 0;
        case Invocation::Action::Version:
            std::puts("duduzoz " DUDUZOZ_VERSION);
            return 0;
        case Invocation::Action::Start:
        case Invocation::Action::Request:
            break;
    }
    SingleInstance lock;
    std::optional<CommandRequest> verb;
    if (invocation.action == Invocation::Action::Request) {
        if (invocation.textFromInput)
            invocation.request.text = ReadAtMost(STDIN_FILENO, kMaxRequestText);
        if (const std::optional<int> status = HandOver(lock, invocation.request)) return *status;
        verb = invocation.request;
    }

    if (!ChoosePlatform()) {
        // Before anything is read, so nothing is written either.
        std::fputs(
            "duduzoz: needs an X display (DISPLAY is not set); on a Wayland desktop it "
            "runs through XWayland\n",
            stderr);
        return 1;
    }
    if (qgetenv("QT_QPA_PLATFORM").startsWith("xcb") && !X11DisplayReachable()) {
        // Qt would abort with a page about reinstalling; nothing is read or written yet.
        const std::string name = Printable(qgetenv("DISPLAY").toStdString());
        std::fprintf(stderr, "duduzoz: the X display \"%s\" could not be opened\n", name.c_str());
        return 1;
    }
    QApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::Round);
    KeepDBusFromAutolaunching();
    // With a verb every argument is the program's own: a text such as "-reverse" is no
    // toolkit option.
    int toolkitArgc = verb ? 1 : argc;
    QApplication app(toolkitArgc, argv);
    QApplication::setApplicationName("duduzoz");
    SettleWindowClass();
    // The name Qt gives windows without a title of their own (pop-up menus); windows keep
    // the class "duduzoz".
    QApplication::setApplicationName(LoadString(IDS_APP_TITLE));
    QApplication::setQuitOnLastWindowClosed(false);
    InstallQtTranslation();
    QApplication::setWindowIcon(LoadAppIcon(168));  // the application icon on every window

    int result = 0;
    {
        CNoteApp noteApp;
        if (!noteApp.InitInstance(verb, std::move(lock))) {
            EndSounds(0);
            return 0;
        }
        // The session's end (signals, the session manager) saves and ends as the exit
        // command does; a second request while the first is still saving ends at once.
        bool ending = false;
        SessionEnd sessionEnd(
            [&] {
                CMainFrame* frame = noteApp.MainFrame();
                if (!frame || !frame->IsWindow()) return;
                frame->SaveDesktopState();
                frame->WriteSettings();
            },
            [&] {
                CMainFrame* frame = noteApp.MainFrame();
                if (!frame || !frame->IsWindow()) return;
                if (std::exchange(ending, true))
                    frame->DestroyWindow();
                else
                    frame->ExitProgram();
            });
        // The X server gone: Qt ends the program from inside the loop. What the files
        // keep is written first, without touching the display.
        DisplayLossWatch displayLoss([&noteApp] {
            CMainFrame* frame = noteApp.MainFrame();
            if (!frame || !frame->IsWindow()) return;
            CNoteEdit::CommitAllCompositions();
            frame->stateFile.StoreStateFile(frame->stateFile.stateFilePath);
            frame->WriteSettings();
        });
        result = QApplication::exec();
        noteApp.ExitInstance();
        // Notes ended during the last events are deleted before the frame goes.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Before the display-loss watch ends: ending it also removes the sound player's
        // message filter when that came after it.
        EndSounds(result);
    }
    return result;
}
