// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Which half of the ring tick comes next: the alarm sound plays on the ticks where it is
// 1. Flipped on every tick and never reset, so it carries over from one ring to the next.
extern int ringPhase;
