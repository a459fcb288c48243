// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/CommandRequest.h"

// What the program was asked for on its command line, free of windows: "duduzoz" alone
// starts it; a verb ("--new", "--toggle", ...) asks the running copy, or the program it
// starts, for one thing; "--help" and "--version" only print.
struct Invocation {
    enum class Action {
        Start,       // no verb: the other arguments are the toolkit's (-platform, -session, ...)
        Request,     // request
        Help,        // print UsageText()
        Version,     // print the version
        UsageError,  // error
    };
    Action action = Action::Start;
    CommandRequest request;      // answered; a note's text is the caller's bytes
    bool textFromInput = false;  // "--new -": the text is standard input's, still to be read
    std::string error;           // one line, printable
};

// Reads the arguments that follow the program's name, bytes as given. Double-dash
// arguments are the program's own; with a verb every argument must be. A text given with
// --text is never read as an option, whatever it begins with.
Invocation ParseInvocation(const std::vector<std::string>& args);

// What --help prints.
std::string UsageText();

// text with every control byte made "?", for a message on a terminal.
std::string Printable(std::string_view text);

// What fd holds until its end, at most max bytes: no more is read, so an endless input
// holds nobody up. A read that fails ends it.
std::string ReadAtMost(int fd, std::size_t max);
