#include "support/TestEnvironment.h"

#include <QApplication>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    tanvo::test::prepareEnvironment();
    // A widgets application, as the application itself runs: the QML charts need one.
    QApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tanvo"));
    testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
