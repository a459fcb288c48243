// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <cstring>
#include <functional>
#include <thread>

#include "common/SoftDescriptorLimit.h"
#include "platform/CommandRequest.h"
#include "platform/DescriptorBudget.h"
#include "platform/SingleInstance.h"

namespace {

// A client of our own that says exactly what the test wants, or nothing.
int RawConnect(const QString& folder) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(folder + "/command");
    std::memcpy(addr.sun_path, path.constData(), path.size());
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // A full backlog fails the test instead of holding it up.
    timeval timeout{2, 0};
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// The identifiers of the bare command lines a connection's reader finds in bytes.
std::vector<unsigned> BareCommands(std::string_view bytes) {
    CommandRequestReader reader;
    std::vector<CommandRequest> requests;
    reader.Take(bytes, &requests);
    std::vector<unsigned> ids;
    for (const CommandRequest& request : requests)
        if (request.kind == CommandRequest::Kind::Command && !request.answered)
            ids.push_back(request.id);
    return ids;
}

void RawSend(int fd, const std::string& bytes) {
    ASSERT_EQ(send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size()));
}

// The commands of the bare form received, in order.
struct Received {
    std::vector<unsigned> ids;
    CommandSocketServer::RequestHandler Handler() {
        return [this](const CommandRequest& request, const CommandSocketServer::Answer&) {
            if (request.kind == CommandRequest::Kind::Command && !request.answered)
                ids.push_back(request.id);
        };
    }
};

TEST(CommandLines, OnlyWholeDecimalLinesCount) {
    EXPECT_EQ(BareCommands("32866\n57670\n0\n007\n"), (std::vector<unsigned>{32866, 57670, 0, 7}));
    EXPECT_EQ(BareCommands("4294967295\n4294967296\n999999999999999\n"),
              (std::vector<unsigned>{4294967295u}));
    const char* dropped[] = {"",
                             "\n",
                             " 1\n",
                             "1 \n",
                             "1\r\n",
                             "+1\n",
                             "-1\n",
                             "1a\n",
                             "0x10\n",
                             "32866",
                             "1234567890123456\n"};
    for (const char* line : dropped) EXPECT_TRUE(BareCommands(line).empty()) << line;
    EXPECT_TRUE(BareCommands(std::string("1\0\n", 3)).empty());
    EXPECT_EQ(BareCommands("1\nbad\n2\n3"), (std::vector<unsigned>{1, 2}));
}

TEST(RuntimeFolder, IsTheUsersOwn) {
    QTemporaryDir base;
    const QByteArray old = qgetenv("XDG_RUNTIME_DIR");
    chmod(QFile::encodeName(base.path()).constData(), 0700);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(base.path()));
    const QString expected = base.path() + "/duduzoz/";
    const QByteArray folder = QFile::encodeName(base.path() + "/duduzoz");

    QString why;
    EXPECT_EQ(RuntimeFolder(&why), expected);
    struct stat st {};
    ASSERT_EQ(lstat(folder.constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(RuntimeFolder(), expected);  // already there

    chmod(folder.constData(), 0777);
    EXPECT_EQ(RuntimeFolder(&why), QString());
    EXPECT_FALSE(why.isEmpty());

    ASSERT_EQ(rmdir(folder.constData()), 0);
    QDir().mkdir(base.path() + "/elsewhere");
    chmod(QFile::encodeName(base.path() + "/elsewhere").constData(), 0700);
    ASSERT_EQ(symlink("elsewhere", folder.constData()), 0);
    why.clear();
    EXPECT_EQ(RuntimeFolder(&why), QString());
    EXPECT_FALSE(why.isEmpty());

    unlink(folder.constData());
    chmod(QFile::encodeName(base.path()).constData(), 0777);  // a parent open to all
    EXPECT_EQ(RuntimeFolder(), QString());

    qputenv("XDG_RUNTIME_DIR", old);
}

TEST(SingleInstance, FirstCopyHoldsTheLock) {
    QTemporaryDir dir;
    SingleInstance first, second;
    EXPECT_TRUE(first.Acquire(dir.path()));
    EXPECT_TRUE(first.IsFirst());
    EXPECT_FALSE(second.Acquire(dir.path()));  // another open file: a conflict even here
    EXPECT_FALSE(second.IsFirst());
    first.Release();
    EXPECT_TRUE(second.Acquire(dir.path()));
    {
        SingleInstance third;
        EXPECT_FALSE(third.Acquire(dir.path() + "/"));
    }
    EXPECT_FALSE(SingleInstance().Acquire(dir.path() + "/no/such/folder"));
}

TEST(SingleInstance, KilledCopyLeavesTheLockFree) {
    QTemporaryDir dir;
    const QByteArray lockPath = QFile::encodeName(dir.path() + "/lock");
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Only system calls between fork and the end.
        const int fd = open(lockPath.constData(), O_RDWR | O_CREAT, 0600);
        const char ok = (fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0) ? 1 : 0;
        (void)!write(ready[1], &ok, 1);
        for (;;) pause();
    }
    close(ready[1]);
    char ok = 0;
    ASSERT_EQ(read(ready[0], &ok, 1), 1);
    close(ready[0]);
    ASSERT_EQ(ok, 1);

    SingleInstance copy;
    EXPECT_FALSE(copy.Acquire(dir.path()));
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(copy.Acquire(dir.path()));
}

