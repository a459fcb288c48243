#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "TestEnv.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    testenv::IsolateUserFolders();
    if (!getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    return RUN_ALL_TESTS();
}
