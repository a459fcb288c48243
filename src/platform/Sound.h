// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Asynchronous wave playback. One sound at a time: a new play replaces one still
// sounding. A missing file plays nothing, silently; without an audio device nothing
// plays either, and the first sound says so in one line on standard error.
class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    virtual void Play(const QString& absolutePath) = 0;
    virtual void Stop() = 0;
    // At the program's end: stops what sounds and lets go of the audio stack, waiting at
    // most waitMs for it. False when the audio stack still holds the player, so that
    // nothing it uses may be torn down.
    virtual bool Finish(int waitMs) {
        (void)waitMs;
        return true;
    }
};

// The player in use: QSoundEffect (from the module modules/duduzoz-sound of the program folder)
// unless a test installed another (nullptr: back to it).
SoundPlayer& Sounds();
void SetSoundPlayer(SoundPlayer* player);

// Resolves name against the program folder unless it is a full path ("/..." or a
// second character ':'); returns an empty string for an empty name.
QString ResolveSoundPath(const QString& name, const QString& programFolder);
// Plays name (a setting's text, already decoded) resolved against the program folder;
// an empty name plays nothing.
void PlaySoundFile(const QString& name);
// Stops what is sounding.
void StopSound();
// Ends the QSoundEffect player at the program's end, waiting for it briefly. False when the
// audio stack still holds it (a sound server that never answers): the program must then
// end at once, without tearing down what that stack is using.
bool FinishSounds();
