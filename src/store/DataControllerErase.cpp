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
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>
#include <QTimer>

#include <qcoro/qcorotimer.h>

namespace tanvo {
namespace {

// Empties the store in two ways: delete-all drops chat and search-index data and flags every
// meeting for re-indexing, while erase-all removes every record type plus files, preferences and
// whatever the registered steps clean up. Erase-all hands each type to the paged wipe and gathers
// the outcomes in one report; delete-all loads each of its four types whole. Both work through the
// main context and save type by type or page by page, so an error in one type does not stop the
// next. All removal happens before the closing wait, the one point where either coroutine
// suspends.
constexpr qsizetype wipePageSize = 500;

// With an empty `emoji` the message is written alone, so the line does not begin with a stray
// space.
void logLine(QStringView emoji, const QString& message)
{
    // These lines carry no component name: they read as the outcome of the user's request.
    Log::writeLine(emoji.isEmpty() ? message : emoji.toString() + u' ' + message);
}

// The timer lives in the coroutine frame, so it outlasts the suspension. Control goes back to the
// event loop meanwhile, and without a running loop the timer never fires and the caller never
// resumes.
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
    // These are matched as exact keys, unlike the two lists below, which are matched as prefixes.
    static const QStringList keys{QStringLiteral("hasCompletedMacOnboarding"), QStringLiteral("hasCompletedOnboarding"),
                                  QStringLiteral("macChat.activePersonaID"), QStringLiteral("selectedThemeID"),
                                  QStringLiteral("lastUsedModelID")};
    return keys;
}

// The cached reports and briefs.
const QStringList& erasedCachePrefixes()
{
    static const QStringList prefixes{
        QStringLiteral("macDeltaDigest.v1."),        QStringLiteral("macWeeklyDigest.v1."),
        QStringLiteral("macTrendIntelligence.v1."),  QStringLiteral("macSeriesNarrative.v1."),
        QStringLiteral("macProjectStatusReport.v1."), QStringLiteral("meetingIntelligence.smartPrepCache.v1")};
    return prefixes;
}

// Bookkeeping of records and documents that are gone (reported with them). The list of people
// imported from the address book goes with the contacts: kept, it had every later import take
// each of them for one the user deleted, and no card came back.
const QStringList& erasedBookkeepingPrefixes()
{
    static const QStringList prefixes{QStringLiteral("macpdfrag.indexed_documents.v1"), QStringLiteral("actionItems.inboxMeetingID"),
                                      QStringLiteral("contacts.importedAddressBookIDs")};
    return prefixes;
}

}  // namespace

void DataController::setFinalWaitsForTesting(std::chrono::milliseconds deleteAll, std::chrono::milliseconds eraseAll)
{
    m_deleteAllWait = deleteAll;
    m_eraseAllWait = eraseAll;
}

void DataController::addEraseStep(EraseStep step)
{
    // Steps run in the order they were added, and there is no way to take one out again.
    m_eraseSteps.append(std::move(step));
}

void DataController::addEraseStep(std::function<void()> step)
{
    // Wraps a plain step in the reporting signature so that one list can hold both kinds. The
    // model flag is ignored, and the empty list means the step adds nothing to the report.
    m_eraseSteps.append([step = std::move(step)](bool) {
        step();
        return QStringList();
    });
}

