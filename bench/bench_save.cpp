// SPDX-License-Identifier: GPL-3.0-or-later
// The save of 1,000 unchanged notes of 1 KB against the disk's floor, in one run.
//
// The main frame loads the notes at start-up and saves them all with WriteStateFile;
// the floor is the same bytes saved crash-safe with nothing else: a new file written
// and flushed, renamed over the old one, and its folder flushed. The two alternate;
// the medians in milliseconds are printed as "save <ms> floor <ms>".
//     bench_save [iterations]

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "BenchNotes.h"
#include "BenchText.h"
#include "app/MainFrame.h"
#include "note/StateFile.h"
#include "platform/Cp949.h"
#include "platform/SafeSave.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string FileBytes() {
    return SerializeStateFile(512, 384, BenchThousandNotes());
}

bool FloorSave(const QString& folder, const QByteArray& bytes) {
    const QByteArray temp = QFile::encodeName(folder + "/floor.tmp");
    const QByteArray target = QFile::encodeName(folder + "/floor.dsk");
    const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    bool ok = ::write(fd, bytes.constData(), std::size_t(bytes.size())) == bytes.size();
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temp.constData(), target.constData()) == 0;
    const int dir = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (dir < 0) return false;
    ok = ::fsync(dir) == 0 && ok;
    ::close(dir);
    return ok;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const int iterations = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
    // The files go where the benchmark is run from (a disk), not to a tmpfs /tmp.
    QTemporaryDir dir(QDir::currentPath() + "/bench-save-XXXXXX");
    if (!dir.isValid()) {
        std::fprintf(stderr, "bench_save: no folder under %s\n", qPrintable(QDir::currentPath()));
        return 1;
    }
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"}) {
        const QString folder = dir.filePath(name);
        QDir().mkpath(folder);
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        setenv(name, folder.toLocal8Bit().constData(), 1);
    }
    QDir().mkpath(dir.filePath("XDG_DATA_HOME/duduzoz"));
    if (!SafeSave(dir.filePath("XDG_DATA_HOME/duduzoz/duduzoz.dsk"), FileBytes())) {
        std::fprintf(stderr, "bench_save: cannot write the stored notes\n");
        return 1;
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    auto* frame = new CMainFrame;  // left to the process's end, as the program's own is
    if (!frame->Create() || frame->allNotes.size() != 1000) {
        std::fprintf(stderr, "bench_save: the 1,000 notes were not loaded\n");
        std::_Exit(1);
    }
    const QString saved = dir.filePath("frame.dsk");
    // The first save is not measured: whatever is kept between saves is made here.
    if (!frame->WriteStateFile(saved)) {
        std::fprintf(stderr, "bench_save: the save failed\n");
        std::_Exit(1);
    }
    QFile file(saved);
    if (!file.open(QIODevice::ReadOnly)) std::_Exit(1);
    const QByteArray bytes = file.readAll();
    file.close();

    std::vector<double> saves, floors;
    for (int i = 0; i < iterations; ++i) {
        const Clock::time_point a = Clock::now();
        const bool saveOk = frame->WriteStateFile(saved);
        const Clock::time_point b = Clock::now();
        const bool floorOk = FloorSave(dir.path(), bytes);
        const Clock::time_point c = Clock::now();
        if (!saveOk || !floorOk) {
            std::fprintf(stderr, "bench_save: a save failed\n");
            std::_Exit(1);
        }
        saves.push_back(std::chrono::duration<double, std::milli>(b - a).count());
        floors.push_back(std::chrono::duration<double, std::milli>(c - b).count());
    }
    QFile again(saved);
    if (!again.open(QIODevice::ReadOnly) || again.readAll() != bytes) {
        std::fprintf(stderr, "bench_save: saving unchanged notes changed the file\n");
        std::_Exit(1);
    }
    std::printf("save %.3f floor %.3f bytes %lld\n", Median(saves), Median(floors),
                static_cast<long long>(bytes.size()));
    std::fflush(stdout);
    dir.remove();
    // The frame's notes need no orderly end for a measurement.
    std::_Exit(0);
}
