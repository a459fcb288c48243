// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <memory>
#include <string>
#include <vector>

class FolderLock;

// One recipient: a name and the computer to reach, as CP949 bytes of at most 99 each.
struct AddressEntry {
    std::string name;
    std::string address;   // the numeric address text (for typed entries: what was typed)
    std::string hostName;  // the computer name or address text to look up first

    // What is shown and written: hostName when it is not empty, else address.
    const std::string& ShownAddress() const { return hostName.empty() ? address : hostName; }
};

// The address book: entries in insertion (file) order, duplicates allowed, addressed by
// position. Files are CP949 text, one "name,address" line per entry with CR LF.
class CAddressBook {
public:
    static constexpr std::size_t kFieldLimit = 99;
    // No address book comes near this (some 20,000 of the longest lines); a larger file
    // is not read.
    static constexpr std::size_t kMaxFileBytes = 4 * 1024 * 1024;

    // Appends the file's entries; false (book unchanged) when it cannot be read, is no
    // plain file (a FIFO is never waited on) or is too large. *replaceable is false when
    // a file is there that was not read: saving over it would lose it.
    bool Load(const QString& path, bool* replaceable = nullptr);
    // Writes every entry, replacing the file only once the new one is complete. Saved to
    // the file it was loaded from, it keeps the lines another program added there since
    // (after the book's own, each once), holding lock from reading the file to replacing it.
    bool Save(const QString& path, FolderLock* lock = nullptr) const;
    // Adds (name, address) with the address in both address and hostName; the position.
    int Add(const std::string& name, const std::string& address);
    // Gives the entry at index that name and address, as Add does; false without one.
    bool Change(int index, const std::string& name, const std::string& address);
    bool RemoveAt(int index);
    void RemoveAll() { entries_.clear(); }

    // The list line of the entry at *position ("%-15s : %s", padded in bytes), then
    // advances *position (to -1 after the last). Past the end the line is empty.
    void FormatLine(int* position, std::string* out) const;
    static std::string FormatEntry(const AddressEntry& entry);

    int Count() const { return static_cast<int>(entries_.size()); }
    bool IsEmpty() const { return entries_.empty(); }
    AddressEntry* At(int index);
    const AddressEntry* At(int index) const;
    const std::vector<std::unique_ptr<AddressEntry>>& Entries() const { return entries_; }

    // The entries one file holds, as Load reads them (bytes of the file, text mode).
    void Parse(const std::string& bytes);
    // The file's bytes as Save writes them.
    std::string Serialize() const;

private:
    // Each entry's line as the file holds it.
    std::vector<std::string> Lines() const;

    std::vector<std::unique_ptr<AddressEntry>> entries_;
    // The file last loaded and its lines then.
    QString loadedPath_;
    std::vector<std::string> loadedLines_;
};

// True when every character is a digit or "."; the empty text counts as numeric.
bool IsNumericAddress(const std::string& text);
// At most CAddressBook::kFieldLimit bytes of text.
std::string CutField(const std::string& text);
// A name and an address as one line of the address file holds them: CR and LF become
// spaces, and a comma in a name, which the file would read as the name's end, becomes
// the full-width comma.
std::string StorableName(const std::string& name);
std::string StorableAddress(const std::string& address);
