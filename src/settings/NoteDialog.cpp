// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/NoteDialog.h"

int g_modalDepth = 0;

namespace {
void (*g_modalDepthListener)() = nullptr;
}

void SetModalDepthListener(void (*listener)()) {
    g_modalDepthListener = listener;
}

void ModalDepthChanged() {
    if (g_modalDepthListener) g_modalDepthListener();
}
