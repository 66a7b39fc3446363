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
    void TearDown() override { QCoro::waitFor(keychain.deletePassword(account)); }

    // The item's text, or nothing when there is none (a locked or silent keychain fails).
    static std::optional<QString> read(Keychain& from, const QString& account)
    {
        const Keychain::Result result = QCoro::waitFor(from.readPassword(account));
        EXPECT_FALSE(result.isUnavailable()) << result.error.toStdString();
        return result.isOk() ? std::optional<QString>(result.secret) : std::nullopt;
    }
    static Keychain::Result write(Keychain& to, const QString& account, const QString& secret)
    {
        return QCoro::waitFor(to.writePassword(account, secret));
    }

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
    EXPECT_FALSE(read(keychain, account));
    const Keychain::Result first = write(keychain, account, QStringLiteral(" s3cret ü "));
    ASSERT_TRUE(first.isOk()) << first.error.toStdString();
    EXPECT_EQ(read(keychain, account), QStringLiteral(" s3cret ü "));
    EXPECT_EQ(lookUpElsewhere(), QStringLiteral(" s3cret ü "));

    ASSERT_TRUE(write(keychain, account, QStringLiteral("second")).isOk());
    Keychain sameService(keychain.serviceName());
    EXPECT_EQ(read(sameService, account), QStringLiteral("second"));
    // Another service name is another item.
    Keychain otherService(keychain.serviceName() + u'x');
    EXPECT_FALSE(read(otherService, account));

    EXPECT_EQ(lookUpElsewhere(), QStringLiteral("second"));

    ASSERT_TRUE(QCoro::waitFor(keychain.deletePassword(account)).isOk());
    EXPECT_FALSE(read(keychain, account));
    EXPECT_EQ(lookUpElsewhere(), QString());
    EXPECT_TRUE(QCoro::waitFor(keychain.deletePassword(account)).isOk());  // nothing to remove is no error
}
