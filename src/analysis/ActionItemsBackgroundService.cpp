#include "analysis/ActionItemsBackgroundService.h"

#include "ai/MLXService.h"
#include "models/Meeting.h"
#include "platform/DomainError.h"
#include "platform/Log.h"
#include "platform/Text.h"
#include "platform/UserDefaults.h"

#include <QSet>
#include <QTimer>

#include <qcoro/qcorotimer.h>

#include <atomic>

namespace tanvo {
namespace {

std::atomic<ActionItemsBackgroundService*> sharedInstance{nullptr};

QString uuidText(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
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

    QList<std::shared_ptr<Meeting>> meetings;
    try {
        meetings = context->fetch<Meeting>();
    } catch (const std::exception&) {
        meetings.clear();
    }
    QSet<QString> attempted;
    if (!force) {
        const QStringList stored = m_defaults.stringListValue(attemptedKey);
        attempted = QSet<QString>(stored.begin(), stored.end());
    }
    QList<std::shared_ptr<Meeting>> candidates;
    for (const auto& meeting : meetings) {
        if (Text::trimmed(meeting->transcript()).isEmpty())
            continue;
        const auto items = decodeJsonList<ActionItem>(meeting->actionItemsJSON());
        if (items && !items->isEmpty())
            continue;
        if (attempted.contains(uuidText(meeting->id())))
            continue;
        candidates.append(meeting);
    }

    int extracted = 0;
    const qsizetype total = candidates.size();
    for (qsizetype index = 0; index < total; ++index) {
        const auto& meeting = candidates[index];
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
