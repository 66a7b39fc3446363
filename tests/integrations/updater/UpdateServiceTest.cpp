// The update check and the archive download against a real HTTP server on 127.0.0.1: what the
// views would show (the service's properties) and what lands in the private download folder.

#include "ai/ModelStorageService.h"
#include "integrations/UpdateService.h"
#include "platform/DiskSpace.h"
#include "platform/Dates.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "support/TestEnvironment.h"
#include "UpdateTestServer.h"
#include "UpdateTestTrees.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

#include <limits>

namespace tanvo {
namespace {

using test::UpdateTestServer;
using test::waitUntil;
using ArchiveMode = UpdateTestServer::ArchiveMode;

// Expected text of errorMessage when an archive arrived in full but its digest is not the one in
// the manifest.
const QString verificationFailed = QStringLiteral("Update verification failed. The download may be corrupted.");

// The generator is seeded with a constant, so each run gets the same bytes. One draw is made per
// byte, so a shorter result is the beginning of a longer one: two archives of different sizes
// still differ in length and digest.
QByteArray randomBytes(qsizetype size)
{
    // The loop writes every position, so zeroing the buffer first would be wasted work.
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(7);
    for (char& byte : bytes)
        byte = char(generator.bounded(256));
    return bytes;
}

// GoogleTest builds a new fixture for each test, so the server's port, its request counters, the
// settings and the folder are never shared between tests. The services are locals of the test
// bodies and are destroyed before the fixture's members, which they depend on.
class UpdateServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folder = test::makeTemporaryFolder(QStringLiteral("updater"));
        m_settings = std::make_unique<UserDefaults>(m_folder + QStringLiteral("/defaults.sqlite"));
        // The server picks its port when it is constructed, so the address differs from run to run
        // and has to be stored here. The service takes it from the settings, not from its
        // Configuration.
        m_settings->setValue(QString::fromLatin1(UpdateService::manifestAddressKey), m_server.manifestAddress());
        m_archive = randomBytes(512 * 1024);
    }

    // The test time is set through a static call and would outlive the fixture; clearing it here
    // keeps a test that moved the clock from affecting the next one.
    void TearDown() override { Dates::setNowForTesting(std::nullopt); }

    // The baseline that the release numbers are chosen against: 1.5.0 (150) is newer than 1.4.0
    // (140), and a minimum system of 12 is met by 12.4 while 12.5 is not. A test that needs
    // something else changes the returned copy before it constructs its service.
    UpdateService::Configuration configuration() const
    {
        UpdateService::Configuration configuration;
        // A plain pointer: the fixture keeps ownership, so m_settings has to outlive every service
        // made from this configuration.
        configuration.settings = m_settings.get();
        configuration.downloadFolder = downloadFolder();
        configuration.currentVersion = QStringLiteral("1.4.0");
        configuration.currentBuild = QStringLiteral("140");
        configuration.systemVersion = QStringLiteral("12.4");
        // The test server speaks plain HTTP, and without this flag the service refuses its address
        // before sending anything.
        configuration.allowInsecureLoopbackForTesting = true;
        return configuration;
    }

    // The fixture only names this folder and never creates it, so what a test finds there, its
    // permissions included, is the work of the service.
    QString downloadFolder() const { return m_folder + QStringLiteral("/Updates"); }
    QString archivePath() const { return downloadFolder() + QStringLiteral("/Tanvo-Update.tar.gz"); }

    // The digest is computed from m_archive at the time of the call. A test that replaces the
    // archive must do so before calling this, or the manifest will describe the old bytes. The
    // archive address is the same for every version.
    UpdateManifest release(const QString& version = QStringLiteral("1.5.0"), qint64 build = 150) const
    {
        return UpdateManifest{version, build, m_server.archiveAddress(), QStringLiteral("Faster summaries."),
                              QStringLiteral("12"), test::sha256Hex(m_archive)};
    }

