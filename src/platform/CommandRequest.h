// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What a client asks of the running copy through its command socket, one line each:
//
//   32866\n            command 32866; nothing is answered (the first form, still taken)
//   do 32866\n         command 32866, answered once it has been carried out
//   note SGVsbG8=\n    a new note holding the bytes that the base64 carries (UTF-8 text)
//   selection\n        a new note holding the text of the primary selection, else the clipboard
//
// A request of the last three forms ends what the copy reads of the connection: it answers
// "done\n" once it has acted, or "refused\n" when it did not take the request, and closes.
// A line that begins with one of their words ("do", "note", "selection") but does not
// follow its form exactly is refused so, without effect. Every other line is ignored, as
// before. A client that answers nothing never sees an answer: only these forms get one.

// The text of a note request, at most. A note holds 65,535 bytes of CP949 text, and each
// byte of UTF-8 comes to at least a quarter byte there (a character of four bytes is one
// "?"), so nothing after the first 4 x 65,536 bytes could ever reach the note.
inline constexpr std::size_t kMaxRequestText = 4 * 65536;
// What a connection may send besides the line of a note request.
inline constexpr std::size_t kMaxRequestBytes = 4096;

inline constexpr std::string_view kAnswerDone = "done\n";
inline constexpr std::string_view kAnswerRefused = "refused\n";

struct CommandRequest {
    enum class Kind {
        Command,        // id
        Note,           // a new note holding text
        SelectionNote,  // a new note holding the selection's text
        Malformed,      // a line of an answered form that breaks it: refused
    };
    Kind kind = Kind::Command;
    unsigned id = 0;        // Command
    std::string text;       // Note: the caller's bytes, at most kMaxRequestText
    bool answered = false;  // false only for the bare number form

    bool operator==(const CommandRequest&) const = default;
};

// A command identifier as the lines carry it: 1 to 15 decimal digits, at most 2^32 - 1;
// nothing else (no sign, space or CR).
std::optional<unsigned> ParseCommandId(std::string_view digits);

// The line of a request, "\n" included (the bare number form when it is not answered). A
// text longer than kMaxRequestText is cut there first. A Malformed request has no line.
std::string EncodeRequest(const CommandRequest& request);

// Reads the requests of one connection from its bytes as they come, in pieces of any size.
class CommandRequestReader {
public:
    // Appends the request of each line the bytes end. Once an answered request (or a
    // refused line of that form) has been appended, nothing more is read.
    //
    // A client may send kMaxRequestBytes in all, besides the line of one note request,
    // whose text may be kMaxRequestText long. A line of an answered form that goes past
    // that is appended as Malformed, to be refused; any other line that does makes the
    // result false: the client is let go without a word.
    bool Take(std::string_view bytes, std::vector<CommandRequest>* out);
    // An answered request has been read: the connection waits for its answer.
    bool Finished() const { return finished_; }

private:
    void TakeLine(std::vector<CommandRequest>* out);
    // Appends what a line too long comes to: a refusal when it is of an answered form.
    void Overflow(std::vector<CommandRequest>* out);

    std::string line_;       // the line begun and not yet ended
    std::size_t taken_ = 0;  // bytes of the lines ended so far
    bool finished_ = false;
    bool overflowed_ = false;
};
