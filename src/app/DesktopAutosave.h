// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <functional>

// Saves the desktop a little while after the last change of any note, so that a crash,
// a kill or a lost display costs at most that while. Changes that keep coming are saved
// at the latest kLongestWaitMs after the first of them.
class DesktopAutosave : public QObject {
public:
    static constexpr int kDelayMs = 2000;
    static constexpr int kLongestWaitMs = 10000;

    // save writes the desktop and tells whether it could; failed is told once when saves
    // start failing (it may show a message), and again only after one has succeeded.
    DesktopAutosave(std::function<bool()> save, std::function<void()> failed,
                    int delayMs = kDelayMs, int longestWaitMs = kLongestWaitMs);

    // A note moved, changed size, fold, colour, font, alarm or text, came or went.
    void Changed();
    // Saves now if a change is waiting.
    void Flush();
    // The desktop was written by other means: nothing is waiting any more.
    void Saved();
    bool Pending() const { return pending_; }
    // The program is ending: nothing more is saved from here.
    void Stop();

private:
    void Save();

    std::function<bool()> save_;
    std::function<void()> failed_;
    const int delayMs_;
    const int longestWaitMs_;
    QTimer timer_;
    QElapsedTimer firstChange_;
    bool pending_ = false;
    bool failureTold_ = false;
    bool stopped_ = false;
};
