// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <functional>
#include <memory>

class QSocketNotifier;

// The end of the user's session as it reaches a Linux program: SIGTERM, SIGHUP and
// SIGINT, the session manager's commit request and its die request (Qt's quit event).
//
// A signal only writes its number to a pipe inside the handler; the event loop reads it
// through a socket notifier and calls end, so no work is ever done in the handler. The
// commit request calls save and nothing else (the session may still be cancelled). A
// quit event, which Qt sends for the die request, calls end and is consumed, because the
// program ends only through its own exit path.
//
// One instance at a time; the destructor puts the former signal handlers back.
class SessionEnd : public QObject {
    Q_OBJECT
public:
    SessionEnd(std::function<void()> save, std::function<void()> end);
    ~SessionEnd() override;

    // False when the pipe could not be made (signals then keep their default action).
    bool Installed() const { return installed_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnSignal();

    std::function<void()> save_;
    std::function<void()> end_;
    std::unique_ptr<QSocketNotifier> notifier_;
    bool installed_ = false;
};
