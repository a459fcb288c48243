// SPDX-License-Identifier: GPL-3.0-or-later
// The QSoundEffect player, a module of its own: Qt Multimedia and the sound server's
// libraries are loaded at the first sound, not at every start of the program.
#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QSoundEffect>
#include <QUrl>

#include "platform/Sound.h"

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
    // It belongs to the application object so that it ends before it does.
    QSoundEffect* Effect() {
        if (!effect_ && QCoreApplication::instance())
            effect_ = new QSoundEffect(QCoreApplication::instance());
        return effect_;
    }
    QPointer<QSoundEffect> effect_;
};

}  // namespace

extern "C" Q_DECL_EXPORT SoundPlayer* DuduzozEffectPlayer() {
    static EffectPlayer player;
    return &player;
}
