// SPDX-License-Identifier: GPL-3.0-or-later
// The merge of a desktop changed elsewhere with the notes here, as multisets of records.
#include "note/DesktopMerge.h"

#include <QRegularExpression>
#include <functional>
#include <unordered_map>

namespace {

using Counts = std::unordered_map<RecordKey, int>;

Counts CountsOf(const std::vector<RecordKey>& keys) {
    Counts counts;
    for (RecordKey key : keys) ++counts[key];
    return counts;
}

// What a has beyond b, as counts.
Counts Beyond(const std::vector<RecordKey>& a, const std::vector<RecordKey>& b) {
    Counts more = CountsOf(a);
    for (RecordKey key : b)
        if (auto it = more.find(key); it != more.end() && --it->second == 0) more.erase(it);
    return more;
}

}  // namespace

RecordKey KeyOfRecord(std::string_view recordBytes) {
    return static_cast<RecordKey>(std::hash<std::string_view>{}(recordBytes));
}

MergePlan PlanMerge(const std::vector<RecordKey>& base, const std::vector<RecordKey>& file,
                    const std::vector<NoteHere>& here) {
    MergePlan plan;
    // Gone from the file: each such record closes one note that is still that record.
    Counts gone = Beyond(base, file);
    for (std::size_t i = 0; i < here.size(); ++i) {
        const NoteHere& note = here[i];
        if (note.ChangedHere() || note.inUse) continue;
        auto it = gone.find(note.now);
        if (it == gone.end()) continue;
        plan.close.push_back(i);
        if (--it->second == 0) gone.erase(it);
    }
    // New in the file: each such record comes as a note, unless a note changed here is
    // that record already.
    Counts added = Beyond(file, base);
    std::unordered_map<RecordKey, std::vector<std::size_t>> changedHere;
    for (std::size_t i = here.size(); i-- > 0;)
        if (here[i].ChangedHere()) changedHere[here[i].now].push_back(i);
    for (std::size_t j = 0; j < file.size(); ++j) {
        auto it = added.find(file[j]);
        if (it == added.end()) continue;
        if (--it->second == 0) added.erase(it);
        auto same = changedHere.find(file[j]);
        if (same != changedHere.end() && !same->second.empty()) {
            plan.same.emplace_back(same->second.back(), j);
            same->second.pop_back();
        } else {
            plan.add.push_back(j);
        }
    }
    return plan;
}

std::vector<std::size_t> PlanConflictCopy(const std::vector<RecordKey>& base,
                                          const std::vector<RecordKey>& copy,
                                          const std::vector<NoteHere>& here) {
    Counts held = CountsOf(base);
    for (const NoteHere& note : here) ++held[note.now];
    std::vector<std::size_t> add;
    for (std::size_t j = 0; j < copy.size(); ++j)
        if (!held.contains(copy[j])) add.push_back(j);
    return add;
}

bool IsConflictCopyName(const QString& name) {
    static const QRegularExpression pattern(
        QStringLiteral("^duduzoz(?:\\.sync-conflict-.+|_conflict-.+| \\(.*conflicted copy.*\\)| "
                       "\\(SFConflict .+\\))\\.dsk$"));
    return pattern.match(name).hasMatch();
}
