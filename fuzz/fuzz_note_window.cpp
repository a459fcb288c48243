// SPDX-License-Identifier: GPL-3.0-or-later
// Note windows built from a desktop state file on the offscreen platform, as at start-up:
// any file gives notes whose windows fit the desktop and are no smaller than a note can be
// made, and what they hold is written so that it reads back whole.
#include <netinet/in.h>
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <algorithm>

#include "FuzzSupport.h"
#include "app/MainFrame.h"
#include "net/NetworkState.h"
#include "note/Animation.h"
#include "note/NoteEdit.h"
#include "note/StateFile.h"
#include "platform/ModalServices.h"
#include "platform/Sound.h"
#include "platform/SystemInfo.h"

namespace {

class Silence : public SoundPlayer {
public:
    void Play(const QString&) override {}
    void Stop() override {}
};

Silence g_silence;
ScriptedModalServices g_answers;
CMainFrame* g_frame = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::StartGuiApplication();
    SetSoundPlayer(&g_silence);
    SetModalServices(&g_answers);
    // No listener on the program's real port.
    NetworkState::defaultPort = 0;
    NetworkState::defaultHost = INADDR_LOOPBACK;
    g_frame = new CMainFrame;
    if (!g_frame->Create()) std::abort();
    animationDelay = -1;  // no opening animation for every note of every input
    g_frame->DestroyAllNotes(true);
    // Notes need no network; its sockets would outlive their table at exit.
    g_frame->StopNetwork();
    g_frame->networkReady = 0;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    g_answers.Clear();
    g_frame->stateFile.ReadStateFile(fuzz::PutFile("in.dsk", fuzz::Bytes(data, size)));
    const QSize desktop = VirtualScreenSize();
    for (CNote* note : g_frame->allNotes) {
        FUZZ_CHECK(note->width() <= desktop.width() && note->height() <= desktop.height());
        FUZZ_CHECK(note->noteRect.Width() <= desktop.width());
        FUZZ_CHECK(note->noteRect.Height() <= desktop.height());
        // No note comes back smaller than a resize can make one, and the window is the note.
        FUZZ_CHECK(note->noteRect.Width() >= std::min(CNote::kMinWidth, desktop.width()));
        FUZZ_CHECK(note->noteRect.Height() >= std::min(CNote::kMinHeight, desktop.height()));
        if (!note->IsFolded()) FUZZ_CHECK(note->noteRect == note->WindowRect());
        FUZZ_CHECK(CopyText(note->Edit()).size() <= CNoteEdit::kMaxBytes);
    }
    const QString out = fuzz::PutFile("out.dsk", "");
    FUZZ_CHECK(g_frame->WriteStateFile(out));
    QFile file(out);
    FUZZ_CHECK(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const StateFileContents back =
        ParseStateFile(std::string_view(bytes.constData(), bytes.size()));
    FUZZ_CHECK(back.status == StateFileContents::Complete);
    FUZZ_CHECK(back.notes.size() == static_cast<std::size_t>(g_frame->allNotes.size()));
    for (std::size_t i = 0; i < back.notes.size(); ++i) {
        const CNote* note = g_frame->allNotes[static_cast<qsizetype>(i)];
        FUZZ_CHECK(back.notes[i].rect == note->noteRect);
        FUZZ_CHECK(back.notes[i].text == CopyText(note->Edit()));
    }
    g_frame->DestroyAllNotes(true);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