// Errors are caught and logged for each type, so the caller sees the task finish either way. Up to
// the final wait the body runs without suspending, on the thread that called it.
QCoro::Task<void> DataController::deleteAllData()
{
    setSyncStatusMessage(QStringLiteral("Deleting all data..."));
    DataContext& context = mainContext();
    struct Step {
        const RecordType* type;
        const char* noun;
        const char* failure;
    };
    // Messages are deleted and saved before the sessions. Each row carries the tail of its
    // progress line and the start of its failure line, so a new type needs just one more row.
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
            // Nothing was loaded, so there is nothing to delete or save for this type; the next
            // one is still tried.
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
        // The flag is changed on the loaded records, and the single save after the loop stores it
        // for all meetings together.
        for (const auto& meeting : context.fetch<Meeting>())
            meeting->setIsIndexed(false);
        context.save();
    } catch (const StoreError& error) {
        logLine(u"⚠️", QStringLiteral("Failed to mark meetings for re-indexing: ") + error.description());
    }
    logLine(u"✅", QStringLiteral("Deleted all local data"));

    // No cloud account exists on this platform, so there is nothing to purge remotely.
    setSyncStatusMessage(QStringLiteral("Finishing the deletion..."));
    // Nothing is deleted after this point. The wait, 5000 ms unless changed, keeps the finishing
    // text as the status before the final one replaces it.
    co_await wait(m_deleteAllWait);
    setSyncStatusMessage(m_iCloudAvailable ? QStringLiteral("Cloud sync enabled") : QStringLiteral("Local only"));
    logLine(u"✅", QStringLiteral("Purge complete"));
}

// Fetches, deletes and saves one page at a time until a fetch comes back empty. With 1,200 records
// the pages are 500, 500 and 200, and a fourth, empty fetch ends the loop with true.
bool DataController::wipeAllRecords(const RecordType& type, qsizetype* removed)
{
    DataContext& context = mainContext();
    bool announced = false;
    // Set first, so the caller reads a defined count even when the very first fetch fails.
    if (removed)
        *removed = 0;
    // Page by page, so that a large store is emptied completely without loading it at once.
    while (true) {
        QList<std::shared_ptr<Record>> records;
        qsizetype total = 0;
        try {
            // The total is needed just for the progress line, so it is counted until that line has
            // been written. A type with no records returns before the line and logs nothing.
            if (!announced)
                total = context.fetchCount(type);
            // No offset is given: the previous page is already deleted and saved, so the first 500
            // records are the next page. Advancing an offset here would skip records.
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
            // Drops this page's pending deletions, so that they are not carried into the save of
            // the next record type.
            context.rollback();
            return false;
        }
        // Counted after the save, so just stored deletions are included. If the second page fails,
        // the caller gets false together with a count of 500.
        if (removed)
            *removed += records.size();
    }
}

