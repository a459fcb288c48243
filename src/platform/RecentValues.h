// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

// The values made for the last kKept keys asked for, the latest first: for values that cost
// to make and come from the few keys in use at a time (the notes' fonts and palettes).
template <typename Key, typename Value, std::size_t kKept>
class RecentValues {
public:
    // The value of key, made by make() when it is not kept; valid until the next call.
    template <typename Make>
    const Value& Get(const Key& key, Make&& make) {
        auto it = std::find_if(entries_.begin(), entries_.end(),
                               [&](const auto& entry) { return entry.first == key; });
        if (it == entries_.end()) {
            if (entries_.size() == kKept) entries_.pop_back();
            return entries_.emplace(entries_.begin(), key, make())->second;
        }
        std::rotate(entries_.begin(), it, it + 1);
        return entries_.front().second;
    }

private:
    std::vector<std::pair<Key, Value>> entries_;
};
