// Delete-all and erase-all of the data store.

#include "store/DataController.h"

#include "models/ActionItemEdit.h"
#include "models/ChatRecords.h"
#include "models/Client.h"
#include "models/Commitment.h"
#include "models/Contact.h"
#include "models/CustomPersona.h"
#include "models/Meeting.h"
#include "models/MeetingChatSession.h"
#include "models/MeetingTemplate.h"
#include "models/ModelSettings.h"
#include "models/MosswickNote.h"
#include "models/Project.h"
#include "models/VectorDocument.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "store/DataContext.h"
#include "store/StoreError.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTimer>

#include <qcoro/qcorotimer.h>

namespace tanvo {
namespace {

constexpr qsizetype wipePageSize = 500;

void logLine(QStringView emoji, const QString& message)
{
    // These lines carry no component name: they read as the outcome of the user's request.
    Log::writeLine(emoji.isEmpty() ? message : emoji.toString() + u' ' + message);
}

QCoro::Task<void> wait(std::chrono::milliseconds duration)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(duration);
    co_await timer;
}

// Settings and cached values the erase removes, besides the records.
const QStringList& erasedSettingsKeys()
{
    static const QStringList keys{QStringLiteral("hasCompletedMacOnboarding"), QStringLiteral("hasCompletedOnboarding"),
                                  QStringLiteral("macChat.activePersonaID"), QStringLiteral("selectedThemeID"),
                                  QStringLiteral("lastUsedModelID")};
    return keys;
}

const QStringList& erasedCachePrefixes()
{
    static const QStringList prefixes{
        QStringLiteral("macDeltaDigest.v1."),        QStringLiteral("macWeeklyDigest.v1."),
        QStringLiteral("macTrendIntelligence.v1."),  QStringLiteral("macSeriesNarrative.v1."),
        QStringLiteral("macProjectStatusReport.v1."), QStringLiteral("meetingIntelligence.smartPrepCache.v1"),
        QStringLiteral("macpdfrag.indexed_documents.v1"), QStringLiteral("actionItems.inboxMeetingID")};
    return prefixes;
}

}  // namespace

void DataController::setFinalWaitsForTesting(std::chrono::milliseconds deleteAll, std::chrono::milliseconds eraseAll)
{
    m_deleteAllWait = deleteAll;
    m_eraseAllWait = eraseAll;
}

void DataController::addEraseStep(std::function<void()> step)
{
    m_eraseSteps.append(std::move(step));
}

QCoro::Task<void> DataController::deleteAllData()
{
    setSyncStatusMessage(QStringLiteral("Deleting all data..."));
    DataContext& context = mainContext();
    struct Step {
        const RecordType* type;
        const char* noun;
        const char* failure;
    };
    const Step steps[] = {
        {&SDChatMessage::schema(), " messages...", "Failed to delete messages: "},
        {&SDChatSession::schema(), " sessions...", "Failed to delete sessions: "},
        {&ModelSettings::schema(), " model settings...", "Failed to delete model settings: "},
        {&VectorDocument::schema(), " vector documents...", "Failed to delete vector documents: "},
    };
    for (const Step& step : steps) {
        QList<std::shared_ptr<Record>> records;
        try {
            records = context.fetch(*step.type);
        } catch (const StoreError& error) {
            logLine({}, QString::fromUtf8(step.failure) + error.description());
            continue;
        }
        logLine(u"📍", QStringLiteral("Deleting %1").arg(records.size()) + QString::fromUtf8(step.noun));
        for (const auto& record : records)
            context.remove(record);
        try {
            context.save();
        } catch (const StoreError& error) {
            logLine({}, QString::fromUtf8(step.failure) + error.description());
        }
    }
    // The search index is gone, so every meeting must be indexed again.
    try {
        for (const auto& meeting : context.fetch<Meeting>())
            meeting->setIsIndexed(false);
        context.save();
    } catch (const StoreError& error) {
        logLine(u"⚠️", QStringLiteral("Failed to mark meetings for re-indexing: ") + error.description());
    }
    logLine(u"✅", QStringLiteral("Deleted all local data"));

    // No cloud account exists on this platform, so there is nothing to purge remotely.
    setSyncStatusMessage(QStringLiteral("Waiting for iCloud sync..."));
    co_await wait(m_deleteAllWait);
    setSyncStatusMessage(m_iCloudAvailable ? QStringLiteral("iCloud sync enabled") : QStringLiteral("Local only"));
    logLine(u"✅", QStringLiteral("Purge complete"));
}

