// SPDX-License-Identifier: GPL-3.0-or-later
// The lines of the command socket: the requests a client sends, written and read.
#include "platform/CommandRequest.h"

#include <QByteArray>

#include <algorithm>

namespace {

constexpr std::string_view kDo = "do";
constexpr std::string_view kNote = "note";
constexpr std::string_view kSelection = "selection";
constexpr std::string_view kNotePrefix = "note ";
// "note " and the base64 of the longest text.
constexpr std::size_t kMaxNoteLine = kNotePrefix.size() + (kMaxRequestText + 2) / 3 * 4;

std::string_view FirstWord(std::string_view line) {
    return line.substr(0, line.find(' '));
}

bool IsAnsweredWord(std::string_view word) {
    return word == kDo || word == kNote || word == kSelection;
}

bool IsNoteLine(std::string_view line) {
    return line.starts_with(kNotePrefix);
}

std::optional<std::string> DecodeText(std::string_view base64) {
    const QByteArray encoded(base64.data(), static_cast<qsizetype>(base64.size()));
    const QByteArray::FromBase64Result result = QByteArray::fromBase64Encoding(
        encoded, QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    // One spelling of each text only: padded, without stray bits.
    if (!result || static_cast<std::size_t>(result.decoded.size()) > kMaxRequestText ||
        result.decoded.toBase64() != encoded)
        return std::nullopt;
    return std::string(result.decoded.constData(), static_cast<std::size_t>(result.decoded.size()));
}

}  // namespace

std::optional<unsigned> ParseCommandId(std::string_view digits) {
    if (digits.empty() || digits.size() > 15) return std::nullopt;
    unsigned long long value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value > 0xFFFFFFFFull) return std::nullopt;
    return static_cast<unsigned>(value);
}

std::string EncodeRequest(const CommandRequest& request) {
    switch (request.kind) {
        case CommandRequest::Kind::Command:
            return (request.answered ? "do " : "") + std::to_string(request.id) + "\n";
        case CommandRequest::Kind::Note: {
            const std::size_t size = std::min(request.text.size(), kMaxRequestText);
            const QByteArray text(request.text.data(), static_cast<qsizetype>(size));
            return std::string(kNotePrefix) + text.toBase64().toStdString() + "\n";
        }
        case CommandRequest::Kind::SelectionNote:
            return std::string(kSelection) + "\n";
        case CommandRequest::Kind::Malformed:
            break;
    }
    return {};
}

bool CommandRequestReader::Take(std::string_view bytes, std::vector<CommandRequest>* out) {
    while (!finished_ && !bytes.empty()) {
        const std::size_t end = bytes.find('\n');
        const std::string_view piece = bytes.substr(0, end);
        // Never more than the longest line, and one byte to tell a longer one.
        const std::size_t room = kMaxNoteLine + 1 - line_.size();
        const bool cut = piece.size() > room;
        line_.append(piece.substr(0, room));
        const bool ended = end != std::string_view::npos && !cut;

        bool tooLong = cut;
        if (IsNoteLine(line_)) {
            tooLong = tooLong || line_.size() > kMaxNoteLine;
        } else if (ended || !kNotePrefix.starts_with(line_)) {
            // Everything but a note's line counts towards what a client may send; a line
            // that may still become one is not counted yet.
            tooLong = tooLong || taken_ + line_.size() + (ended ? 1 : 0) > kMaxRequestBytes;
        }
        if (tooLong) {
            Overflow(out);
            break;
        }
        if (!ended) break;
        bytes.remove_prefix(end + 1);
        TakeLine(out);
    }
    return !overflowed_;
}

void CommandRequestReader::TakeLine(std::vector<CommandRequest>* out) {
    const std::string line = std::move(line_);
    line_.clear();
    taken_ += line.size() + 1;
    if (const std::optional<unsigned> id = ParseCommandId(line)) {
        out->push_back({CommandRequest::Kind::Command, *id, {}, false});
        return;
    }
    const std::string_view word = FirstWord(line);
    if (!IsAnsweredWord(word)) return;  // no request: ignored, as it always was
    finished_ = true;
    CommandRequest request{CommandRequest::Kind::Malformed, 0, {}, true};
    const bool hasRest = line.size() > word.size();
    const std::string_view rest =
        hasRest ? std::string_view(line).substr(word.size() + 1) : std::string_view();
    if (word == kDo && hasRest) {
        if (const std::optional<unsigned> id = ParseCommandId(rest)) {
            request.kind = CommandRequest::Kind::Command;
            request.id = *id;
        }
    } else if (word == kNote && hasRest) {
        if (std::optional<std::string> text = DecodeText(rest)) {
            request.kind = CommandRequest::Kind::Note;
            request.text = std::move(*text);
        }
    } else if (word == kSelection && !hasRest) {
        request.kind = CommandRequest::Kind::SelectionNote;
    }
    out->push_back(std::move(request));
}

void CommandRequestReader::Overflow(std::vector<CommandRequest>* out) {
    finished_ = true;
    if (IsAnsweredWord(FirstWord(line_)))
        out->push_back({CommandRequest::Kind::Malformed, 0, {}, true});
    else
        overflowed_ = true;
    line_.clear();
    line_.shrink_to_fit();
}