TEST(CommandSocket, CommandsArriveInOrder) {
    QTemporaryDir dir;
    Received got;
    CommandSocketServer server(got.Handler());
    EXPECT_FALSE(SingleInstance::SendCommand(dir.path(), 32866));  // nobody listens yet
    QString why;
    ASSERT_TRUE(server.Listen(dir.path(), &why)) << why.toStdString();
    struct stat st {};
    ASSERT_EQ(lstat(QFile::encodeName(dir.path() + "/command").constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    const std::vector<unsigned> sent{32866, 32870, 57670, 57672, 57674};
    for (unsigned id : sent) ASSERT_TRUE(SingleInstance::SendCommand(dir.path(), id));
    EXPECT_TRUE(QTest::qWaitFor([&] { return got.ids.size() >= sent.size(); }));
    QTest::qWait(50);
    EXPECT_EQ(got.ids, sent);
}

TEST(CommandSocket, MalformedLinesAreIgnored) {
    QTemporaryDir dir;
    Received got;
    CommandSocketServer server(got.Handler());
    ASSERT_TRUE(server.Listen(dir.path()));
    const int fd = RawConnect(dir.path());
    ASSERT_GE(fd, 0);
    RawSend(fd, "32866\n 1\nx\n3286");
    RawSend(fd, "7\n99999999999\n57670");  // the line is split across writes
    close(fd);                             // "57670" never got its "\n"
    ASSERT_TRUE(SingleInstance::SendCommand(dir.path(), 1));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !got.ids.empty() && got.ids.back() == 1; }));
    EXPECT_EQ(got.ids, (std::vector<unsigned>{32866, 32867, 1}));
}

TEST(CommandSocket, SilentOrFloodingClientsHoldNothingUp) {
    QTemporaryDir dir;
    Received got;
    CommandSocketServer server(got.Handler());
    ASSERT_TRUE(server.Listen(dir.path()));
    const int silent = RawConnect(dir.path());
    ASSERT_GE(silent, 0);
    const int flood = RawConnect(dir.path());
    ASSERT_GE(flood, 0);
    RawSend(flood, std::string(5000, 'x'));

    ASSERT_TRUE(SingleInstance::SendCommand(dir.path(), 32870));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !got.ids.empty(); }));
    EXPECT_EQ(got.ids, std::vector<unsigned>{32870});

    // The flooding client has been let go: it reads the end of the connection.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        char c;
        const ssize_t n = recv(flood, &c, 1, MSG_DONTWAIT);
        return n == 0 || (n < 0 && errno != EAGAIN);
    }));
    close(flood);
    close(silent);
}

TEST(CommandSocket, WithDescriptorsShortTheOldestClientMakesRoom) {
    QTemporaryDir dir;
    Received got;
    CommandSocketServer server(got.Handler());
    ASSERT_TRUE(server.Listen(dir.path()));
    // 20 descriptors above the reserve: the idle clients take 15 of them on this side,
    // which leaves the server 5 (client and server are one process here).
    const SoftDescriptorLimit tight(
        static_cast<rlim_t>(DescriptorBudget::InUse() + DescriptorBudget::kKeptFree + 20));
    ASSERT_TRUE(tight.ok);
    std::vector<int> idle;
    for (int i = 0; i < 15; ++i) {
        idle.push_back(RawConnect(dir.path()));
        ASSERT_GE(idle.back(), 0);
    }
    const int late = RawConnect(dir.path());
    ASSERT_GE(late, 0);
    RawSend(late, "32866\n");
    close(late);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !got.ids.empty(); }));
    EXPECT_EQ(got.ids, std::vector<unsigned>{32866});
    // The oldest have made room: they read the end of their connection.
    int letGo = 0;
    for (int fd : idle) {
        char c;
        letGo += recv(fd, &c, 1, MSG_DONTWAIT) == 0;
    }
    EXPECT_GE(letGo, 10);
    for (int fd : idle) close(fd);
}

