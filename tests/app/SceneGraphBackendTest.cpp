// The window is drawn by Qt Quick's software renderer where no graphics device could draw it
// (OpenGL would be emulated on the processor), by the graphics device where there is one, and
// by whatever backend the user named.

#include "app/SceneGraphBackend.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace tanvo;

TEST(SceneGraphBackend, SoftwareDrawsOnlyWhereNoGraphicsDeviceCouldAndNoBackendWasNamed)
{
    const struct {
        const char* what;
        QStringList devices;  // nodes in the device folder; "-" for no folder at all
        const char* chosen;
        SceneGraphBackend expected;
    } cases[] = {
        {"a render node", {QStringLiteral("card0"), QStringLiteral("renderD128")}, "", SceneGraphBackend::hardware},
        {"a display controller without rendering", {QStringLiteral("card0")}, "", SceneGraphBackend::software},
        {"an empty device folder", {}, "", SceneGraphBackend::software},
        {"no device folder", {QStringLiteral("-")}, "", SceneGraphBackend::software},
        {"software named without a device", {}, "software", SceneGraphBackend::userChosen},
        {"OpenGL named without a device", {QStringLiteral("-")}, "opengl", SceneGraphBackend::userChosen},
        {"a backend named beside a device", {QStringLiteral("renderD128")}, "vulkan", SceneGraphBackend::userChosen},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString folder = test::makeTemporaryFolder(QStringLiteral("dri")) + QStringLiteral("/dri");
        if (c.devices != QStringList{QStringLiteral("-")}) {
            ASSERT_TRUE(QDir().mkpath(folder));
            for (const QString& node : c.devices) {
                QFile file(folder + u'/' + node);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            }
        }
        EXPECT_EQ(sceneGraphBackendFor(folder, QString::fromLatin1(c.chosen)), c.expected);
    }
}
