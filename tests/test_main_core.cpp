#include <gtest/gtest.h>

#include "core/store_holder.h"

#include <QGuiApplication>

#include <cstring>

int main(int argc, char** argv) {
    // A helper process some tests start: a second program holding a store open.
    if (argc == 3 && std::strcmp(argv[1], "--hold-store") == 0)
        return kestrava::testing::holdStore(argv[2]);
    ::testing::InitGoogleTest(&argc, argv);
    // The core draws receipts and reports (fonts need a GUI application); never a window.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
