// SPDX-License-Identifier: GPL-3.0-or-later
// The address file: its entries written back read as the same names and addresses, and
// every list line decodes.
#include <vector>

#include "FuzzSupport.h"
#include "net/AddressBook.h"
#include "platform/Cp949.h"

namespace {

// The names and shown addresses of the entries as the file holds them (line breaks as
// spaces, commas in names full-width). As the format has it, an entry whose line holds
// only spaces and commas (an empty name and an address cut to its first 99 commas) is
// skipped when read.
std::vector<std::pair<std::string, std::string>> Shown(const CAddressBook& book) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& e : book.Entries()) {
        const std::string name = StorableName(e->name);
        const std::string address = StorableAddress(e->ShownAddress());
        if ((name + address).find_first_not_of(" ,") != std::string::npos)
            out.emplace_back(name, address);
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CAddressBook book;
    book.Parse(std::string(fuzz::Bytes(data, size)));
    for (const auto& e : book.Entries()) {
        FUZZ_CHECK(e->name.size() <= CAddressBook::kFieldLimit);
        FUZZ_CHECK(e->address.size() <= CAddressBook::kFieldLimit);
        FUZZ_CHECK(e->hostName.size() <= CAddressBook::kFieldLimit);
    }
    const std::string written = book.Serialize();
    CAddressBook again;
    again.Parse(written);
    FUZZ_CHECK(Shown(again) == Shown(book));
    CAddressBook third;
    third.Parse(again.Serialize());
    FUZZ_CHECK(third.Serialize() == again.Serialize());

    int position = 0;
    std::string line;
    while (position >= 0) {
        book.FormatLine(&position, &line);
        FUZZ_CHECK(ToCp949(FromCp949(line)).size() == line.size());
    }
    return 0;
}
