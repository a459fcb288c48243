// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringList>

#include "platform/Sound.h"

// Stands in for the sound player: records what the program plays and stops.
class RecordingSounds : public SoundPlayer {
public:
    void Play(const QString& path) override { played.append(path); }
    void Stop() override { ++stops; }
    // How often the wave file called name was played.
    int Count(const QString& name) const {
        int n = 0;
        for (const QString& p : played) n += p.endsWith("/" + name) ? 1 : 0;
        return n;
    }
    QStringList played;
    int stops = 0;
};
