// SPDX-License-Identifier: GPL-3.0-or-later
// The QSoundEffect player, a module of its own: Qt Multimedia and the sound server's
// libraries are loaded at the first sound, not at every start of the program.
#include <QAudioDevice>
#include <QCoreApplication>
#include <QFileInfo>
#include <QMediaDevices>
#include <QPointer>
#include <QSoundEffect>
#include <QThread>
#include <QUrl>
#include <atomic>
#include <cstdio>

#include "platform/Sound.h"

namespace {

std::atomic<QtMessageHandler> g_former{nullptr};
std::atomic<QThread*> g_quietThread{nullptr};

void DropOnQuietThread(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type != QtFatalMsg && QThread::currentThread() == g_quietThread.load()) return;
    if (QtMessageHandler former = g_former.load()) former(type, context, text);
}

// While the audio stack is at work on this thread, what it says there is dropped: with no
// sound server or device it writes its own lines ("pa_context_connect() failed", "No audio
// device detected") on every start that plays a sound. The player says it once instead.
class QuietAudioStack {
public:
    QuietAudioStack() {
        g_quietThread = QThread::currentThread();
        g_former = qInstallMessageHandler(DropOnQuietThread);
    }
    ~QuietAudioStack() {
        qInstallMessageHandler(g_former.load());
        g_quietThread = nullptr;
    }
    QuietAudioStack(const QuietAudioStack&) = delete;
    QuietAudioStack& operator=(const QuietAudioStack&) = delete;
};

class EffectPlayer : public SoundPlayer {
public:
    void Play(const QString& absolutePath) override {
        Stop();  // a new sound replaces the one still sounding, even when it cannot play
        const QFileInfo info(absolutePath);
        if (absolutePath.isEmpty() || !info.isFile() || !info.isReadable()) return;
        QuietAudioStack quiet;
        if (QMediaDevices::audioOutputs().isEmpty()) {
            if (!noDeviceTold_)
                std::fputs("duduzoz: no sound device, so sounds are not played\n", stderr);
            noDeviceTold_ = true;
            return;
        }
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
    bool noDeviceTold_ = false;
};

}  // namespace

extern "C" Q_DECL_EXPORT SoundPlayer* DuduzozEffectPlayer() {
    static EffectPlayer player;
    return &player;
}
