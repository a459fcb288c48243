// SPDX-License-Identifier: GPL-3.0-or-later
// Build-time generator of the program's wave files: make_waves <folder>.
#include <cstdio>

#include "Waves.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argc > 0 ? argv[0] : "make_waves");
        return 2;
    }
    if (!waves::WriteAllWaves(argv[1])) {
        std::fprintf(stderr, "make_waves: cannot write the wave files into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
