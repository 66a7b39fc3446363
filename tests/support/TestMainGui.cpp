#include "support/TestEnvironment.h"

#include <QApplication>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    tanvo::test::prepareEnvironment();
    int status = 0;
    {
        // A widgets application, as the application itself runs: the QML charts need one.
        QApplication application(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("Tanvo"));
        testing::InitGoogleMock(&argc, argv);
        status = RUN_ALL_TESTS();
    }
    tanvo::test::endRun(status);
}
