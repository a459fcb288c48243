// SPDX-License-Identifier: GPL-3.0-or-later
// The yardstick: a bare Qt program that shows `count` frameless 240 x 210 tool windows,
// each holding a plain-text edit with the same text as the stored notes (or the UTF-8
// text of text-file), laid out as the benchmarks lay out the stored notes.
//     bare_notes [count] [text-file]

#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QWidget>
#include <cstdio>
#include <memory>
#include <vector>

#include "BenchText.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 200;
    QString text = BenchNoteText();
    if (argc > 2) {
        QFile file(QString::fromLocal8Bit(argv[2]));
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "bare_notes: cannot read %s\n", argv[2]);
            return 1;
        }
        text = QString::fromUtf8(file.readAll());
    }
    std::vector<std::unique_ptr<QWidget>> windows;
    for (int i = 0; i < count; ++i) {
        auto w = std::make_unique<QWidget>(nullptr, Qt::Tool | Qt::FramelessWindowHint);
        w->setGeometry(BenchNoteRect(i));
        auto* edit = new QPlainTextEdit(w.get());
        edit->setGeometry(5, 20, 230, 185);
        edit->setPlainText(text);
        w->show();
        windows.push_back(std::move(w));
    }
    return QApplication::exec();
}
