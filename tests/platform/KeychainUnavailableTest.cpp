// The keychain layer when the keychain cannot answer, on a session bus of this process alone: a
// locked keyring reads as unavailable (never as "no such item", and without raising an unlock
// prompt to wait on), a Secret Service that never answers makes every call end at its time-out,
// and unlocking or a keyring that appears later says that the keychain may answer again.

#include "platform/Keychain.h"
#include "support/PrivateSecretService.h"
#include "support/TestEnvironment.h"

#include <QSignalSpy>
#include <QUuid>

#include <gtest/gtest.h>

using namespace tanvo;
using namespace tanvo::test;

namespace {

class KeychainUnavailable : public testing::Test {
protected:
    static void SetUpTestSuite() { secrets = new PrivateSecretService; }
    static void TearDownTestSuite()
    {
        delete secrets;
        secrets = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(secrets->isRunning()) << "no dbus-daemon"; }

    static Keychain::Result read(Keychain& keychain, const QString& account)
    {
        return QCoro::waitFor(keychain.readPassword(account));
    }

    static inline PrivateSecretService* secrets = nullptr;
    QString account = QStringLiteral("account-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
};

}  // namespace

// Runs first: nothing in the process has talked to a keyring yet.
TEST_F(KeychainUnavailable, SilentServiceTimesOutUntilAKeyringAppears)
{
    ASSERT_TRUE(secrets->occupySilently());
    Keychain keychain(QStringLiteral("TanvoTest-silent"));
    keychain.setTimeout(std::chrono::milliseconds(300));

    for (const Keychain::Result& result :
         {read(keychain, account), QCoro::waitFor(keychain.writePassword(account, QStringLiteral("x"))),
          QCoro::waitFor(keychain.deletePassword(account))}) {
        EXPECT_TRUE(result.isUnavailable());
        EXPECT_EQ(result.error, Keychain::notAnsweringText());
        EXPECT_TRUE(result.secret.isEmpty());
    }

    QSignalSpy changed(&keychain, &Keychain::availabilityMayHaveChanged);
    secrets->releaseSilently();
    ASSERT_TRUE(secrets->startKeyring());
    EXPECT_TRUE(waitUntil([&] { return changed.count() >= 2; }, 10000)) << "the owner's going and coming are noticed";
    keychain.setTimeout(Keychain::defaultTimeout);
    ASSERT_TRUE(secrets->storeItem(keychain.serviceName(), account, QStringLiteral("sk-later")));
    const Keychain::Result later = read(keychain, account);
    EXPECT_TRUE(later.isOk()) << later.error.toStdString();
    EXPECT_EQ(later.secret, QStringLiteral("sk-later"));
}

TEST_F(KeychainUnavailable, LockedKeyringIsUnavailableUntilUnlocked)
{
    ASSERT_TRUE(secrets->startKeyring());
    Keychain keychain(QStringLiteral("TanvoTest-locked"));
    ASSERT_TRUE(QCoro::waitFor(keychain.writePassword(account, QStringLiteral("sk-locked"))).isOk());
    const QString missing = account + QStringLiteral("-missing");

    QSignalSpy changed(&keychain, &Keychain::availabilityMayHaveChanged);
    ASSERT_TRUE(secrets->lockKeyring());
    ASSERT_TRUE(waitUntil([&] { return !changed.isEmpty(); }, 10000)) << "locking is noticed";

    for (const Keychain::Result& result :
         {read(keychain, account), QCoro::waitFor(keychain.writePassword(account, QStringLiteral("other"))),
          QCoro::waitFor(keychain.deletePassword(account))}) {
        EXPECT_TRUE(result.isUnavailable());
        EXPECT_EQ(result.error, Keychain::lockedText());
    }
    // An item that exists nowhere is simply missing, locked or not.
    EXPECT_EQ(read(keychain, missing).status, Keychain::Result::Status::notFound);

    changed.clear();
    ASSERT_TRUE(secrets->unlockKeyring());
    ASSERT_TRUE(waitUntil([&] { return !changed.isEmpty(); }, 10000)) << "unlocking is noticed";
    const Keychain::Result unlocked = read(keychain, account);
    EXPECT_TRUE(unlocked.isOk()) << unlocked.error.toStdString();
    EXPECT_EQ(unlocked.secret, QStringLiteral("sk-locked")) << "nothing was overwritten while locked";
    EXPECT_TRUE(QCoro::waitFor(keychain.deletePassword(account)).isOk());
}
