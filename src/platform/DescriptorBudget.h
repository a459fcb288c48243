// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Open descriptors kept in reserve. Qt needs one now and then for as long as the program
// runs (a window's shared-memory image, a font file, a file to save, a sound, a dialog's
// thread), and when none is free its X connection can wait for ever. So connections from
// outside, peers on the note port and clients of the command socket, take only what
// leaves kKeptFree descriptors free, and each kind at most PerKind(Limit()) at once.
class DescriptorBudget {
public:
    static constexpr int kKeptFree = 24;
    static constexpr int kMostPerKind = 64;

    // Raises the soft limit of open descriptors to the hard one; returns the soft limit.
    static int RaiseLimit();
    // The soft limit of open descriptors.
    static int Limit();
    // Connections of one kind that may be open at once under limit: a quarter of it, at
    // most kMostPerKind and at least one.
    static int PerKind(int limit);
    // Descriptors open now; -1 when they cannot be counted (no /proc).
    static int InUse();
    // Whether `more` descriptors can be taken with kKeptFree left free (inUse -1: unknown,
    // the limit alone decides).
    static bool LeavesEnough(int limit, int inUse, int more = 1);
    // LeavesEnough for one more descriptor, counted now.
    static bool CanTakeOne();
};
