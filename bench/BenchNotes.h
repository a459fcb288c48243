// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

#include "BenchText.h"
#include "note/StateFile.h"
#include "platform/Cp949.h"

// The 1,000 stored notes of 1 KB each that the save is measured with.
inline std::vector<NoteRecord> BenchThousandNotes() {
    std::string text = ToCp949(BenchNoteText(), true);
    text.resize(1024, 'x');
    std::vector<NoteRecord> notes(1000);
    for (int i = 0; i < 1000; ++i) {
        notes[i].rect = RECT{i % 700, i % 500, i % 700 + 240, i % 500 + 210};
        notes[i].colorIndex = i % 4;
        notes[i].text = text;
    }
    return notes;
}
