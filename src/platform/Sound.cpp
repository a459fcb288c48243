// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Sound.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibrary>

#include "platform/SystemInfo.h"

namespace {

// The QSoundEffect player lives in a module beside the program, loaded at the first sound
// that can play: most runs, and every test, never need the audio stack, and loading it
// with the program made every start slower. Without the module nothing sounds.
class EffectPlayer : public SoundPlayer {
public:
    void Play(const QString& absolutePath) override {
        const QFileInfo info(absolutePath);
        if (absolutePath.isEmpty() || !info.isFile() || !info.isReadable()) {
            Stop();  // a new sound replaces the one still sounding, even when it cannot play
            return;
        }
        if (SoundPlayer* player = Module()) player->Play(absolutePath);
    }
    void Stop() override {
        if (module_) module_->Stop();
    }
    bool Finish(int waitMs) override { return !module_ || module_->Finish(waitMs); }

private:
    SoundPlayer* Module() {
        if (tried_) return module_;
        tried_ = true;
        QLibrary library(ProgramFolder() + "/modules/duduzoz-sound");
        // The player it made outlives this function; the module stays to the end.
        library.setLoadHints(QLibrary::PreventUnloadHint);
        using Make = SoundPlayer* (*)();
        if (auto make = reinterpret_cast<Make>(library.resolve("DuduzozEffectPlayer")))
            module_ = make();
        return module_;
    }
    bool tried_ = false;
    SoundPlayer* module_ = nullptr;
};

SoundPlayer* g_installed = nullptr;

EffectPlayer& Effects() {
    static EffectPlayer effects;
    return effects;
}

}  // namespace

SoundPlayer& Sounds() {
    return g_installed ? *g_installed : Effects();
}

void SetSoundPlayer(SoundPlayer* player) {
    g_installed = player;
}

QString ResolveSoundPath(const QString& name, const QString& programFolder) {
    if (name.isEmpty()) return {};
    if (name.startsWith(u'/') || (name.size() >= 2 && name.at(1) == u':')) return name;
    return programFolder + "/" + name;
}

void PlaySoundFile(const QString& name) {
    const QString path = ResolveSoundPath(name, ProgramFolder());
    if (path.isEmpty()) return;
    Sounds().Play(path);
}

void StopSound() {
    Sounds().Stop();
}

bool FinishSounds() {
    // Long enough for a sound server that answers, short enough for a logout.
    constexpr int kWaitMs = 1000;
    return Effects().Finish(kWaitMs);
}
