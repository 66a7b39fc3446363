#include "support/TestEnvironment.h"

#include <QGuiApplication>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    tanvo::test::prepareEnvironment();
    QGuiApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tanvo"));
    testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
