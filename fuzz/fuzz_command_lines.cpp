// SPDX-License-Identifier: GPL-3.0-or-later
// The command socket's lines: only whole lines of digits count, and the identifiers
// found, sent again one per line, are found again.
#include <algorithm>
#include <string>

#include "FuzzSupport.h"
#include "platform/SingleInstance.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(fuzz::Bytes(data, size));
    const std::vector<unsigned> ids = ParseCommandLines(bytes);
    FUZZ_CHECK(ids.size() <=
               static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n')));
    std::string again;
    for (unsigned id : ids) again += std::to_string(id) + "\n";
    FUZZ_CHECK(ParseCommandLines(again) == ids);
    // The same lines without the last "\n" lose exactly the last one.
    if (!again.empty()) {
        again.pop_back();
        FUZZ_CHECK(ParseCommandLines(again) == std::vector<unsigned>(ids.begin(), ids.end() - 1));
    }
    return 0;
}
