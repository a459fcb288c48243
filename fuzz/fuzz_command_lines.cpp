// SPDX-License-Identifier: GPL-3.0-or-later
// The command socket's lines: only whole lines of digits count, and the identifiers
// found, sent again one per line, are found again. The reader of a connection finds the
// same requests however the bytes come, and each request it finds reads back from its
// own line.
#include <algorithm>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "platform/CommandRequest.h"

namespace {

std::vector<CommandRequest> ReadInPieces(std::string_view bytes, std::size_t piece, bool* keep) {
    CommandRequestReader reader;
    std::vector<CommandRequest> out;
    *keep = true;
    for (std::size_t at = 0; at < bytes.size() && *keep; at += piece)
        *keep = reader.Take(bytes.substr(at, piece), &out);
    return out;
}

// The identifiers of the bare command lines among them.
std::vector<unsigned> BareCommands(std::string_view bytes) {
    bool keep = true;
    std::vector<unsigned> ids;
    for (const CommandRequest& request : ReadInPieces(bytes, bytes.size() + 1, &keep))
        if (request.kind == CommandRequest::Kind::Command && !request.answered)
            ids.push_back(request.id);
    return ids;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(fuzz::Bytes(data, size));
    const std::vector<unsigned> ids = BareCommands(bytes);
    FUZZ_CHECK(ids.size() <=
               static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n')));
    std::string again;
    for (unsigned id : ids) again += std::to_string(id) + "\n";
    FUZZ_CHECK(BareCommands(again) == ids);
    // The same lines without the last "\n" lose exactly the last one.
    if (!again.empty()) {
        again.pop_back();
        FUZZ_CHECK(BareCommands(again) == std::vector<unsigned>(ids.begin(), ids.end() - 1));
    }

    bool keep = true;
    const std::vector<CommandRequest> requests = ReadInPieces(bytes, bytes.size() + 1, &keep);
    for (const std::size_t piece : {std::size_t{1}, std::size_t{3}}) {
        bool keepInPieces = true;
        FUZZ_CHECK(ReadInPieces(bytes, piece, &keepInPieces) == requests);
        FUZZ_CHECK(keepInPieces == keep);
    }
    for (const CommandRequest& request : requests) {
        // Only the last request of a connection can be one that is answered.
        FUZZ_CHECK(!request.answered || &request == &requests.back());
        if (request.kind == CommandRequest::Kind::Malformed) continue;
        CommandRequestReader reader;
        std::vector<CommandRequest> back;
        FUZZ_CHECK(reader.Take(EncodeRequest(request), &back));
        FUZZ_CHECK(back == std::vector<CommandRequest>{request});
    }
    return 0;
}
