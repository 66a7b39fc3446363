// The keychain layer against the Secret Service of scripts/run-tests (a private D-Bus session
// with an unlocked gnome-keyring): items land in the keyring itself, where another client
// (libsecret's secret-tool) finds them, and come back, are replaced and removed.

#include "platform/Keychain.h"

#include <QProcess>
#include <QStandardPaths>
#include <QUuid>

#include <gtest/gtest.h>

using namespace tanvo;

namespace {

class KeychainTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("TANVO_TEST_SERVICES"))
            GTEST_SKIP() << "needs the Secret Service of scripts/run-tests";
    }
    void TearDown() override { keychain.deletePassword(account); }

    // What the keyring holds for the item, read by a separate Secret Service client.
    QString lookUpElsewhere() const
    {
        QProcess process;
        process.start(QStringLiteral("secret-tool"), {QStringLiteral("lookup"), QStringLiteral("server"),
                                                      keychain.serviceName(), QStringLiteral("user"), account});
        process.waitForFinished(10000);
        return QString::fromUtf8(process.readAllStandardOutput());
    }

    Keychain keychain{QStringLiteral("TanvoTest-") + QUuid::createUuid().toString(QUuid::WithoutBraces)};
    QString account = QStringLiteral("account-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
};

}  // namespace

TEST_F(KeychainTest, WritesIntoTheKeyringAndReadsBack)
{
    EXPECT_FALSE(keychain.readPassword(account));
    QString error;
    ASSERT_TRUE(keychain.writePassword(account, QStringLiteral(" s3cret ü "), &error)) << error.toStdString();
    EXPECT_EQ(keychain.readPassword(account), QStringLiteral(" s3cret ü "));
    EXPECT_EQ(lookUpElsewhere(), QStringLiteral(" s3cret ü "));

    ASSERT_TRUE(keychain.writePassword(account, QStringLiteral("second")));
    EXPECT_EQ(Keychain(keychain.serviceName()).readPassword(account), QStringLiteral("second"));
    // Another service name is another item.
    EXPECT_FALSE(Keychain(keychain.serviceName() + u'x').readPassword(account));

    EXPECT_EQ(lookUpElsewhere(), QStringLiteral("second"));

    ASSERT_TRUE(keychain.deletePassword(account));
    EXPECT_FALSE(keychain.readPassword(account));
    EXPECT_EQ(lookUpElsewhere(), QString());
    EXPECT_TRUE(keychain.deletePassword(account));  // nothing to remove is no error
}
