// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Sound.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QSoundEffect>
#include <QUrl>

#include "platform/SystemInfo.h"

namespace {

class EffectPlayer : public SoundPlayer {
public:
    void Play(const QString& absolutePath) override {
        Stop();  // a new sound replaces the one still sounding, even when it cannot play
        const QFileInfo info(absolutePath);
        if (absolutePath.isEmpty() || !info.isFile() || !info.isReadable()) return;
        QSoundEffect* effect = Effect();
        if (!effect) return;
        effect->setSource(QUrl::fromLocalFile(info.absoluteFilePath()));
        effect->play();
    }
    void Stop() override {
        if (effect_) effect_->stop();
    }

private:
    // Made on the first play only: most runs, and every test, never need the audio
    // stack. It belongs to the application object so that it ends before it does.
    QSoundEffect* Effect() {
        if (!effect_ && QCoreApplication::instance())
            effect_ = new QSoundEffect(QCoreApplication::instance());
        return effect_;
    }
    QPointer<QSoundEffect> effect_;
};

SoundPlayer* g_installed = nullptr;

}  // namespace

SoundPlayer& Sounds() {
    static EffectPlayer effects;
    return g_installed ? *g_installed : effects;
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
