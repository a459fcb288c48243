// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "TestEnv.h"

// Leaks that belong to system libraries, not to the program (also for test programs run
// by hand, without ctest's environment).
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig\nleak:libglib\nleak:libgobject\nleak:libdbus\nleak:libxcb\n"
           "leak:libX11\nleak:libpulse\nleak:libgstreamer\nleak:libQt6Multimedia\n";
}

namespace {

// Objects ended with deleteLater during a test go before the next test starts, as they
// would when control returns to the program's event loop.
class FlushDeferredDeletes : public testing::EmptyTestEventListener {
    void OnTestEnd(const testing::TestInfo&) override {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

void SetDefault(const char* name, const char* value) {
    if (!getenv(name)) setenv(name, value, 1);
}

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    testenv::IsolateUserFolders();
    SetDefault("QT_QPA_PLATFORM", "offscreen");
    // What the end-to-end tests hand on to the program they start.
    SetDefault("DUDUZOZ_PROGRAM", DUDUZOZ_PROGRAM_PATH);
    SetDefault("DUDUZOZ_SOURCE_DIR", DUDUZOZ_SOURCE_PATH);
    SetDefault("LSAN_OPTIONS", "suppressions=" DUDUZOZ_LSAN_SUPPRESSIONS ":print_suppressions=0");
    SetDefault("UBSAN_OPTIONS", "print_stacktrace=1:halt_on_error=1");
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    testing::UnitTest::GetInstance()->listeners().Append(new FlushDeferredDeletes);
    return RUN_ALL_TESTS();
}
