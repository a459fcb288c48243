// SPDX-License-Identifier: GPL-3.0-or-later
// How many descriptors connections from outside may take.
#include "platform/DescriptorBudget.h"

#include <dirent.h>
#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <climits>

// Decides whether one more descriptor may be taken by setting the soft limit against the number of
// entries in /proc/self/fd. RaiseLimit reads the limit back after trying to raise it, so a refused
// raise still returns the one in force. CanTakeOne measures both afresh, and no count is kept
// between calls.
int DescriptorBudget::RaiseLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return Limit();
    if (limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
    return Limit();
}

int DescriptorBudget::Limit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return INT_MAX;
    if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > static_cast<rlim_t>(INT_MAX))
        return INT_MAX;
    return static_cast<int>(limit.rlim_cur);
}

int DescriptorBudget::PerKind(int limit) {
    return std::clamp(limit / 4, 1, kMostPerKind);
}

int DescriptorBudget::InUse() {
    DIR* dir = opendir("/proc/self/fd");
    // Opening the folder takes a descriptor itself; when none is left, that counts as full use,
    // not as unknown.
    if (!dir) return errno == EMFILE || errno == ENFILE ? Limit() : -1;
    int count = 0;
    while (const dirent* entry = readdir(dir))
        if (entry->d_name[0] != '.') ++count;
    closedir(dir);
    // The folder's own descriptor was counted too.
    return count - 1;
}

bool DescriptorBudget::LeavesEnough(int limit, int inUse, int more) {
    if (inUse < 0) return true;
    return static_cast<long long>(limit) - inUse - more >= kKeptFree;
}

bool DescriptorBudget::CanTakeOne() {
    return LeavesEnough(Limit(), InUse());
}
