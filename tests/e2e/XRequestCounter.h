// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Stands between X clients and a session's X server as a display of its own, and counts
// the requests the clients send, so a test can see whether an idle program talks to the
// server at all.
//
//     e2e::XRequestCounter counter;
//     ASSERT_TRUE(counter.Start(session.Display()));
//     QProcessEnvironment env;
//     env.insert("DISPLAY", counter.Display());
//     session.StartProgram({}, env);
//     ...
//     const uint64_t before = counter.Requests();

#include <gtest/gtest.h>

#include <QString>
#include <atomic>
#include <cstdint>
#include <thread>

namespace e2e {

class XRequestCounter {
public:
    XRequestCounter() = default;
    ~XRequestCounter();
    XRequestCounter(const XRequestCounter&) = delete;
    XRequestCounter& operator=(const XRequestCounter&) = delete;

    // Listens on a free display number and forwards each connection to the server of
    // serverDisplay (":N"), descriptors passed along included.
    testing::AssertionResult Start(const QString& serverDisplay);
    QString Display() const { return display_; }  // ":M", for the clients
    // Requests sent so far by all clients, connection set-up not counted.
    uint64_t Requests() const { return requests_.load(); }

private:
    void Run();

    QString display_;
    QString serverSocket_;
    QString socketPath_;
    QString lockPath_;
    int listener_ = -1;
    int stop_[2] = {-1, -1};
    std::atomic<uint64_t> requests_{0};
    std::thread thread_;
};

}  // namespace e2e
