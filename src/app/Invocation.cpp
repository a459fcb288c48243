// SPDX-License-Identifier: GPL-3.0-or-later
// The program's command line: the verbs that ask the running copy for one thing.
#include "app/Invocation.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <optional>

#include "res/CommandIds.h"

namespace {

// Pairs a verb's exact spelling with the command id that ParseInvocation copies into the request,
// so a verb that needs no text of its own takes only a new row in kVerbs.
struct Verb {
    std::string_view name;
    unsigned id;
};

// --new is ID_NEW_NOTE, or a note holding a text.
constexpr Verb kVerbs[] = {
    {"--new", ID_NEW_NOTE},      {"--toggle", ID_MOVE_DOWN},
    {"--show", ID_MOVE_UP},      {"--manager", ID_NOTE_MANAGER},
    {"--settings", ID_SETTINGS}, {"--alarms", ID_HELP},
    {"--quit", ID_EXIT},
};

// Counted in bytes of the argument, before the quotes and dots: 61 bytes show as the first 60 and
// "...", while 60 show whole.
constexpr std::size_t kQuotedBytes = 60;

// An argument as a message names it: printable, and not too long to read.
std::string Quoted(std::string_view argument) {
    std::string shown = Printable(argument.substr(0, kQuotedBytes));
    if (argument.size() > kQuotedBytes) shown += "...";
    return "\"" + shown + "\"";
}

// The message goes out as it is, so whatever the user typed must pass through Quoted first to keep
// it printable and on one line.
Invocation Error(std::string message) {
    Invocation invocation;
    invocation.action = Invocation::Action::UsageError;
    invocation.error = std::move(message);
    return invocation;
}

}  // namespace

// One pass collects verb, text source and stray argument; what depends on their combination is
// checked after it, so "--text hi --new" means the same as "--new --text hi". An error found in
// the pass returns at once, even when --help was given too.
Invocation ParseInvocation(const std::vector<std::string>& args) {
    std::optional<Verb> verb;
    enum class Source { None, Text, Input, Selection } source = Source::None;
    std::string text, sourceName, stray;
    bool help = false, version = false;

    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        Source given = Source::None;
        if (arg == "--help") {
            help = true;
        } else if (arg == "--version") {
            version = true;
        } else if (arg == "--text") {
            // Checked before ++i takes the next argument as the text. Taking it there also keeps
            // the loop from reading it as an option: "--new --text --quit" makes a note holding
            // "--quit".
            if (i + 1 == args.size()) return Error("--text needs a text after it");
            given = Source::Text;
            text = args[++i];
        } else if (arg.starts_with("--text=")) {
            given = Source::Text;
            text = arg.substr(7);
        } else if (arg == "-") {
            given = Source::Input;
        } else if (arg == "--selection") {
            given = Source::Selection;
        } else if (arg.starts_with("--")) {
            const auto known = std::find_if(std::begin(kVerbs), std::end(kVerbs),
                                            [arg](const Verb& v) { return v.name == arg; });
            if (known == std::end(kVerbs)) return Error("unknown option " + Quoted(arg));
            // The same verb given twice is refused as well.
            if (verb) {
                return Error("one verb at a time: " + std::string(verb->name) + " and " +
                             std::string(arg));
            }
            verb = *known;
        } else if (stray.empty()) {
            stray = arg;  // the toolkit's, unless a verb was given
        }
        if (given != Source::None) {
            if (source != Source::None)
                return Error("one text at a time: --text, - or --selection");
            source = given;
            // "--text=abc" is named without its value, so a message never repeats the note's text.
            sourceName = given == Source::Text ? "--text" : std::string(arg);
        }
    }

    // Comes before the help and version cases, so "--help --selection" is still a usage error.
    if (source != Source::None && (!verb || verb->id != ID_NEW_NOTE))
        return Error(sourceName + " goes with --new");
    if (verb && !stray.empty()) return Error("unexpected argument " + Quoted(stray));
    Invocation invocation;
    if (help) {
        invocation.action = Invocation::Action::Help;
    } else if (version) {
        invocation.action = Invocation::Action::Version;
    } else if (verb) {
        invocation.action = Invocation::Action::Request;
        CommandRequest& request = invocation.request;
        request.answered = true;
        request.id = verb->id;
        // A plain --new skips both branches and keeps ID_NEW_NOTE; with a text or the selection,
        // kind says what is wanted and id is 0.
        if (source == Source::Text || source == Source::Input) {
            request.kind = CommandRequest::Kind::Note;
            request.id = 0;
            // Cuts by bytes. For "-" the text is still empty here, so this limit does not cover
            // what the caller reads later.
            if (text.size() > kMaxRequestText) text.resize(kMaxRequestText);
            request.text = std::move(text);
            invocation.textFromInput = source == Source::Input;
        } else if (source == Source::Selection) {
            request.kind = CommandRequest::Kind::SelectionNote;
            request.id = 0;
        }
    }
    return invocation;
}

std::string UsageText() {
    return R"(Usage: duduzoz [VERB]
솔마루 쪽지: sticky notes on the desktop. Without a verb the program starts, or, when it
runs already, brings its notes forward.

A verb asks the running copy for one thing and ends once it is done; when the program does
not run, it starts and then does it.
  --new                 a new note
  --new --text TEXT     a new note holding TEXT
  --new -               a new note holding what standard input holds
  --new --selection     a new note holding the selected text, else the clipboard's
  --toggle              hide all notes, or show them when they are hidden
  --show                show all notes and bring them forward
  --manager             open the note manager
  --settings            open the settings
  --alarms              open the list of notes with an alarm
  --quit                save the notes and end the program (when it runs)
  --help                show this help
  --version             show the version

A text is read as UTF-8; what a note cannot hold becomes "?" and it keeps as much as fits
(65,535 bytes in the Korean code page 949). Exit status: 0 done, 1 the running copy could
not be reached or did not take it, 2 a wrong command line. See duduzoz(1).
)";
}

// Bytes from 0x80 up stay, which leaves UTF-8 intact; without the unsigned cast, a signed char
// would make them negative and turn them into "?". Newlines and tabs are replaced too.
std::string Printable(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    return out;
}

// A failed read looks like the end of input: the caller gets what came before it. Only an
// interrupted read is tried again.
std::string ReadAtMost(int fd, std::size_t max) {
    std::string text;
    char buf[65536];
    while (text.size() < max) {
        // Asks for no more than is still allowed: with max 100000 and a full first read of 65536,
        // the second asks for 34464.
        const ssize_t n = ::read(fd, buf, std::min(sizeof buf, max - text.size()));
        if (n > 0)
            text.append(buf, static_cast<std::size_t>(n));
        else if (n < 0 && errno == EINTR)
            continue;
        else
            break;
    }
    return text;
}
