// SPDX-License-Identifier: GPL-3.0-or-later
// Writing and reading a desktop state file of 1,000 notes of 1 KB each.
//
// The file alone (bytes, crash-safe save without and with the flush to disk, reading),
// and the main frame's WriteStateFile over 1,000 real notes, which is what a note's
// deactivation costs.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>
#include <memory>

#include "BenchNotes.h"
#include "BenchText.h"
#include "app/MainFrame.h"
#include "note/StateFile.h"
#include "platform/Cp949.h"
#include "platform/SafeSave.h"

namespace {

QTemporaryDir* g_dir = nullptr;

std::vector<NoteRecord> Notes() {
    return BenchThousandNotes();
}

std::string FileBytes() {
    static const std::string bytes = SerializeStateFile(512, 384, Notes());
    return bytes;
}

void BM_Serialize(benchmark::State& state) {
    const std::vector<NoteRecord> notes = Notes();
    for (auto _ : state) benchmark::DoNotOptimize(SerializeStateFile(512, 384, notes));
}
BENCHMARK(BM_Serialize)->Unit(benchmark::kMillisecond);

void BM_WriteWithoutFlush(benchmark::State& state) {
    const std::vector<NoteRecord> notes = Notes();
    const QString path = g_dir->filePath("w.dsk");
    for (auto _ : state) {
        if (!SafeSave(path, SerializeStateFile(512, 384, notes), nullptr, false))
            state.SkipWithError("save failed");
    }
}
BENCHMARK(BM_WriteWithoutFlush)->Unit(benchmark::kMillisecond);

void BM_WriteWithFlush(benchmark::State& state) {
    const std::vector<NoteRecord> notes = Notes();
    const QString path = g_dir->filePath("f.dsk");
    for (auto _ : state) {
        if (!SafeSave(path, SerializeStateFile(512, 384, notes)))
            state.SkipWithError("save failed");
    }
}
BENCHMARK(BM_WriteWithFlush)->Unit(benchmark::kMillisecond);

void BM_Read(benchmark::State& state) {
    const QString path = g_dir->filePath("r.dsk");
    SafeSave(path, FileBytes());
    for (auto _ : state) {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        const QByteArray bytes = file.readAll();
        const StateFileContents c =
            ParseStateFile(std::string_view(bytes.constData(), std::size_t(bytes.size())));
        if (c.notes.size() != 1000) state.SkipWithError("notes lost");
        benchmark::DoNotOptimize(c);
    }
}
BENCHMARK(BM_Read)->Unit(benchmark::kMillisecond);

// The main frame with 1,000 notes loaded at start-up (no animation), saving them all.
void BM_FrameWriteStateFile(benchmark::State& state) {
    static std::unique_ptr<CMainFrame> frame;
    if (!frame) {
        SafeSave(QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")) + "/duduzoz/duduzoz.dsk",
                 FileBytes());
        frame = std::make_unique<CMainFrame>();
        if (!frame->Create() || frame->allNotes.size() != 1000) {
            state.SkipWithError("notes not loaded");
            return;
        }
    }
    const QString path = g_dir->filePath("frame.dsk");
    for (auto _ : state) {
        if (!frame->WriteStateFile(path)) state.SkipWithError("save failed");
    }
}
BENCHMARK(BM_FrameWriteStateFile)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QTemporaryDir dir;
    g_dir = &dir;
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"}) {
        const QString folder = dir.filePath(name);
        QDir().mkpath(folder);
        setenv(name, folder.toLocal8Bit().constData(), 1);
    }
    QDir().mkpath(dir.filePath("XDG_DATA_HOME/duduzoz"));
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Ends the process here: the frame's notes need no orderly end for a measurement.
    std::_Exit(0);
}
