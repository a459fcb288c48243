#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# scripts/check-layers over small trees of its own: each include of the table passes, or
# is named with its file and line and fails the check.
set -euo pipefail

python="${1:?usage: check_layers_cases.sh PYTHON path/to/check-layers}"
check="${2:?usage: check_layers_cases.sh PYTHON path/to/check-layers}"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

failed=0
# file of src/ | its include | what the check says (nothing: it passes)
while IFS='|' read -r file include expected; do
    [[ -z "$file" ]] && continue
    tree="$scratch/case/src"
    rm -rf "$scratch/case"
    mkdir -p "$tree/app" "$(dirname "$tree/$file")"
    : > "$tree/app/MainFrame.h"
    printf '// a file\n%s\n' "$include" > "$tree/$file"
    status=0
    said="$("$python" "$check" "$tree")" || status=$?
    want_status=0
    [[ -n "$expected" ]] && want_status=1
    if [[ "$said" != "$expected" || "$status" != "$want_status" ]]; then
        printf 'FAIL %s with %s\n  said (%s): %s\n  want (%s): %s\n' \
            "$file" "$include" "$status" "$said" "$want_status" "$expected"
        failed=1
    fi
done <<'CASES'
note/Note.cpp|#include "app/MainFrame.h"|src/note/Note.cpp:2: #include "app/MainFrame.h" runs up to app/; note/ includes only its own folder and res, platform, settings
note/Note.cpp|#include "../app/MainFrame.h"|src/note/Note.cpp:2: #include "../app/MainFrame.h" runs up to app/; note/ includes only its own folder and res, platform, settings
res/Strings.cpp|#include <platform/Cp949.h>|src/res/Strings.cpp:2: #include <platform/Cp949.h> runs up to platform/; res/ includes only its own folder
alarm/AlarmClock.cpp|#include "net/NetworkState.h"|src/alarm/AlarmClock.cpp:2: #include "net/NetworkState.h" runs sideways to net/; alarm/ includes only its own folder and res, platform, settings, note
manager/NoteManagerDlg.cpp|  #  include "alarm/AlarmClock.h"|src/manager/NoteManagerDlg.cpp:2: #include "alarm/AlarmClock.h" runs sideways to alarm/; manager/ includes only its own folder and res, platform, settings, note
extra/Thing.cpp|#include "note/Note.h"|src/extra/Thing.cpp: src/extra/ is no layer; give it its place in scripts/check-layers
app/MainFrame.cpp|#include "note/Note.h"|
net/Receiver.cpp|#include "net/WireStream.h"|
main.cpp|#include "app/MainFrame.h"|
res/sounds/make_waves.cpp|#include "Waves.h"|
platform/DBusMenuExporter.cpp|#include "DBusMenuExporter.moc"|
note/Note.cpp|#include <QWidget>|
note/Note.cpp|// #include "app/MainFrame.h"|
CASES

exit "$failed"
