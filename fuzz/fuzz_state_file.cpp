// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop state file: bytes to records to bytes. What the reader takes, the writer
// writes so that it reads back the same (rectangles and texts as a record can hold them).
#include <algorithm>

#include "FuzzSupport.h"
#include "note/StateFile.h"
#include "platform/Cp949.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const StateFileContents read = ParseStateFile(fuzz::Bytes(data, size));
    FUZZ_CHECK(read.status != StateFileContents::TooShort || size < kStateHeaderSize);
    // Read whole, the records give the file's bytes again (the ring of earlier desktops
    // keeps a good file so), but for a rectangle whose sides wrap around 32 bits.
    const bool storable =
        std::all_of(read.notes.begin(), read.notes.end(),
                    [](const NoteRecord& r) { return StorableRect(r.rect) == r.rect; });
    if (read.readWhole && storable)
        FUZZ_CHECK(SerializeStateFile(read.mainLeft, read.mainTop, read.notes) ==
                   fuzz::Bytes(data, size));

    std::vector<NoteRecord> expected = read.notes;
    for (NoteRecord& r : expected) {
        r.rect = StorableRect(r.rect);
        r.text = StorableText(r.text);
    }
    const std::string written = SerializeStateFile(-1, 70000, read.notes);
    const StateFileContents again = ParseStateFile(written);
    FUZZ_CHECK(again.status == StateFileContents::Complete);
    FUZZ_CHECK(again.notes == expected);
    FUZZ_CHECK(SerializeStateFile(-1, 70000, again.notes) == written);

    // Each text as a note takes it in.
    for (const NoteRecord& r : read.notes) {
        const std::string held = FitNoteText(r.text, kMaxStoredText);
        FUZZ_CHECK(held.size() <= kMaxStoredText);
        FUZZ_CHECK(Cp949Length(FromCp949(held, true)) == held.size());
    }
    return 0;
}
