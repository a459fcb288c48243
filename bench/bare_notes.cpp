// SPDX-License-Identifier: GPL-3.0-or-later
// The yardstick for start-up: a bare Qt program that shows `count` frameless 240 x 210
// tool windows, each holding a plain-text edit with the same text as the stored notes.
//     bare_notes [count]

#include <QApplication>
#include <QPlainTextEdit>
#include <QWidget>
#include <memory>
#include <vector>

#include "BenchText.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 200;
    const QString text = BenchNoteText();
    std::vector<std::unique_ptr<QWidget>> windows;
    for (int i = 0; i < count; ++i) {
        auto w = std::make_unique<QWidget>(nullptr, Qt::Tool | Qt::FramelessWindowHint);
        w->setGeometry((i % 20) * 39, (i / 20) * 55, 240, 210);
        auto* edit = new QPlainTextEdit(w.get());
        edit->setGeometry(5, 20, 230, 185);
        edit->setPlainText(text);
        w->show();
        windows.push_back(std::move(w));
    }
    return QApplication::exec();
}
