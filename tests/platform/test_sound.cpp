// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSoundEffect>
#include <QStringList>

#include "platform/Sound.h"
#include "platform/SystemInfo.h"

namespace {

class RecordingPlayer : public SoundPlayer {
public:
    void Play(const QString& path) override { log << "play " + path; }
    void Stop() override { log << "stop"; }
    QStringList log;
};

TEST(Sound, ResolvesAgainstTheProgramFolder) {
    const struct {
        const char* name;
        const char* path;
    } cases[] = {
        {"whiz.wav", "/opt/dz/whiz.wav"},
        {"sub/ring.wav", "/opt/dz/sub/ring.wav"},
        {"/home/kim/ring.wav", "/home/kim/ring.wav"},
        {"C:\\WINDOWS\\ding.wav", "C:\\WINDOWS\\ding.wav"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(ResolveSoundPath(c.name, "/opt/dz"), c.path) << c.name;
}

TEST(Sound, PlaysThroughTheInstalledPlayer) {
    RecordingPlayer recorder;
    SetSoundPlayer(&recorder);
    PlaySoundFile("zoop.wav");
    PlaySoundFile("");  // plays nothing
    PlaySoundFile(u"/tmp/소리.wav"_qs);
    StopSound();
    SetSoundPlayer(nullptr);
    EXPECT_EQ(recorder.log, (QStringList{"play " + ProgramFolder() + "/zoop.wav",
                                         u"play /tmp/소리.wav"_qs, "stop"}));
    EXPECT_NE(&Sounds(), &recorder);
}

TEST(Sound, MissingFileIsSilent) {
    // The real player with nothing to play: no effect is made, nothing breaks.
    Sounds().Play(ProgramFolder() + "/no-such-sound.wav");
    PlaySoundFile("no-such-sound.wav");
    StopSound();
    EXPECT_TRUE(QCoreApplication::instance()->findChildren<QSoundEffect*>().isEmpty());
}

}  // namespace
