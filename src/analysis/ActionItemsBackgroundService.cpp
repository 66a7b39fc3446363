#include "analysis/ActionItemsBackgroundService.h"

#include "ai/MLXService.h"
#include "models/Meeting.h"
#include "models/ActionItemListScan.h"
#include "platform/DomainError.h"
#include "platform/Log.h"
#include "platform/Text.h"
#include "platform/UserDefaults.h"
#include "store/BackgroundRead.h"

#include <QSet>
#include <QTimer>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotimer.h>

#include <atomic>

namespace tanvo {
namespace {

std::atomic<ActionItemsBackgroundService*> sharedInstance{nullptr};

QString uuidText(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

// What a scan reads of every meeting to find those it analyses.
const QStringList& candidateFields()
{
    static const QStringList fields{QStringLiteral("id"), QStringLiteral("transcript"), QStringLiteral("actionItemsJSON")};
    return fields;
}

// The meeting of `values` (of `candidateFields`) when it has a transcript and no action items.
// Safe on any thread.
std::optional<QUuid> candidateOf(const QVariantList& values)
{
    if (Text::trimmed(values.value(1).toString()).isEmpty())
        return std::nullopt;
    const auto items = countActionItemList(values.value(2).toString());
    if (items && *items > 0)
        return std::nullopt;
    return values.value(0).toUuid();
}

// The meetings with a transcript and no action items, in fetch order: from a few fields of each
// (every transcript among them), read on a worker for a large saved store. Resumes on the main
// thread; throws StoreError when the meetings cannot be read.
QCoro::Task<QList<QUuid>> readCandidates(QPointer<DataContext> context)
{
    QList<std::optional<QUuid>> found;
    const RecordType& type = Meeting::schema();
    // Every meeting's action items are decoded: a store of one meeting listing a whole backlog is
    // read on the worker too.
    if (BackgroundRead::isWorthwhileForLongFields(*context, type)) {
        QFuture<QList<std::optional<QUuid>>> reading =
            BackgroundRead::items<std::optional<QUuid>>(*context, type, candidateFields(), {}, &candidateOf);
        found = co_await std::move(reading);
    } else {
        for (const QVariantList& values : context->fetchValues(type, candidateFields()))
            found.append(candidateOf(values));
    }
    QList<QUuid> ids;
    for (const auto& id : found) {
        if (id)
            ids.append(*id);
    }
    co_return ids;
}

}  // namespace

ActionItemsBackgroundService::ActionItemsBackgroundService(MLXService& mlxService, UserDefaults& defaults,
                                                           ActionItemsAnalyzer analyzer, QObject* parent)
    : QObject(parent), m_mlx(mlxService), m_defaults(defaults), m_analyzer(std::move(analyzer))
{
}

ActionItemsBackgroundService& ActionItemsBackgroundService::shared()
{
    ActionItemsBackgroundService* service = sharedInstance.load();
    Q_ASSERT_X(service, "ActionItemsBackgroundService::shared", "the application installs the service at start");
    return *service;
}

void ActionItemsBackgroundService::installShared(ActionItemsBackgroundService* service)
{
    sharedInstance.store(service);
}

void ActionItemsBackgroundService::setModelContext(DataContext* context)
{
    if (m_modelContext == context)
        return;
    m_modelContext = context;
}

void ActionItemsBackgroundService::setScanning(bool value)
{
    if (std::exchange(m_isScanning, value) != value)
        emit isScanningChanged();
}

bool ActionItemsBackgroundService::hasAvailableModel() const
{
    return m_mlx.hasAvailableModel();
}

void ActionItemsBackgroundService::setStatusText(const QString& text)
{
    if (m_statusText == text)
        return;
    m_statusText = text;
    emit statusTextChanged();
}

void ActionItemsBackgroundService::setLastRunExtractedCount(int value)
{
    if (std::exchange(m_lastRunExtractedCount, value) != value)
        emit lastRunExtractedCountChanged();
}

QCoro::Task<void> ActionItemsBackgroundService::scanMeetings(bool force)
{
    if (!m_modelContext || m_isScanning)
        co_return;
    if (!m_mlx.hasAvailableModel()) {
        setStatusText(noModelText);
        co_return;
    }
    setScanning(true);
    QPointer<ActionItemsBackgroundService> self(this);
    QPointer<DataContext> context = m_modelContext;

    // The meetings to analyse are found from a few fields of each; only their records are read,
    // one as its turn comes: reading every meeting's record held the window over a large store.
    QList<QUuid> found;
    try {
        auto reading = readCandidates(context);
        found = co_await std::move(reading);
    } catch (const std::exception&) {
        found.clear();
    }
    if (!self)
        co_return;
    QSet<QString> attempted;
    if (!force) {
        const QStringList stored = m_defaults.stringListValue(attemptedKey);
        attempted = QSet<QString>(stored.begin(), stored.end());
    }
    QList<QUuid> candidates;
    for (const QUuid& id : found) {
        if (!attempted.contains(uuidText(id)))
            candidates.append(id);
    }

    int extracted = 0;
    const qsizetype total = candidates.size();
    for (qsizetype index = 0; index < total; ++index) {
        std::shared_ptr<Meeting> meeting;
        try {
            const FetchDescriptor byId = FetchDescriptor().whereEqual(QStringLiteral("id"), candidates[index]).limitTo(1);
            if (context)
                meeting = context->fetch<Meeting>(byId).value(0);
        } catch (const std::exception&) {
        }
        // Deleted meanwhile: nothing to analyse.
        if (!meeting)
            continue;
        setStatusText(QStringLiteral("Extracting action items… (") + QString::number(index + 1) + QStringLiteral(" of ")
                      + QString::number(total) + u')');
        bool succeeded = false;
        QString failure;
        try {
            if (!m_analyzer)
                throw DomainError(QStringLiteral("ActionItemsBackgroundService"), 1,
                                  QStringLiteral("The action-item analysis is not available"));
            co_await m_analyzer(meeting, context.data());
            succeeded = true;
        } catch (const DomainError& error) {
            failure = error.description();
        } catch (const std::exception& error) {
            failure = QString::fromUtf8(error.what());
        }
        if (!self)
            co_return;
        if (!succeeded) {
            Log::writeLine(QStringLiteral("⚠️ ActionItemsBackgroundService: ") + uuidText(meeting->id())
                           + QStringLiteral(" failed — ") + failure);
            continue;
        }
        if (!meeting->actionItems().isEmpty())
            ++extracted;
        attempted.insert(uuidText(meeting->id()));
        m_defaults.setValue(attemptedKey, QStringList(attempted.begin(), attempted.end()));
        if (context) {
            try {
                context->save();
            } catch (const std::exception&) {
                // The meeting stays on the attempted list; its items stay in memory.
            }
        }
        // Let the interface and other tasks run before the next meeting.
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        if (!self)
            co_return;
    }
    setLastRunExtractedCount(extracted);
    setScanning(false);
    setStatusText(QString());
}

}  // namespace tanvo
