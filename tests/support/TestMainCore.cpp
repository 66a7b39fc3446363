/*
 * Runs the GoogleTest cases under a plain QCoreApplication, without a GUI.
 */
#include "support/TestEnvironment.h"

#include <QCoreApplication>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    tanvo::test::prepareEnvironment();
    int status = 0;
    {
        // Scoped so its destructor runs before endRun, which never returns to main.
        QCoreApplication application(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("Tanvo"));
        testing::InitGoogleMock(&argc, argv);
        status = RUN_ALL_TESTS();
    }
    tanvo::test::endRun(status);
}
