// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include <QString>

// Ends the run when a property fails; the fuzzer keeps the input that broke it.
#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "property failed: %s (%s:%d)\n", #condition, __FILE__, __LINE__); \
            std::abort();                                                                          \
        }                                                                                          \
    } while (0)

namespace fuzz {

inline std::string_view Bytes(const std::uint8_t* data, std::size_t size) {
    return std::string_view(reinterpret_cast<const char*>(data), size);
}

// The application object of the targets that need fonts or windows: the offscreen
// platform, with HOME, the XDG folders and the runtime folder in a folder of this run's
// own below $TMPDIR (left behind only by a killed run, and removed by the next). Made on
// the first call; the application object lives until the process ends.
void StartGuiApplication();

// The path of a file in this run's own folder that holds bytes, for the readers that
// take a path.
QString PutFile(const char* name, std::string_view bytes);

}  // namespace fuzz
