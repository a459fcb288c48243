// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "app/Invocation.h"
#include "res/CommandIds.h"

namespace {

using Action = Invocation::Action;
using Kind = CommandRequest::Kind;
using Args = std::vector<std::string>;

CommandRequest Command(unsigned id) {
    return {Kind::Command, id, {}, true};
}
CommandRequest Note(std::string text) {
    return {Kind::Note, 0, std::move(text), true};
}

TEST(Invocation, EachVerbAsksForItsRequest) {
    struct Case {
        Args args;
        CommandRequest request;
        bool textFromInput = false;
    };
    const Case cases[] = {
        {{"--new"}, Command(ID_NEW_NOTE)},
        {{"--toggle"}, Command(ID_MOVE_DOWN)},
        {{"--show"}, Command(ID_MOVE_UP)},
        {{"--manager"}, Command(ID_NOTE_MANAGER)},
        {{"--settings"}, Command(ID_SETTINGS)},
        {{"--alarms"}, Command(ID_HELP)},
        {{"--quit"}, Command(ID_EXIT)},
        {{"--new", "--text", "\xEC\xAA\xBD\xEC\xA7\x80 \xFF"},
         Note("\xEC\xAA\xBD\xEC\xA7\x80 \xFF")},
        {{"--text", "after", "--new"}, Note("after")},
        {{"--new", "--text=a=b"}, Note("a=b")},
        {{"--new", "--text", ""}, Note("")},
        // A text is never read as an option.
        {{"--new", "--text", "--quit"}, Note("--quit")},
        {{"--new", "--text", "-platform"}, Note("-platform")},
        {{"--new", "-"}, Note(""), true},
        {{"--new", "--selection"}, {Kind::SelectionNote, 0, {}, true}},
    };
    for (const Case& c : cases) {
        const Invocation got = ParseInvocation(c.args);
        const std::string name = c.args.front() + " " + (c.args.size() > 1 ? c.args[1] : "");
        EXPECT_EQ(got.action, Action::Request) << name << ": " << got.error;
        EXPECT_EQ(got.request, c.request) << name;
        EXPECT_EQ(got.textFromInput, c.textFromInput) << name;
    }
    // The text a request can carry, at most.
    const Invocation longest =
        ParseInvocation({"--new", "--text", std::string(kMaxRequestText + 9, 'x')});
    EXPECT_EQ(longest.request, Note(std::string(kMaxRequestText, 'x')));
}

TEST(Invocation, WithoutAVerbTheProgramStartsOrOnlyPrints) {
    EXPECT_EQ(ParseInvocation({}).action, Action::Start);
    // The toolkit's own arguments, as a session manager restarts the program.
    EXPECT_EQ(ParseInvocation({"-platform", "xcb", "-session", "x"}).action, Action::Start);
    EXPECT_EQ(ParseInvocation({"--help"}).action, Action::Help);
    EXPECT_EQ(ParseInvocation({"--new", "--help"}).action, Action::Help);
    EXPECT_EQ(ParseInvocation({"--version"}).action, Action::Version);
    EXPECT_NE(UsageText().find("--new --selection"), std::string::npos);
}

TEST(Invocation, AWrongCommandLineIsNamedOnOneReadableLine) {
    struct Case {
        Args args;
        const char* said;  // part of the message
    };
    const Case cases[] = {
        {{"--frobnicate"}, "unknown option \"--frobnicate\""},
        {{"--new", "--frobnicate"}, "unknown option"},
        {{"--new", "--text"}, "--text needs a text"},
        {{"--text", "x"}, "--text goes with --new"},
        {{"--toggle", "-"}, "- goes with --new"},
        {{"--quit", "--selection"}, "--selection goes with --new"},
        {{"--new", "--toggle"}, "one verb at a time"},
        {{"--new", "--new"}, "one verb at a time"},
        {{"--new", "--text", "a", "-"}, "one text at a time"},
        {{"--new", "--selection", "--text=b"}, "one text at a time"},
        {{"--new", "note"}, "unexpected argument \"note\""},
        {{"--show", "-platform", "xcb"}, "unexpected argument \"-platform\""},
        // Control bytes never reach the terminal, nor a whole flood of an argument.
        {{"--\x1b[31mred\n"}, "unknown option \"--?[31mred?\""},
        {{"--" + std::string(5000, 'y')}, "yyy...\""},
    };
    for (const Case& c : cases) {
        const Invocation got = ParseInvocation(c.args);
        EXPECT_EQ(got.action, Action::UsageError) << c.said;
        EXPECT_NE(got.error.find(c.said), std::string::npos) << got.error;
        EXPECT_LT(got.error.size(), 200u) << c.said;
        for (const char ch : got.error)
            EXPECT_FALSE(static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f) << got.error;
    }
}

TEST(Invocation, StandardInputIsReadToItsEndOrItsLimit) {
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    // An input without end, and one that ends early.
    std::thread writer([fd = fds[1]] {
        const std::string chunk(4096, 'z');
        while (send(fd, chunk.data(), chunk.size(), MSG_NOSIGNAL) > 0) {
        }
    });
    EXPECT_EQ(ReadAtMost(fds[0], 100000), std::string(100000, 'z'));
    close(fds[0]);  // the writer's next write fails
    writer.join();
    close(fds[1]);

    ASSERT_EQ(pipe(fds), 0);
    ASSERT_EQ(write(fds[1], "ab\0c", 4), 4);
    close(fds[1]);
    EXPECT_EQ(ReadAtMost(fds[0], 100000), std::string("ab\0c", 4));
    close(fds[0]);
}

}  // namespace