TEST(CommandSocket, ReplacesOnlyItsOwnStaleSocket) {
    QTemporaryDir dir;
    const QString path = dir.path() + "/command";
    Received got;
    {
        // A copy that ended without cleaning up leaves its socket file behind.
        CommandSocketServer stale(got.Handler());
        ASSERT_TRUE(stale.Listen(dir.path()));
    }
    EXPECT_FALSE(QFile::exists(path));  // Close removes the socket file
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, QFile::encodeName(path).constData());
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    close(fd);

    CommandSocketServer server(got.Handler());
    ASSERT_TRUE(server.Listen(dir.path()));
    ASSERT_TRUE(SingleInstance::SendCommand(dir.path(), 5));
    EXPECT_TRUE(QTest::qWaitFor([&] { return got.ids == std::vector<unsigned>{5}; }));
    server.Close();
    EXPECT_FALSE(server.IsListening());
    EXPECT_FALSE(SingleInstance::SendCommand(dir.path(), 6));

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("mine");
    file.close();
    QString why;
    EXPECT_FALSE(server.Listen(dir.path(), &why));
    EXPECT_FALSE(why.isEmpty());
    EXPECT_EQ(QFile(path).size(), 4);
}

TEST(CommandSocket, IdleClientsKeepNoCommandOut) {
    QTemporaryDir dir;
    Received got;
    CommandSocketServer server(got.Handler());
    ASSERT_TRUE(server.Listen(dir.path()));
    // Many idle connections, some accepted as they come and the rest all at once.
    std::vector<int> idle;
    for (int i = 0; i < 40; ++i) {
        idle.push_back(RawConnect(dir.path()));
        ASSERT_GE(idle.back(), 0);
        if (i < 20) QCoreApplication::processEvents();
    }
    QTest::qWait(20);
    ASSERT_TRUE(SingleInstance::SendCommand(dir.path(), 32870));  // a second start
    const int late = RawConnect(dir.path());
    ASSERT_GE(late, 0);
    RawSend(late, "57670\n");
    close(late);
    ASSERT_TRUE(SingleInstance::SendCommand(dir.path(), 32866));
    EXPECT_TRUE(QTest::qWaitFor([&] { return got.ids.size() >= 3; }));
    EXPECT_EQ(got.ids, (std::vector<unsigned>{32870, 57670, 32866}));

    // Silent clients are let go after a short while: each reads the connection's end.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            for (int fd : idle) {
                char c;
                const ssize_t n = recv(fd, &c, 1, MSG_DONTWAIT);
                if (n < 0 && errno == EAGAIN) return false;
            }
            return true;
        },
        15000));
    for (int fd : idle) close(fd);
}

// What the server answers on fd until it closes the connection, serving it meanwhile.
std::string AnswerOf(int fd) {
    std::string answer;
    EXPECT_TRUE(QTest::qWaitFor([&] {
        char buf[64];
        const ssize_t n = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
        if (n > 0) answer.append(buf, static_cast<std::size_t>(n));
        return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
    }));
    return answer;
}

// A start handing request over to the copy in folder, on a thread of its own while this
// one serves the copy's socket.
SingleInstance::HandOver HandOver(SingleInstance& start, const QString& folder,
                                  const CommandRequest& request, int waitMs) {
    std::atomic<bool> finished{false};
    SingleInstance::HandOver result = SingleInstance::HandOver::NoAnswer;
    std::thread thread([&] {
        result = start.AcquireOrHandOver(folder, request, waitMs);
        finished = true;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return finished.load(); }, waitMs + 10000));
    thread.join();
    return result;
}

// What the copy was asked for, answered as the test says.
struct Requests {
    std::vector<CommandRequest> got;
    std::function<void(const CommandSocketServer::Answer&)> answer;
    CommandSocketServer::RequestHandler Handler() {
        return [this](const CommandRequest& request, const CommandSocketServer::Answer& a) {
            got.push_back(request);
            if (answer) answer(a);
        };
    }
};

