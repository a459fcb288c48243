// SPDX-License-Identifier: GPL-3.0-or-later
// The QSoundEffect player, a module of its own: Qt Multimedia and the sound server's
// libraries are loaded at the first sound, not at every start of the program.
#include <pthread.h>

#include <QAudioDevice>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QMediaDevices>
#include <QMutex>
#include <QSoundEffect>
#include <QThread>
#include <QUrl>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <utility>

#include "platform/Sound.h"

namespace {

std::atomic<QtMessageHandler> g_former{nullptr};
std::atomic<QThread*> g_soundThread{nullptr};

// The sound server library's own event thread, where Qt Multimedia's callbacks run.
bool OnSoundServerThread() {
    char name[16] = {};
    return pthread_getname_np(pthread_self(), name, sizeof name) == 0 &&
           std::strcmp(name, "threaded-ml") == 0;  // the name libpulse gives it
}

// What the audio stack says on the sound thread and in its callbacks is dropped: with no
// sound server or device it writes its own lines ("pa_context_connect() failed", "No audio
// device detected", "Stream error: Timeout") on every run that plays a sound. The player
// says it once instead.
void DropAudioStackMessages(QtMsgType type, const QMessageLogContext& context,
                            const QString& text) {
    if (type != QtFatalMsg &&
        (OnSoundServerThread() || QThread::currentThread() == g_soundThread.load()))
        return;
    if (QtMessageHandler former = g_former.load()) former(type, context, text);
}

// The effect lives on a thread of its own: a sound server that accepts the connection and
// then never answers (pipewire-pulse without a session manager) holds whichever thread
// asks it, for good. The interface thread only leaves requests there and never waits.
class EffectPlayer : public SoundPlayer {
public:
    void Play(const QString& absolutePath) override { Ask(absolutePath); }
    void Stop() override { Ask(QString()); }

    bool Finish(int waitMs) override {
        {
            QMutexLocker lock(&mutex_);
            finished_ = true;
            if (!thread_) return true;
        }
        QMetaObject::invokeMethod(
            receiver_,
            [this] {
                delete std::exchange(effect_, nullptr);
                QThread::currentThread()->quit();
            },
            Qt::QueuedConnection);
        if (!thread_->wait(QDeadlineTimer(waitMs))) return false;  // left to the process's end
        g_soundThread = nullptr;
        delete std::exchange(receiver_, nullptr);
        delete std::exchange(thread_, nullptr);
        return true;
    }

private:
    // Only the latest request counts: a new sound replaces the one before it anyway, and
    // requests never pile up behind a sound thread that is held. An empty path stops.
    void Ask(const QString& path) {
        QMutexLocker lock(&mutex_);
        if (finished_ || (!thread_ && path.isEmpty())) return;
        next_ = path;
        if (std::exchange(asked_, true)) return;
        if (!thread_) StartThread();
        QMetaObject::invokeMethod(
            receiver_, [this] { Serve(); }, Qt::QueuedConnection);
    }

    void StartThread() {
        thread_ = new QThread;
        thread_->setObjectName("duduzoz-sound");
        receiver_ = new QObject;
        receiver_->moveToThread(thread_);
        g_soundThread = thread_;
        // Kept to the end: the thread may be held until then, and another handler installed
        // later passes messages on to this one.
        g_former = qInstallMessageHandler(DropAudioStackMessages);
        thread_->start();
    }

    // On the sound thread.
    void Serve() {
        QString path;
        {
            QMutexLocker lock(&mutex_);
            path = std::exchange(next_, QString());
            asked_ = false;
            if (finished_) path.clear();  // nothing new starts at the end
        }
        if (effect_) effect_->stop();  // replaced even by a sound that cannot play
        const QFileInfo info(path);
        if (path.isEmpty() || !info.isFile() || !info.isReadable()) return;
        if (QMediaDevices::audioOutputs().isEmpty()) {
            if (!std::exchange(noDeviceTold_, true))
                std::fputs("duduzoz: no sound device, so sounds are not played\n", stderr);
            return;
        }
        if (!effect_) effect_ = new QSoundEffect;
        effect_->setSource(QUrl::fromLocalFile(info.absoluteFilePath()));
        effect_->play();
    }

    QMutex mutex_;  // guards the next three, which both threads use
    QString next_;
    bool asked_ = false;  // a request is on its way to the sound thread
    bool finished_ = false;

    // The interface thread's alone.
    QThread* thread_ = nullptr;
    QObject* receiver_ = nullptr;  // lives on the sound thread; requests are posted to it

    // The sound thread's alone.
    QSoundEffect* effect_ = nullptr;
    bool noDeviceTold_ = false;
};

}  // namespace

extern "C" Q_DECL_EXPORT SoundPlayer* DuduzozEffectPlayer() {
    static EffectPlayer player;
    return &player;
}
