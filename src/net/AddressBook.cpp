// SPDX-License-Identifier: GPL-3.0-or-later
#include "net/AddressBook.h"

#include <unordered_set>

#include "platform/Cp949.h"
#include "platform/FolderLock.h"
#include "platform/RegularFile.h"
#include "platform/SafeSave.h"

bool IsNumericAddress(const std::string& text) {
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || c == '.')) return false;
    }
    return true;
}

std::string CutField(const std::string& text) {
    return CutCp949(text, CAddressBook::kFieldLimit);
}

std::string StorableAddress(const std::string& address) {
    std::string line = address;
    for (char& c : line)
        if (c == '\r' || c == '\n') c = ' ';
    return line;
}

std::string StorableName(const std::string& name) {
    std::string line;
    for (char c : StorableAddress(name)) {
        if (c == ',')
            line += "\xA3\xAC";  // U+FF0C in CP949
        else
            line += c;
    }
    return line;
}

void CAddressBook::Parse(const std::string& bytes) {
    // Text mode: CR LF is a line end. Lines are read with a 255-byte buffer, so a longer
    // one arrives as several.
    std::string text;
    text.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
        text += bytes[i];
    }
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        std::size_t take = (end == std::string::npos ? text.size() : end + 1) - pos;
        if (take > 254) take = 254;
        std::string line = text.substr(pos, take);
        pos += take;
        if (line.empty()) continue;
        if (line.back() == '\n') line.pop_back();
        if (line.empty()) continue;
        if (line.find_first_not_of(" ,") == std::string::npos) continue;
        auto entry = std::make_unique<AddressEntry>();
        const std::size_t comma = line.find(',');
        if (comma == std::string::npos) {
            entry->name = CutField(line);
        } else {
            entry->name = CutField(line.substr(0, comma));
            const std::string value = line.substr(comma + 1);
            if (IsNumericAddress(value))
                entry->address = CutField(value);
            else
                entry->hostName = CutField(value);
        }
        entries_.push_back(std::move(entry));
    }
}

bool CAddressBook::Load(const QString& path, bool* replaceable) {
    std::string bytes;
    const FileRead read = ReadRegularFile(path, kMaxFileBytes, &bytes);
    if (replaceable) *replaceable = read == FileRead::Read || read == FileRead::Missing;
    if (read != FileRead::Read) return false;
    CAddressBook loaded;
    loaded.Parse(bytes);
    loadedLines_ = loaded.Lines();
    loadedPath_ = path;
    for (auto& entry : loaded.entries_) entries_.push_back(std::move(entry));
    return true;
}

std::vector<std::string> CAddressBook::Lines() const {
    std::vector<std::string> lines;
    lines.reserve(entries_.size());
    for (const auto& e : entries_)
        lines.push_back(StorableName(e->name) + "," + StorableAddress(e->ShownAddress()) + "\r\n");
    return lines;
}

std::string CAddressBook::Serialize() const {
    std::string out;
    for (const std::string& line : Lines()) out += line;
    return out;
}

bool CAddressBook::Save(const QString& path, FolderLock* lock) const {
    FolderLock::Hold hold(lock);
    std::string out = Serialize();
    std::string bytes;
    if (path == loadedPath_ && ReadRegularFile(path, kMaxFileBytes, &bytes) == FileRead::Read) {
        // A union of lines: what came there since it was loaded is kept, but not twice. A
        // line taken out here stays out.
        CAddressBook there;
        there.Parse(bytes);
        const std::vector<std::string> own = Lines();
        std::unordered_set<std::string> held(own.begin(), own.end());
        held.insert(loadedLines_.begin(), loadedLines_.end());
        for (const std::string& line : there.Lines())
            if (held.insert(line).second) out += line;
    }
    return SafeSave(path, out);
}

int CAddressBook::Add(const std::string& name, const std::string& address) {
    entries_.push_back(std::make_unique<AddressEntry>());
    Change(Count() - 1, name, address);
    return Count() - 1;
}

bool CAddressBook::Change(int index, const std::string& name, const std::string& address) {
    AddressEntry* entry = At(index);
    if (!entry) return false;
    entry->name = CutField(StorableName(name));
    entry->address = CutField(StorableAddress(address));
    entry->hostName = entry->address;
    return true;
}

bool CAddressBook::RemoveAt(int index) {
    if (index < 0 || index >= Count()) return false;
    entries_.erase(entries_.begin() + index);
    return true;
}

AddressEntry* CAddressBook::At(int index) {
    return index >= 0 && index < Count() ? entries_[static_cast<std::size_t>(index)].get()
                                         : nullptr;
}

const AddressEntry* CAddressBook::At(int index) const {
    return index >= 0 && index < Count() ? entries_[static_cast<std::size_t>(index)].get()
                                         : nullptr;
}

std::string CAddressBook::FormatEntry(const AddressEntry& entry) {
    std::string line = entry.name;
    if (line.size() < 15) line.append(15 - line.size(), ' ');
    return line + " : " + entry.ShownAddress();
}

void CAddressBook::FormatLine(int* position, std::string* out) const {
    out->clear();
    const AddressEntry* entry = At(*position);
    if (!entry) {
        *position = -1;
        return;
    }
    *out = FormatEntry(*entry);
    *position = *position + 1 < Count() ? *position + 1 : -1;
}