TEST(HandOver, TheCallerHearsWhatTheRunningCopyDid) {
    using Answer = CommandSocketServer::Answer;
    using namespace std::string_literals;
    using Kind = CommandRequest::Kind;
    struct Case {
        const char* name;
        CommandRequest request;
        std::function<void(const Answer&)> answer;
        int waitMs;
        SingleInstance::HandOver expected;
    };
    const Case cases[] = {
        {"a note, done",
         {Kind::Note, 0, "\xEC\xAA\xBD\xEC\xA7\x80\n\0\xFF"s, true},
         [](const Answer& a) { a(true); },
         10000,
         SingleInstance::HandOver::Done},
        {"done only once it has acted",
         {Kind::Command, 32867, {}, true},
         [](const Answer& a) { QTimer::singleShot(300, [a] { a(true); }); },
         10000,
         SingleInstance::HandOver::Done},
        {"refused",
         {Kind::SelectionNote, 0, {}, true},
         [](const Answer& a) { a(false); },
         10000,
         SingleInstance::HandOver::Refused},
        {"never answered",
         {Kind::Command, 32866, {}, true},
         [](const Answer&) {},
         500,
         SingleInstance::HandOver::NoAnswer},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        SingleInstance running;
        ASSERT_TRUE(running.Acquire(dir.path()));
        Requests requests;
        requests.answer = c.answer;
        CommandSocketServer server(requests.Handler());
        ASSERT_TRUE(server.Listen(dir.path()));
        SingleInstance start;
        EXPECT_EQ(HandOver(start, dir.path(), c.request, c.waitMs), c.expected) << c.name;
        EXPECT_FALSE(start.IsFirst()) << c.name;
        // Once, and with every byte as it was.
        EXPECT_EQ(requests.got, std::vector<CommandRequest>{c.request}) << c.name;
    }
}

TEST(HandOver, AStartWaitsForACopyStillStartingUpOrTakesItsPlace) {
    QTemporaryDir dir;
    const CommandRequest request{CommandRequest::Kind::Command, 32866, {}, true};
    {
        SingleInstance start;  // nobody runs
        EXPECT_EQ(HandOver(start, dir.path(), request, 10000), SingleInstance::HandOver::First);
        EXPECT_TRUE(start.IsFirst());
    }
    SingleInstance running;
    ASSERT_TRUE(running.Acquire(dir.path()));
    {
        SingleInstance start;  // the copy never listens
        EXPECT_EQ(HandOver(start, dir.path(), request, 300),
                  SingleInstance::HandOver::NotListening);
        EXPECT_FALSE(start.IsFirst());
    }
    Requests requests;
    requests.answer = [](const CommandSocketServer::Answer& a) { a(true); };
    CommandSocketServer server(requests.Handler());
    {
        SingleInstance start;  // the copy listens once it has started up
        QTimer::singleShot(300, [&] { ASSERT_TRUE(server.Listen(dir.path())); });
        EXPECT_EQ(HandOver(start, dir.path(), request, 10000), SingleInstance::HandOver::Done);
        EXPECT_EQ(requests.got, std::vector<CommandRequest>{request});
    }
    server.Close();
    {
        SingleInstance start;  // the copy ends before it listens
        QTimer::singleShot(300, [&] { running.Release(); });
        EXPECT_EQ(HandOver(start, dir.path(), request, 10000), SingleInstance::HandOver::First);
        EXPECT_TRUE(start.IsFirst());
    }
}

TEST(CommandSocket, ABrokenRequestIsRefusedWithoutEffect) {
    QTemporaryDir dir;
    Requests requests;
    requests.answer = [](const CommandSocketServer::Answer& a) { a(true); };
    CommandSocketServer server(requests.Handler());
    ASSERT_TRUE(server.Listen(dir.path()));
    for (const char* broken : {"note !!!\n", "do 32866 \n", "selection now\n", "do\n"}) {
        const int fd = RawConnect(dir.path());
        ASSERT_GE(fd, 0);
        // A bare command before it still counts; nothing after it is read.
        RawSend(fd, std::string("32870\n") + broken + "32866\n");
        const std::string answer = AnswerOf(fd);
        close(fd);
        EXPECT_EQ(answer, "refused\n") << broken;
        const std::vector<CommandRequest> bare{{CommandRequest::Kind::Command, 32870, {}, false}};
        EXPECT_EQ(requests.got, bare) << broken;
        requests.got.clear();
    }
}

}  // namespace
