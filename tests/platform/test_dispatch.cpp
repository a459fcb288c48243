// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <utility>
#include <vector>

#include "platform/Dispatch.h"

namespace {

using Log = std::vector<std::pair<int, UINT>>;  // (target tag, message)

class Recorder : public CCmdTarget {
public:
    Recorder(int tag, Log* log) : tag_(tag), log_(log) {}
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        log_->emplace_back(tag_, message);
        if (onMessage) onMessage(message);
        return CCmdTarget::WindowProc(message, wParam, lParam);
    }
    std::function<void(UINT)> onMessage;

private:
    int tag_;
    Log* log_;
};

class Chained : public CCmdTarget {
public:
    CCmdTarget* next = nullptr;
    CCmdTarget* NextCommandTarget() const override { return next; }
};

class TimerTarget : public CCmdTarget {
public:
    void OnTimer(UINT id) override { fired.push_back(id); }
    std::vector<UINT> fired;
};

TEST(Dispatch, PostedMessagesArriveInPostingOrderAfterThePosterReturns) {
    Log log;
    Recorder a(1, &log), b(2, &log);
    // A message posted by a handler queues behind the ones already waiting.
    a.onMessage = [&](UINT m) {
        if (m == WM_USER + 1) PostMessage(&b, WM_USER + 9);
    };
    PostMessage(&a, WM_USER + 1);
    PostMessage(&b, WM_USER + 2);
    PostMessage(&a, WM_USER + 3);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(SendMessage(&b, WM_USER + 4), 0);  // sent: handled at once
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents();
    const Log expected{
        {2, WM_USER + 4}, {1, WM_USER + 1}, {2, WM_USER + 2}, {1, WM_USER + 3}, {2, WM_USER + 9}};
    EXPECT_EQ(log, expected);
}

TEST(Dispatch, ATargetDeletedWithMessagesPendingReceivesNothing) {
    Log log;
    auto* target = new Recorder(1, &log);
    target->SetTimer(1, 0);
    PostMessage(target, WM_USER);
    PostCommand(target, 32866);
    delete target;
    QCoreApplication::sendPostedEvents();
    QTest::qWait(5);
    EXPECT_TRUE(log.empty());
}

TEST(Dispatch, UnhandledCommandsGoToTheNextTarget) {
    Chained frame, app;
    frame.next = &app;
    std::vector<std::pair<char, UINT>> ran;
    frame.MapCommand(10, [&] { ran.emplace_back('f', 10); });
    app.MapCommand(10, [&] { ran.emplace_back('a', 10); });
    app.MapCommand(20, [&] { ran.emplace_back('a', 20); });

    EXPECT_TRUE(frame.OnCommand(10));
    EXPECT_TRUE(frame.OnCommand(20));
    EXPECT_FALSE(frame.OnCommand(30));
    PostCommand(&frame, 20);
    QCoreApplication::sendPostedEvents();
    const std::vector<std::pair<char, UINT>> expected{{'f', 10}, {'a', 20}, {'a', 20}};
    EXPECT_EQ(ran, expected);
    EXPECT_TRUE(frame.HandlesCommand(10));
    EXPECT_FALSE(frame.HandlesCommand(20));  // only its own table
}

TEST(Dispatch, CommandEnabledRules) {
    Chained frame, app;
    frame.next = &app;
    bool allow = false;
    frame.MapCommand(1, [] {});
    frame.MapCommand(
        2, [] {}, [&] { return allow; });
    app.MapCommand(3, [] {});
    app.MapCommand(
        4, [] {}, [] { return false; });

    const struct {
        UINT id;
        bool enabled;
    } cases[] = {{1, true}, {2, false}, {3, true}, {4, false}, {5, false}};
    for (const auto& c : cases) EXPECT_EQ(frame.IsCommandEnabled(c.id), c.enabled) << c.id;
    allow = true;
    EXPECT_TRUE(frame.IsCommandEnabled(2));
    EXPECT_FALSE(app.IsCommandEnabled(1));  // nothing routes back to the frame
}

TEST(Dispatch, TimersDeliverTheirNumberUntilKilled) {
    TimerTarget target;
    target.SetTimer(2, 1);
    target.SetTimer(4, 1);
    EXPECT_TRUE(target.IsTimerRunning(2));
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return std::count(target.fired.begin(), target.fired.end(), 2u) >= 3 &&
               std::count(target.fired.begin(), target.fired.end(), 4u) >= 1;
    }));
    target.KillTimer(2);
    target.KillTimer(4);
    EXPECT_FALSE(target.IsTimerRunning(2));
    EXPECT_FALSE(target.IsTimerRunning(7));
    target.fired.clear();
    QTest::qWait(20);
    EXPECT_TRUE(target.fired.empty());
    for (UINT id : {2u, 4u}) EXPECT_FALSE(target.IsTimerRunning(id));
}

}  // namespace
