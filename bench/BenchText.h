// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QRect>
#include <QString>

// The text every measured note holds: Korean and Latin lines, about 1 KB in CP949.
inline QString BenchNoteText() {
    QString text;
    const QString line =
        QStringLiteral("오늘 할 일: 회의 자료 정리, 보고서 검토 (meeting notes) %1");
    while (text.size() < 560) text += line.arg(text.size()) + u'\n';
    return text;
}

// Where the i-th measured window of 240 x 210 lies: rows of 20, ten rows deep, all of
// them inside a 1024 x 768 screen.
inline QRect BenchNoteRect(int i) {
    return QRect((i % 20) * 39, ((i / 20) % 10) * 55, 240, 210);
}
