// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Messages.h"

class CCmdTarget;

// F1 in any window of the program posts command to target, as the platform's help key did.
// Windows whose input is blocked (disabled notes, owners of a modal run) do not take keys.
// The key stays installed as long as target lives.
void InstallHelpKey(CCmdTarget* target, UINT command);