    // The manifest is published as given and its digest is not recomputed, which lets a test serve
    // a digest that does not match. Setting the archive also clears the server's released flag, so
    // a Stalled archive waits for a new release().
    void serve(const UpdateManifest& manifest, ArchiveMode mode = ArchiveMode::Whole)
    {
        m_server.setManifest(manifest.encode());
        m_server.setArchive(m_archive, mode);
    }

    // Runs one check to its end and waits for the download it started, if any, to end.
    void checkAndWait(UpdateService& service)
    {
        // A download that the check starts is already marked as running when fetchManifest()
        // finishes, so the wait below cannot pass before it has begun. If none was started, that
        // wait ends at once.
        QCoro::waitFor(service.fetchManifest());
        // A time-out is a fatal failure, but ASSERT only returns from this helper; the calling
        // test carries on with its next line.
        ASSERT_TRUE(waitUntil([&] { return !service.isDownloading(); }, 10'000));
    }

    UpdateTestServer m_server;
    QString m_folder;
    std::unique_ptr<UserDefaults> m_settings;
    // The one source for what is served, what the digest is taken from and what the file on disk
    // is compared with. The server holds what it was last given, so a change here reaches it only
    // through serve().
    QByteArray m_archive;
};

// Every row serves the same intact archive and varies only the digest in the manifest, so the
// outcome depends on the comparison alone.
TEST_F(UpdateServiceTest, NewerReleaseIsDownloadedAndKeptOnlyWhenItsDigestMatches)
{
    struct Case {
        const char* name;
        // Turns the correct digest into the one the manifest will carry.
        std::function<QString(const QString&)> digest;
        bool verified;
    };
    // Letter case is ignored, but nothing else is: a trailing newline or a "sha256:" prefix is not
    // stripped and makes the digest wrong. An empty digest counts as a mismatch, not as permission
    // to skip the verification.
    const Case cases[] = {
        {"lower-case digest", [](const QString& digest) { return digest; }, true},
        {"upper-case digest", [](const QString& digest) { return digest.toUpper(); }, true},
        {"digest with a trailing newline", [](const QString& digest) { return digest + u'\n'; }, false},
        {"digest with a prefix", [](const QString& digest) { return QStringLiteral("sha256:") + digest; }, false},
        {"empty digest", [](const QString&) { return QString(); }, false},
        {"digest of other bytes", [](const QString&) { return test::sha256Hex("other"); }, false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // Rows share one archive path. Without this, a file kept by a verified row could still be
        // there when a later row expects none.
        QDir(downloadFolder()).removeRecursively();
        UpdateManifest manifest = release();
        manifest.sha256 = row.digest(manifest.sha256);
        serve(manifest);
        UpdateService service(configuration());
        // A spy records only what is emitted after it is constructed, so it has to exist before
        // the check starts.
        QSignalSpy progress(&service, &UpdateService::downloadProgressChanged);

        // This runs the event loop until the check ends. No event loop runs between its return and
        // the expectations below, so the download cannot finish before isDownloading() is read.
        QCoro::waitFor(service.fetchManifest());
        EXPECT_TRUE(service.updateAvailable());
        EXPECT_EQ(service.latestVersion(), u"1.5.0");
        EXPECT_EQ(service.releaseNotes(), u"Faster summaries.");
        EXPECT_TRUE(service.isDownloading());
        ASSERT_TRUE(waitUntil([&] { return !service.isDownloading(); }, 10'000));

        EXPECT_EQ(service.isReadyToInstall(), row.verified);
        EXPECT_EQ(QFileInfo::exists(archivePath()), row.verified);
        // The transfer's temporary file has to be gone in both outcomes, whether the archive was
        // kept or rejected.
        EXPECT_FALSE(QFileInfo::exists(archivePath() + QStringLiteral(".part")));
        EXPECT_GE(progress.count(), 1);
        // Progress measures the transfer and not the verification, so it reaches 1.0 even when the
        // digest is then found to be wrong.
        EXPECT_DOUBLE_EQ(service.downloadProgress(), 1.0);
        EXPECT_EQ(service.downloadTask(), nullptr);
        if (row.verified) {
            EXPECT_FALSE(service.errorMessage());
            EXPECT_EQ(service.downloadedDMGPath(), archivePath());
            EXPECT_EQ(test::readTreeFile(archivePath()), m_archive);
        } else {
            EXPECT_EQ(service.errorMessage(), verificationFailed);
            EXPECT_FALSE(service.downloadedDMGPath());
        }
        // Private to the user: the archive, the script and its log live here.
        EXPECT_EQ(QFileInfo(downloadFolder()).permissions() & 0x0077, 0);
    }
}

// One service lives through all rows, because the point is what remains of the first, successful
// check when later manifests offer nothing usable.
TEST_F(UpdateServiceTest, ReleaseThatIsNotNewerOrNeedsANewerSystemIsNotDownloaded)
{
    UpdateService service(configuration());
    serve(release());
    checkAndWait(service);
    ASSERT_TRUE(service.isReadyToInstall());

    struct Case {
        const char* name;
        UpdateManifest manifest;
        const char* logLine;
    };
    // Version and build are both newer than the running 1.4.0 (140), so the system requirement,
    // 12.5 against 12.4, is the only reason left to skip it.
    UpdateManifest needsNewerSystem = release(QStringLiteral("1.6.0"), 160);
    needsNewerSystem.minOSVersion = QStringLiteral("12.5");
    // In the second row "1.4" counts as equal to the running "1.4.0": a missing last part does not
    // make a version different.
    const Case cases[] = {
        {"older release", release(QStringLiteral("1.3.9"), 139), "newer=false, meetsOS=true"},
        {"same release", release(QStringLiteral("1.4"), 140), "newer=false"},
        {"newer release for a newer system", needsNewerSystem,
         "UpdateService: Skipping update — minOSVersion 12.5 not met by current OS."},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        serve(row.manifest);
        // The server's counter runs over the whole test and already includes the first download,
        // so each row compares against its own starting value.
        const int downloadsBefore = m_server.archiveRequests();
        LogCapture log;
        QCoro::waitFor(service.fetchManifest());
        EXPECT_TRUE(log.contains(QString::fromUtf8(row.logLine))) << log.lines().join(u'\n').toStdString();
        // The offer is withdrawn although the version and notes of 1.5.0 remain readable; the two
        // are separate pieces of state.
        EXPECT_FALSE(service.updateAvailable());
        EXPECT_FALSE(service.isDownloading());
        EXPECT_EQ(m_server.archiveRequests(), downloadsBefore);
        // The release found earlier stays described, and its archive stays ready.
        EXPECT_EQ(service.latestVersion(), u"1.5.0");
        EXPECT_EQ(service.releaseNotes(), u"Faster summaries.");
        EXPECT_TRUE(service.isReadyToInstall());
        // Unlike latestVersion(), manifest() follows the last manifest that was decoded, even one
        // that is not offered.
        EXPECT_EQ(service.manifest(), row.manifest);
    }
}

TEST_F(UpdateServiceTest, TransferEndings)
{
    struct Case {
        const char* name;
        ArchiveMode mode;
        bool ready;
        const char* messagePrefix;  // nullptr: no message
        bool progressReported;
    };
    // Without a length there is no total to divide by, so progress stays 0 although the archive
    // ends up ready. The truncated transfer delivers 262,144 of 524,288 bytes and so has moved
    // progress before it fails. The 404 page has a length of its own, moves progress too, and ends
    // with the verification message.
    const Case cases[] = {
        {"no content length", ArchiveMode::NoLength, true, nullptr, false},
        {"truncated transfer", ArchiveMode::Truncated, false, "Download failed: ", true},
        {"error page for the archive", ArchiveMode::NotFound, false,
         "Update verification failed. The download may be corrupted.", true},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        QDir(downloadFolder()).removeRecursively();
        serve(release(), row.mode);
        UpdateService service(configuration());
        checkAndWait(service);
        EXPECT_EQ(service.isReadyToInstall(), row.ready);
        EXPECT_EQ(QFileInfo::exists(archivePath()), row.ready);
        EXPECT_FALSE(QFileInfo::exists(archivePath() + QStringLiteral(".part")));
        if (row.messagePrefix) {
            EXPECT_TRUE(service.errorMessageText().startsWith(QString::fromUtf8(row.messagePrefix)))
                << service.errorMessageText().toStdString();
        } else {
            EXPECT_FALSE(service.errorMessage());
        }
        // Compared as two booleans, so a row that expects no progress fails if any is reported,
        // just as the opposite case does.
        EXPECT_EQ(service.downloadProgress() > 0, row.progressReported);
    }
}

// What a server sends is bounded: an archive longer than the largest an update may be, or than
// the disk has room for, is refused as soon as its length is known (or, without one, once it
// passes the bound), with a message saying why, in the log too, and nothing of it stays on disk.
TEST_F(UpdateServiceTest, ArchiveThatDoesNotFitIsRefusedWithItsReason)
{
    // The parent folder is asked because the download folder does not exist yet. If the free space
    // is unknown the value becomes 0, and the assertion stops the test instead of letting it build
    // a meaningless row.
    const qint64 free = DiskSpace::availableBytes(m_folder).value_or(0);
    ASSERT_GT(free, 0);
    struct Case {
        const char* name;
        ArchiveMode mode;
        size_t announced;
        qint64 largest;
        QString message;  // the start of errorMessage
    };
    // The second row lifts the size bound to the maximum so that only the disk can refuse; the
    // extra 10^12 bytes keep the length too large even if space is freed meanwhile. In the third
    // row the server sends 64 KB pieces: 61 make 3,997,696 bytes, and the 62nd passes the bound of
    // 4,000,000.
    const Case cases[] = {
        {"announced 10 GB", ArchiveMode::Announced, 10'000'000'000, 1'000'000'000,
         QStringLiteral("Download failed: The update is 10.0 GB, larger than the 1.0 GB an update may be.")},
        {"announced more than the disk has free", ArchiveMode::Announced, size_t(free) + 1'000'000'000'000,
         std::numeric_limits<qint64>::max(),
         QStringLiteral("Download failed: There is not enough free space for the update (%1) on the disk that holds "
                        "\u201C%2\u201D: ")
             .arg(formattedFileSize(free + 1'000'000'000'000), downloadFolder())},
        {"no length and more than the largest", ArchiveMode::Endless, 0, 4'000'000,
         QStringLiteral("Download failed: The update is larger than the 4.0 MB an update may be.")},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        QDir(downloadFolder()).removeRecursively();
        m_server.setAnnouncedLength(row.announced);
        serve(release(), row.mode);
        UpdateService::Configuration bounded = configuration();
        bounded.largestArchiveBytes = row.largest;
        UpdateService service(bounded);
        LogCapture log;
        checkAndWait(service);
        EXPECT_TRUE(service.errorMessageText().startsWith(row.message)) << service.errorMessageText().toStdString();
        EXPECT_TRUE(log.contains(QStringLiteral("UpdateService: ") + row.message)) << log.lines().join(u'\n').toStdString();
        EXPECT_FALSE(service.isReadyToInstall());
        EXPECT_EQ(service.downloadTask(), nullptr);
        // Lists every file, so a leftover under an unexpected name would be noticed as well. A
        // folder that was never created also gives an empty list.
        EXPECT_TRUE(QDir(downloadFolder()).entryList(QDir::Files).isEmpty());
        // The transfer was stopped long before the server's end.
        EXPECT_LT(m_server.endlessBytesSent(), UpdateTestServer::endlessBytes / 2);
    }
}

// A manifest that never ends, or announces a length no manifest has, is cut off at its bound
// and the check fails with that reason; what an earlier check found stays.
TEST_F(UpdateServiceTest, ManifestLongerThanItsBoundIsNotRead)
{
    serve(release());
    UpdateService service(configuration());
    checkAndWait(service);
    ASSERT_TRUE(service.isReadyToInstall());
    // Taken before the rows, so each of them is compared with what the first check found.
    const auto held = service.manifest();
    const struct {
        const char* name;
        UpdateTestServer::ManifestMode mode;
    } cases[] = {{"endless", UpdateTestServer::ManifestMode::Endless},
                 {"announced 5 GB", UpdateTestServer::ManifestMode::Announced}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // Only the Announced row uses this length; the Endless answer is chunked and carries none.
        m_server.setAnnouncedLength(5'000'000'000);
        m_server.setManifestMode(row.mode);
        LogCapture log;
        QCoro::waitFor(service.fetchManifest());
        EXPECT_EQ(service.checkErrorMessage(), u"Update check failed: the update information is larger than 1 MB.");
        EXPECT_TRUE(log.contains(QStringLiteral("UpdateService: Manifest is larger than 1 MB; it was not read.")))
            << log.lines().join(u'\n').toStdString();
        EXPECT_EQ(service.manifest(), held);
        EXPECT_TRUE(service.isReadyToInstall());
        // The server restarts this count with each endless or announced answer, so every row is
        // measured by itself. Half of 64 MB leaves ample room above the 1 MB bound for data
        // already sitting in socket buffers.
        EXPECT_LT(m_server.endlessBytesSent(), UpdateTestServer::endlessBytes / 2);
    }
}

TEST_F(UpdateServiceTest, CancelledTransferEndsTheDownloadSilently)
{
    serve(release(), ArchiveMode::Stalled);
    UpdateService service(configuration());
    QCoro::waitFor(service.fetchManifest());
    // Both conditions are needed: the server can have written its half before the client has
    // handled any of it, and the test wants to cancel a transfer that has visibly moved.
    ASSERT_TRUE(waitUntil([&] { return m_server.isStalled() && service.downloadProgress() > 0; }, 10'000));
    ASSERT_NE(service.downloadTask(), nullptr);

    // Aborting finishes the download within the call; the expectations that follow run without an
    // event loop in between. A cancel is not a failure, so errorMessage stays unset.
    service.downloadTask()->abort();
    EXPECT_FALSE(service.isDownloading());
    EXPECT_FALSE(service.isReadyToInstall());
    EXPECT_FALSE(service.errorMessage());
    EXPECT_EQ(service.downloadTask(), nullptr);
    EXPECT_TRUE(QDir(downloadFolder()).entryList(QDir::Files).isEmpty());

    // Not stuck in "downloading": the next check downloads again.
    m_server.release();
    serve(release());
    checkAndWait(service);
    EXPECT_TRUE(service.isReadyToInstall());
    // One request for the cancelled transfer and one for the repeated download.
    EXPECT_EQ(m_server.archiveRequests(), 2);
}

TEST_F(UpdateServiceTest, TransferThatStopsMovingTimesOut)
{
    serve(release(), ArchiveMode::Stalled);
    UpdateService::Configuration shortTimeout = configuration();
    // The server sends half and then stays silent for the rest of the test, so this time-out is
    // the only thing that can end the transfer, well within the 10 seconds that checkAndWait()
    // allows. The server's destructor releases the waiting handler.
    shortTimeout.downloadTimeoutMs = 300;
    UpdateService service(shortTimeout);
    checkAndWait(service);
    EXPECT_EQ(service.errorMessage(), u"Download failed: The request timed out.");
    EXPECT_FALSE(service.isReadyToInstall());
    EXPECT_TRUE(QDir(downloadFolder()).entryList(QDir::Files).isEmpty());
}

TEST_F(UpdateServiceTest, CheckOnDemandDuringADownloadKeepsTheDownloadVerifiable)
{
    serve(release(), ArchiveMode::Stalled);
    UpdateService service(configuration());
    QCoro::waitFor(service.fetchManifest());
    ASSERT_TRUE(waitUntil([&] { return m_server.isStalled(); }, 10'000));

    // The new check fails, so no manifest is held when the download ends.
    m_server.setManifest("upstream unavailable", 503);
    // Returns without waiting for the answer, but drops the held manifest and the offer at once,
    // which fetchManifest() does not do. The running download is left alone.
    service.checkForUpdates();
    EXPECT_FALSE(service.manifest());
    EXPECT_FALSE(service.updateAvailable());
    EXPECT_TRUE(service.isDownloading());
    // The download is held back until the second check has reached the server, so it is certain to
    // end after the manifest was dropped.
    ASSERT_TRUE(waitUntil([&] { return m_server.manifestRequests() == 2; }, 10'000));

    m_server.release();
    ASSERT_TRUE(waitUntil([&] { return !service.isDownloading(); }, 10'000));
    // With no manifest held, the archive can only have been verified against a digest remembered
    // from when its download began.
    EXPECT_TRUE(service.isReadyToInstall());
    EXPECT_FALSE(service.errorMessage());
    EXPECT_EQ(test::readTreeFile(archivePath()), m_archive);
    // The second check did not start another download beside the running one.
    EXPECT_EQ(m_server.archiveRequests(), 1);
}

TEST_F(UpdateServiceTest, CheckOnDemandDropsAReadyArchiveAndDownloadsAgain)
{
    serve(release());
    UpdateService service(configuration());
    checkAndWait(service);
    ASSERT_TRUE(service.isReadyToInstall());

    // A leftover archive is replaced by the new download.
    m_archive = randomBytes(64 * 1024);
    // release() is called again to take the digest of the new bytes. The version stays 1.5.0, so
    // it is not a newer version that causes the second download.
    serve(release());
    service.checkForUpdates();
    // Readiness is dropped inside the call, before the server has answered.
    EXPECT_FALSE(service.isReadyToInstall());
    EXPECT_FALSE(service.downloadedDMGPath());
    // Waiting for the download flag to fall would not do here: checkForUpdates() returns before a
    // download has begun, so the flag is still false and the wait would pass immediately.
    ASSERT_TRUE(waitUntil([&] { return service.isReadyToInstall(); }, 10'000));
    EXPECT_EQ(test::readTreeFile(archivePath()), m_archive);
    EXPECT_EQ(m_server.archiveRequests(), 2);
}

// A failed check is logged and says why in checkErrorMessage; it leaves what an earlier check
// found (and errorMessage, which is about downloads and installs) as it was.
TEST_F(UpdateServiceTest, FailedChecksAreLoggedAndSayWhy)
{
    struct Case {
        const char* name;
        QByteArray body;
        int status;
        QString logLine;
        QString reason;
    };
    QByteArray longBody(400, 'x');
    // 299 letters and a two-byte character make 301 bytes. The cut at 300 leaves a lone 0xC3,
    // which is not valid UTF-8, so the log shows "<binary>" instead of the text.
    QByteArray cutInsideCharacter = QByteArray(299, 'a') + "\xC3\xA9";  // "é" split by the 300-byte cut
    // "build as text" is well-formed JSON and fails only because the build has to be a number. The
    // last row matches just the tail of the log line, where the body is quoted after the decoder's
    // own message.
    const Case cases[] = {
        {"not found", "nothing here", 404,
         QStringLiteral("UpdateService: Manifest fetch returned HTTP 404. Body preview: nothing here"),
         QStringLiteral("Update check failed: the server answered HTTP 404.")},
        {"long error page", longBody, 500,
         QStringLiteral("UpdateService: Manifest fetch returned HTTP 500. Body preview: ") + QString(300, u'x'),
         QStringLiteral("Update check failed: the server answered HTTP 500.")},
        {"cut inside a character", cutInsideCharacter, 502,
         QStringLiteral("UpdateService: Manifest fetch returned HTTP 502. Body preview: <binary>"),
         QStringLiteral("Update check failed: the server answered HTTP 502.")},
        {"build as text", R"({"version":"9","build":"42","dmgURL":"u","releaseNotes":"","minOSVersion":"","sha256":""})",
         200, QStringLiteral("UpdateService: Failed to decode manifest: "),
         QStringLiteral("Update check failed: the update information could not be read.")},
        {"not JSON", "<html>maintenance</html>", 200,
         QStringLiteral(". Response: <html>maintenance</html>"),
         QStringLiteral("Update check failed: the update information could not be read.")},
    };
    serve(release());
    UpdateService service(configuration());
    checkAndWait(service);
    const auto heldManifest = service.manifest();
    // A failed check must not move this date, because the launch check measures its interval from
    // it and would otherwise be put off by a failure.
    const auto lastCheck = service.lastCheckDate();
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        m_server.setManifest(row.body, row.status);
        LogCapture log;
        // Counting signals catches a value that falls to false and comes back, which reading
        // updateAvailable() at the end would miss.
        QSignalSpy available(&service, &UpdateService::updateAvailableChanged);
        QCoro::waitFor(service.fetchManifest());
        EXPECT_TRUE(log.contains(row.logLine)) << log.lines().join(u'\n').toStdString();
        EXPECT_EQ(available.count(), 0);
        EXPECT_TRUE(service.updateAvailable());
        EXPECT_EQ(service.manifest(), heldManifest);
        EXPECT_EQ(service.lastCheckDate(), lastCheck);
        EXPECT_FALSE(service.errorMessage());
        EXPECT_EQ(service.checkErrorMessage(), row.reason);
    }
    // The next check that gets an answer clears the reason.
    serve(release(QStringLiteral("1.4.0"), 140));
    // Created after the failing rows, so the single signal counted below is the one for the reason
    // being cleared.
    QSignalSpy reasons(&service, &UpdateService::checkErrorMessageChanged);
    QCoro::waitFor(service.fetchManifest());
    EXPECT_TRUE(service.checkErrorMessage().isEmpty());
    EXPECT_EQ(reasons.count(), 1);
}

TEST_F(UpdateServiceTest, AddressesThatAreNotUsedAreLogged)
{
    struct Case {
        const char* name;
        QString address;
        bool allowLoopback;
        QString logLine;
        QString reason;  // the start of checkErrorMessage
    };
    const Case cases[] = {
        {"plain http outside tests", m_server.manifestAddress(), false,
         QStringLiteral("UpdateService: Manifest URL is not an HTTPS address: ") + m_server.manifestAddress(),
         QStringLiteral("Update check failed: the update address is not an HTTPS address.")},
        {"http on another host", QStringLiteral("http://localhost/update.json"), true,
         QStringLiteral("UpdateService: Manifest URL is not an HTTPS address: http://localhost/update.json"),
         QStringLiteral("Update check failed: the update address is not an HTTPS address.")},
        {"malformed", QStringLiteral("https://exa mple.test/update.json"), true,
         QStringLiteral("UpdateService: Manifest URL is malformed: https://exa mple.test/update.json"),
         QStringLiteral("Update check failed: the update address is not valid.")},
        {"nothing listening", QStringLiteral("http://127.0.0.1:1/update.json"), true,
         QStringLiteral("UpdateService: Network error: "), QStringLiteral("Update check failed: Connection refused")},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        m_settings->setValue(QString::fromLatin1(UpdateService::manifestAddressKey), row.address);
        UpdateService::Configuration settings = configuration();
        settings.allowInsecureLoopbackForTesting = row.allowLoopback;
        UpdateService service(settings);
        LogCapture log;
        QCoro::waitFor(service.fetchManifest());
        EXPECT_TRUE(log.contains(QStringLiteral("UpdateService: Fetching manifest from ") + row.address));
        EXPECT_TRUE(log.contains(row.logLine)) << log.lines().join(u'\n').toStdString();
        EXPECT_TRUE(service.checkErrorMessage().startsWith(row.reason)) << service.checkErrorMessage().toStdString();
        // Matters most for the first row, whose address points at the running server: it has to be
        // refused before a request is sent, not after.
        EXPECT_EQ(m_server.manifestRequests(), 0);
    }
}

TEST_F(UpdateServiceTest, LaunchCheckIsSkippedWithinFourHoursOfASuccessfulOne)
{
    const QDateTime start = QDateTime::currentDateTimeUtc();
    Dates::setNowForTesting(start);
    // An older release than the running 1.4.0, so no check here starts a download.
    serve(release(QStringLiteral("1.0"), 1));
    UpdateService service(configuration());
    // Runs the action and returns how many manifest requests it caused. When one is sent the wait
    // ends as it arrives; when none is, the full 500 ms pass before 0 is returned.
    const auto requestsAfter = [&](auto action) {
        const int before = m_server.manifestRequests();
        action();
        // Any request is sent at once; give one the time to arrive.
        waitUntil([&] { return m_server.manifestRequests() > before; }, 500);
        // A request is counted before its answer has been handled. The first check has to store
        // its date before the next step can rely on it.
        waitUntil([&] { return service.lastCheckDate().has_value(); }, 2'000);
        return m_server.manifestRequests() - before;
    };
    const auto checkIfNeeded = [&] { service.checkForUpdatesIfNeeded(); };

    EXPECT_EQ(requestsAfter(checkIfNeeded), 1);
    ASSERT_EQ(service.lastCheckDate(), start);
    EXPECT_EQ(requestsAfter(checkIfNeeded), 0);
    // One second short of the interval is still too early, while exactly the full interval, tested
    // further down, is due.
    Dates::setNowForTesting(start.addSecs(UpdateService::checkIntervalSeconds - 1));
    EXPECT_EQ(requestsAfter(checkIfNeeded), 0);
    // The time since the last check is now negative, which counts as not yet due.
    Dates::setNowForTesting(start.addSecs(-3600));  // clock set back
    EXPECT_EQ(requestsAfter(checkIfNeeded), 0);
    Dates::setNowForTesting(start);
    // A check on demand ignores the interval: no time at all has passed since the last one, and
    // the request is still sent.
    EXPECT_EQ(requestsAfter([&] { service.checkForUpdates(); }), 1);
    Dates::setNowForTesting(start.addSecs(UpdateService::checkIntervalSeconds));
    EXPECT_EQ(requestsAfter(checkIfNeeded), 1);

    // Every request carries the time as a cache-busting item.
    for (const QString& value : m_server.manifestQueries()) {
        bool isNumber = false;
        // The item follows the real clock and not the test time: the last request was made with
        // the test time a whole interval ahead, yet its value has to lie within 60 seconds of now.
        // The unit is seconds.
        EXPECT_NEAR(double(value.toLongLong(&isNumber)), double(QDateTime::currentSecsSinceEpoch()), 60);
        EXPECT_TRUE(isNumber);
    }
}

TEST_F(UpdateServiceTest, InstallWithoutADownloadedArchiveKeepsRunning)
{
    UpdateService service(configuration());
    bool quit = false;
    // Both handlers only set the flag, so an install that wrongly went ahead would be recorded
    // without ending the test process.
    service.setQuitHandler([&] { quit = true; });
    service.setExitHandler([&](int) { quit = true; });
    service.installUpdate();
    EXPECT_EQ(service.errorMessage(), u"Downloaded update file not found.");

    serve(release());
    checkAndWait(service);
    ASSERT_TRUE(service.isReadyToInstall());
    // Removed behind the service's back: it still reports the archive as ready, so installUpdate()
    // has to look at the disk itself.
    QFile::remove(archivePath());
    service.installUpdate();
    EXPECT_EQ(service.errorMessage(), u"Downloaded update file not found.");
    // Runs the event loop for a while, so that a quit scheduled for later would also show before
    // the flag is read.
    QTest::qWait(500);
    EXPECT_FALSE(quit);
}

}  // namespace
}  // namespace tanvo
