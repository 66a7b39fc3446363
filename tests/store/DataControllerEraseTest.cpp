// Delete-all and erase-all over a real store: what goes, what stays, the log lines and texts.
#include "store/DataController.h"

#include "StoreFixture.h"
#include "models/ChatRecords.h"
#include "models/Client.h"
#include "models/Meeting.h"
#include "models/VectorDocument.h"
#include "platform/Log.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

using namespace tanvo;
using namespace std::chrono_literals;

namespace {

// Builds an unsaved meeting already flagged as indexed, so a test that later reads false knows the
// flag was cleared by the deletion and was not simply its starting value.
std::shared_ptr<Meeting> indexedMeeting()
{
    auto meeting = Meeting::create(QUuid::createUuid(), QStringLiteral("m"), std::nullopt, std::nullopt, MeetingStatus::scheduled, {}, {}, {});
    meeting->setIsIndexed(true);
    return meeting;
}

}  // namespace

// One record of each of four types goes in: the chat session and the vector document must go, the
// meeting and the client must stay. The test keeps its own pointer to the meeting to read the
// index flag afterwards.
TEST(DeleteAllData, RemovesChatAndIndexKeepsMeetingsAndMarksThemForIndexing)
{
    test::StoreFixture fixture;
    // Set before the deletion starts, since the waits are part of what waitFor below sits through.
    fixture.controller->setFinalWaitsForTesting(10ms, 10ms);
    auto meeting = fixture.insert(indexedMeeting());
    fixture.insert(std::make_shared<SDChatSession>());
    fixture.insert(std::make_shared<VectorDocument>());
    fixture.insert(Client::create(QStringLiteral("Acme"), {}, {}, {}));
    fixture.context().save();

    // Capturing starts only after the setup is saved, because the whole list of lines is compared
    // below and any extra line would fail it.
    LogCapture log;
    QCoro::waitFor(fixture.controller->deleteAllData());
    EXPECT_EQ(fixture.context().fetchCount<SDChatSession>(), 0);
    EXPECT_EQ(fixture.context().fetchCount<VectorDocument>(), 0);
    EXPECT_EQ(fixture.context().fetchCount<Meeting>(), 1);
    EXPECT_EQ(fixture.context().fetchCount<Client>(), 1);
    EXPECT_FALSE(meeting->isIndexed());
    // Types with nothing to delete still get a line with a count of 0 here, and the order is
    // checked too.
    const QStringList expected{"📍 Deleting 0 messages...", "📍 Deleting 1 sessions...", "📍 Deleting 0 model settings...",
                               "📍 Deleting 1 vector documents...", "✅ Deleted all local data", "✅ Purge complete"};
    EXPECT_EQ(log.lines(), expected);
    EXPECT_EQ(fixture.controller->syncStatusMessage(), QStringLiteral("Local only"));
}

// Covers records, files, settings and a registered extra step in one erase, along with what must
// survive it: the shared cache folder and an unrelated preference.
TEST(EraseAllData, EmptiesEveryTypeAndTheDataOutsideTheStore)
{
    test::StoreFixture fixture;
    fixture.controller->setFinalWaitsForTesting(10ms, 10ms);
    for (int i = 0; i < 1203; ++i)
        fixture.insert(indexedMeeting());
    fixture.insert(Client::create(QStringLiteral("Acme"), {}, {}, {}));
    fixture.context().save();

    const QString support = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    QDir().mkpath(support + QStringLiteral("/Parlwise/IndexedPDFs"));
    // An empty file is enough: it makes the folder non-empty, so a plain rmdir would fail and the
    // contents have to be removed as well.
    QFile pdf(support + QStringLiteral("/Parlwise/IndexedPDFs/a.pdf"));
    pdf.open(QIODevice::WriteOnly);
    pdf.close();
    QDir().mkpath(support + QStringLiteral("/Tanvo"));
    QFile voice(support + QStringLiteral("/Tanvo/voice.bin"));
    voice.open(QIODevice::WriteOnly);
    voice.close();
    const QString sharedHubCache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/huggingface");
    QDir().mkpath(sharedHubCache);
    // The first three keys must go and useDarkMode must stay, so clearing the whole settings store
    // would fail the test.
    for (const char* key : {"hasCompletedMacOnboarding", "macWeeklyDigest.v1.2026-W51", "macpdfrag.indexed_documents.v1", "useDarkMode"})
        fixture.defaults.setValue(QString::fromLatin1(key), true);
    bool secretRemoved = false;
    // The flag is captured by reference and read once waitFor returns, so the step has to run
    // before the erase task finishes.
    fixture.controller->addEraseStep([&] { secretRemoved = true; });

    LogCapture log;
    QCoro::waitFor(fixture.controller->eraseAllData(true));
    EXPECT_EQ(fixture.context().fetchCount<Meeting>(), 0);
    EXPECT_EQ(fixture.context().fetchCount<Client>(), 0);
    EXPECT_FALSE(QDir(support + QStringLiteral("/Parlwise/IndexedPDFs")).exists());
    EXPECT_FALSE(QFile::exists(support + QStringLiteral("/Tanvo/voice.bin")));
    EXPECT_TRUE(QDir(sharedHubCache).exists()) << "a cache shared with other programs is not ours to delete";
    EXPECT_FALSE(fixture.defaults.contains(QStringLiteral("hasCompletedMacOnboarding")));
    EXPECT_FALSE(fixture.defaults.contains(QStringLiteral("macWeeklyDigest.v1.2026-W51")));
    EXPECT_FALSE(fixture.defaults.contains(QStringLiteral("macpdfrag.indexed_documents.v1")));
    EXPECT_TRUE(fixture.defaults.contains(QStringLiteral("useDarkMode")));
    EXPECT_TRUE(secretRemoved);
    EXPECT_TRUE(log.contains(QStringLiteral("📍 Deleting 1203 Meeting(s)…")));
    EXPECT_TRUE(log.contains(QStringLiteral("📍 Deleting 1 Client(s)…")));
    // No contact was inserted, and unlike deleteAllData an empty type gets no line here.
    EXPECT_FALSE(log.contains(QStringLiteral("Contact(s)")));
    // Only the last four lines are compared in order; the per-type lines before them are looked up
    // singly, so their order is free.
    EXPECT_EQ(log.lines().mid(log.lines().size() - 4),
              (QStringList{"✅ Erased all stored records", "🗑️ Removed PDF index directory", "🗑️ Removed downloaded model cache",
                           "✅ Full erase complete"}));
}