bool DataController::wipeAllRecords(const RecordType& type)
{
    DataContext& context = mainContext();
    bool announced = false;
    // Page by page, so that a large store is emptied completely without loading it at once.
    while (true) {
        QList<std::shared_ptr<Record>> records;
        qsizetype total = 0;
        try {
            if (!announced)
                total = context.fetchCount(type);
            records = context.fetch(type, FetchDescriptor().limitTo(wipePageSize));
        } catch (const StoreError& error) {
            logLine(u"⚠️", QStringLiteral("Failed to wipe %1: %2").arg(type.name, error.description()));
            return false;
        }
        if (records.isEmpty())
            return true;
        if (!announced) {
            logLine(u"📍", QStringLiteral("Deleting %1 %2(s)…").arg(total).arg(type.name));
            announced = true;
        }
        for (const auto& record : records)
            context.remove(record);
        try {
            context.save();
        } catch (const StoreError& error) {
            logLine(u"⚠️", QStringLiteral("Failed to wipe %1: %2").arg(type.name, error.description()));
            context.rollback();
            return false;
        }
    }
}

QCoro::Task<void> DataController::eraseAllData(bool removeDownloadedModels)
{
    setSyncStatusMessage(QStringLiteral("Erasing all Tanvo data…"));
    const RecordType* order[] = {
        &SDChatMessage::schema(),  &SDChatSession::schema(),         &BookChatMessageEntity::schema(),
        &BookChatSession::schema(), &MeetingChatSession::schema(),   &Commitment::schema(),
        &Meeting::schema(),        &MosswickNote::schema(),          &Project::schema(),
        &Client::schema(),         &Contact::schema(),               &CustomPersona::schema(),
        &CustomMeetingTemplate::schema(), &VectorDocument::schema(), &ModelSettings::schema(),
        &ServerRequestLog::schema(), &ActionItemEdit::schema(),
    };
    bool complete = true;
    for (const RecordType* type : order)
        complete = wipeAllRecords(*type) && complete;
    if (complete)
        logLine(u"✅", QStringLiteral("Erased all SwiftData entities"));
    else
        logLine(u"⚠️", QStringLiteral("Some records could not be erased"));

    const QString applicationSupport = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (!applicationSupport.isEmpty()) {
        QDir(applicationSupport + QStringLiteral("/Parlwise/IndexedPDFs")).removeRecursively();
        logLine(u"🗑️", QStringLiteral("Removed PDF index directory"));
        // The enrolled voice of the user.
        QFile::remove(applicationSupport + QStringLiteral("/Tanvo/voice.bin"));
    }
    if (removeDownloadedModels) {
        // Only this application's own download cache: a model-hub cache shared with other
        // programs is theirs and stays.
        QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/huggingface")).removeRecursively();
        logLine(u"🗑️", QStringLiteral("Removed downloaded model cache"));
    }
    for (const QString& key : erasedSettingsKeys())
        m_defaults.remove(key);
    for (const QString& prefix : erasedCachePrefixes())
        m_defaults.removeKeysWithPrefix(prefix);
    for (const auto& step : m_eraseSteps)
        step();

    co_await wait(m_eraseAllWait);
    setSyncStatusMessage(m_iCloudAvailable ? QStringLiteral("iCloud sync enabled") : QStringLiteral("Local only"));
    if (complete)
        logLine(u"✅", QStringLiteral("Full erase complete"));
    else
        logLine(u"⚠️", QStringLiteral("Full erase incomplete: some records could not be erased"));
}

}  // namespace tanvo
