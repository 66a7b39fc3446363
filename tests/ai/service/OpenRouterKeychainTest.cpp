// The cloud client's API key when the keychain cannot answer, on a session bus of this process
// alone: the client never waits for the keychain, says in its availability line why the key is
// unavailable, and picks the key up (or stores a key entered meanwhile) once the keychain
// answers again.

#include "ai/OpenRouterService.h"
#include "platform/Keychain.h"
#include "platform/UserDefaults.h"
#include "support/PrivateSecretService.h"
#include "support/TestEnvironment.h"

#include <QSignalSpy>
#include <QUuid>

#include <gtest/gtest.h>

using namespace tanvo;
using namespace tanvo::test;

namespace {

class CloudKeyUnavailable : public testing::Test {
protected:
    static void SetUpTestSuite() { secrets = new PrivateSecretService; }
    static void TearDownTestSuite()
    {
        delete secrets;
        secrets = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(secrets->isRunning()) << "no dbus-daemon";
        keychain.setTimeout(std::chrono::milliseconds(300));
    }

    std::optional<QString> stored()
    {
        const Keychain::Result result = QCoro::waitFor(keychain.readPassword(OpenRouterService::apiKeyAccount));
        return result.isOk() ? std::optional<QString>(result.secret) : std::nullopt;
    }

    static inline PrivateSecretService* secrets = nullptr;
    QString folder = makeTemporaryFolder(QStringLiteral("cloud-key"));
    UserDefaults defaults{folder + QStringLiteral("/defaults.sqlite")};
    Keychain keychain{QStringLiteral("TanvoTest-") + QUuid::createUuid().toString(QUuid::WithoutBraces)};
};

const QString lockedLine = QStringLiteral("The keyring is locked, so the API key is unavailable. Tanvo reads it again "
                                          "once the keyring is unlocked.");

}  // namespace

// Runs first: nothing in the process has talked to a keyring yet.
TEST_F(CloudKeyUnavailable, SilentKeychainNeverHoldsUpTheStart)
{
    ASSERT_TRUE(secrets->occupySilently());
    OpenRouterService service(defaults, keychain);
    // The constructor returned although nothing answers.
    EXPECT_FALSE(service.isAPIKeyAvailable());
    EXPECT_EQ(service.apiKeyAvailabilityText(), QStringLiteral("Reading the API key from the keyring…"));
    ASSERT_TRUE(waitUntil([&] { return service.apiKeyAvailabilityText().startsWith(Keychain::notAnsweringText()); }));
    EXPECT_EQ(service.apiKeyAvailabilityText(),
              QStringLiteral("The keyring did not answer, so the API key is unavailable. Tanvo reads it again once the "
                             "keyring is unlocked."));
    EXPECT_FALSE(service.isConfigured());

    // A keyring that comes up later is asked again by itself.
    secrets->releaseSilently();
    ASSERT_TRUE(secrets->startKeyring());
    ASSERT_TRUE(waitUntil([&] { return service.isAPIKeyAvailable(); }, 15000));
    EXPECT_TRUE(service.apiKeyAvailabilityText().isEmpty());
}

TEST_F(CloudKeyUnavailable, LockedKeychainIsPickedUpAfterTheUnlock)
{
    ASSERT_TRUE(secrets->startKeyring());
    ASSERT_TRUE(QCoro::waitFor(keychain.writePassword(OpenRouterService::apiKeyAccount, QStringLiteral("sk-stored"))).isOk());
    ASSERT_TRUE(secrets->lockKeyring());

    OpenRouterService service(defaults, keychain);
    // A keychain that already knows it is locked can answer before the constructor returns; then
    // there is no change left to signal.
    const bool lockedAtOnce = service.apiKeyAvailabilityText() == lockedLine;
    QSignalSpy availability(&service, &OpenRouterService::apiKeyAvailabilityChanged);
    ASSERT_TRUE(waitUntil([&] { return service.apiKeyAvailabilityText() == lockedLine; }));
    EXPECT_FALSE(service.isAPIKeyAvailable());
    EXPECT_TRUE(service.apiKey().isEmpty()) << "a locked key is no missing key, and not guessed";
    EXPECT_TRUE(lockedAtOnce || availability.count() >= 1) << "the views learn that the key is locked";

    ASSERT_TRUE(secrets->unlockKeyring());
    ASSERT_TRUE(waitUntil([&] { return service.isAPIKeyAvailable(); }, 15000));
    EXPECT_EQ(service.apiKey(), QStringLiteral("sk-stored"));
    EXPECT_TRUE(service.isConfigured());
    EXPECT_TRUE(service.apiKeyAvailabilityText().isEmpty());

    // A key entered while the keychain is locked works at once and is stored after the unlock.
    ASSERT_TRUE(secrets->lockKeyring());
    service.setApiKey(QStringLiteral("sk-new"));
    EXPECT_TRUE(service.isConfigured());
    ASSERT_TRUE(waitUntil([&] { return !service.apiKeyAvailabilityText().isEmpty(); }));
    EXPECT_EQ(service.apiKeyAvailabilityText(),
              QStringLiteral("The keyring is locked, so the API key is kept only until Tanvo quits. Tanvo stores it "
                             "once the keyring is unlocked."));
    EXPECT_FALSE(service.isAPIKeyStored());
    ASSERT_TRUE(secrets->unlockKeyring());
    ASSERT_TRUE(waitUntil([&] { return service.isAPIKeyStored(); }, 15000));
    EXPECT_TRUE(service.apiKeyAvailabilityText().isEmpty());
    EXPECT_EQ(stored(), QStringLiteral("sk-new"));

    service.setApiKey(QString());
    ASSERT_TRUE(waitUntil([&] { return service.isAPIKeyStored(); }, 15000));
    EXPECT_FALSE(stored());
}
