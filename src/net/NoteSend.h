// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The one transfer under way (there is never more than one): 1 while it runs, 0 when it
// ended sent, -1 when it failed or was cancelled.
int& SendOutcome();
