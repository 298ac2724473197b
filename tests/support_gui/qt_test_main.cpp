#include <QApplication>
#include <gtest/gtest.h>

#include "core/http.h"
#include "lanes/lane_backends.h"

// Widget tests need one QApplication for the whole run; the offscreen platform
// is set by CTest, and forced here for runs started by hand.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    hub::set_loopback_only_for_testing(true);  // widget tests never reach the network
    hub::register_lane_backends();             // as the program does before its window
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
