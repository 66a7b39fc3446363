#include "support/PrivateDesktop.h"
#include "support/TestEnvironment.h"

#include <QApplication>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

int main(int argc, char** argv)
{
    tanvo::test::prepareEnvironment();
    // A test that looks at the screen runs on a desktop of its own (TANVO_TEST_DESKTOP).
    std::unique_ptr<tanvo::test::PrivateDesktop> desktop = tanvo::test::PrivateDesktop::fromEnvironment();
    if (desktop && !desktop->isReady()) {
        std::fprintf(stderr, "The test's desktop could not be started: %s\n", qPrintable(desktop->failure()));
        desktop.reset();
        tanvo::test::endRun(1);
    }
    int status = 0;
    {
        // A widgets application, as the application itself runs: the QML charts need one.
        QApplication application(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("Tanvo"));
        testing::InitGoogleMock(&argc, argv);
        status = RUN_ALL_TESTS();
    }
    // Its server and window manager end before the process does (which skips destructors).
    desktop.reset();
    tanvo::test::endRun(status);
}