// Works in a fixed order: records, files, preferences, then the registered steps. A failure is
// noted in the report and the rest still runs.
QCoro::Task<EraseReport> DataController::eraseAllData(bool removeDownloadedModels)
{
    setSyncStatusMessage(QStringLiteral("Erasing all Tanvo data…"));
    struct Kind {
        const RecordType* type;
        const char* singular;
        const char* plural;
    };
    // One row for each type in the application's schema. A type added to the schema needs a row
    // here too, or its records survive the erase. The nouns are the words the report shows.
    const Kind order[] = {
        {&SDChatMessage::schema(), "chat message", "chat messages"},
        {&SDChatSession::schema(), "chat session", "chat sessions"},
        {&BookChatMessageEntity::schema(), "document chat message", "document chat messages"},
        {&BookChatSession::schema(), "document chat", "document chats"},
        {&MeetingChatSession::schema(), "meeting chat", "meeting chats"},
        {&Commitment::schema(), "commitment", "commitments"},
        {&Meeting::schema(), "meeting", "meetings"},
        {&MosswickNote::schema(), "note", "notes"},
        {&Project::schema(), "project", "projects"},
        {&Client::schema(), "client", "clients"},
        {&Contact::schema(), "contact", "contacts"},
        {&CustomPersona::schema(), "persona", "personas"},
        {&CustomMeetingTemplate::schema(), "meeting template", "meeting templates"},
        {&VectorDocument::schema(), "search index entry", "search index entries"},
        {&ModelSettings::schema(), "model setting", "model settings"},
        {&ServerRequestLog::schema(), "request log entry", "request log entries"},
        {&ActionItemEdit::schema(), "action item edit", "action item edits"},
    };
    EraseReport report;
    for (const Kind& kind : order) {
        qsizetype removed = 0;
        // A type that fails part way can stand in both lists, for instance "500 meetings" removed
        // and "some meetings" failed.
        if (!wipeAllRecords(*kind.type, &removed))
            report.failures.append(QStringLiteral("some ") + QString::fromUtf8(kind.plural));
        // The English locale groups digits, so 1200 gives "1,200 meetings" and 1 gives "1
        // meeting". A type that had no records is left out.
        if (removed > 0)
            report.removed.append(QLocale(QLocale::English).toString(removed) + u' '
                                  + QString::fromUtf8(removed == 1 ? kind.singular : kind.plural));
    }
    const bool complete = report.failures.isEmpty();
    if (complete)
        logLine(u"✅", QStringLiteral("Erased all stored records"));
    else
        logLine(u"⚠️", QStringLiteral("Some records could not be erased"));

    // Removes a folder or file that exists, saying so in the report.
    const auto removePath = [&report](const QString& path, const QString& words) {
        const QFileInfo info(path);
        // A path that is not there is neither a removal nor a failure, so the report stays silent
        // about it.
        if (!info.exists())
            return;
        const bool removed = info.isDir() ? QDir(path).removeRecursively() : QFile::remove(path);
        (removed ? report.removed : report.failures).append(words);
    };
    const QString applicationSupport = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // With an empty base folder the paths below would start at the file system root, so both
    // removals are skipped.
    if (!applicationSupport.isEmpty()) {
        removePath(applicationSupport + QStringLiteral("/Parlwise/IndexedPDFs"), QStringLiteral("the indexed documents"));
        logLine(u"🗑️", QStringLiteral("Removed PDF index directory"));
        // The enrolled voice of the user.
        removePath(applicationSupport + QStringLiteral("/Tanvo/voice.bin"), QStringLiteral("the voice profile"));
    }
    if (removeDownloadedModels) {
        // Only this application's own download cache: a model-hub cache shared with other
        // programs is theirs and stays.
        removePath(QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/huggingface"),
                   QStringLiteral("the model download cache"));
        logLine(u"🗑️", QStringLiteral("Removed downloaded model cache"));
    }
    int settings = 0;
    for (const QString& key : erasedSettingsKeys()) {
        // Presence has to be read before the key is removed. The count serves just to decide
        // whether the single preferences line appears.
        settings += m_defaults.contains(key) ? 1 : 0;
        m_defaults.remove(key);
    }
    if (settings > 0)
        report.removed.append(QStringLiteral("the onboarding and theme preferences"));
    int cached = 0;
    for (const QString& prefix : erasedCachePrefixes()) {
        // Counted before the removal for the same reason; this number is shown, as "1 cached
        // report" or "4 cached reports".
        cached += int(m_defaults.keysWithPrefix(prefix).size());
        m_defaults.removeKeysWithPrefix(prefix);
    }
    for (const QString& prefix : erasedBookkeepingPrefixes())
        m_defaults.removeKeysWithPrefix(prefix);
    if (cached > 0)
        report.removed.append(cached == 1 ? QStringLiteral("1 cached report") : QStringLiteral("%1 cached reports").arg(cached));
    // Each step's own phrases join the removed list in registration order. An empty answer adds
    // nothing.
    for (const auto& step : m_eraseSteps)
        report.removed.append(step(removeDownloadedModels));

    // The report is complete by now and is kept in the coroutine frame until the wait, 3000 ms
    // unless changed, is over.
    co_await wait(m_eraseAllWait);
    setSyncStatusMessage(m_iCloudAvailable ? QStringLiteral("Cloud sync enabled") : QStringLiteral("Local only"));
    if (complete)
        logLine(u"✅", QStringLiteral("Full erase complete"));
    else
        logLine(u"⚠️", QStringLiteral("Full erase incomplete: some records could not be erased"));
    co_return report;
}

}  // namespace tanvo
