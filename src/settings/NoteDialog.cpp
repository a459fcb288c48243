#include "settings/NoteDialog.h"

int g_modalDepth = 0;
