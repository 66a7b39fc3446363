/*
 * Turns a set of meetings into a trend report for one scope and window, with the numbers computed
 * locally and only the narrative left to a model. Generation builds the report first and then
 * chooses its text, and each path that succeeds ends in the one step that attaches the text and
 * writes the report to the defaults store. Reading back decodes the bytes found under a key made
 * of the same scope, window and local day.
 */
#include "analysis/reports/MacTrendIntelligenceService.h"

#include "analysis/reports/ReportCalendar.h"
#include "analysis/reports/TrendReportBuilder.h"
#include "platform/Dates.h"
#include "platform/UserDefaults.h"

#include <QPointer>

namespace tanvo {

MacTrendIntelligenceService::MacTrendIntelligenceService(UserDefaults& userDefaults, MLXService& mlxService,
                                                         QObject* parent)
    : ReportStreamingService(userDefaults, mlxService, QStringLiteral("macTrendIntelligence.v1."), parent)
{
}

namespace {
// Not owned: whoever installs a service has to uninstall it before destroying it, or shared()
// hands out a dangling reference.
MacTrendIntelligenceService* installedInstance = nullptr;
}

MacTrendIntelligenceService& MacTrendIntelligenceService::shared()
{
    if (installedInstance)
        return *installedInstance;
    // Created on first use and never deleted, so no destructor of it runs at process exit, when
    // other statics may already be gone.
    static MacTrendIntelligenceService* instance =
        new MacTrendIntelligenceService(UserDefaults::standard(), MLXService::shared());
    return *instance;
}

void MacTrendIntelligenceService::installShared(MacTrendIntelligenceService* service) { installedInstance = service; }

QString MacTrendIntelligenceService::streamScopeKey(const TrendScope& scope, TrendWindow window)
{
    return scope.key() + QStringLiteral("::") + rawValue(window);
}

QString MacTrendIntelligenceService::cacheKey(const TrendScope& scope, TrendWindow window, const QDateTime& date) const
{
    return cachePrefix() + scope.key() + u'.' + rawValue(window) + u'.' + reports::dayKeyText(date);
}

std::optional<TrendReport> MacTrendIntelligenceService::cachedReport(const QString& key) const
{
    const QVariant value = userDefaults().value(key);
    // A missing key gives an invalid variant, which fails this test just as a value of another
    // type does.
    if (value.typeId() != QMetaType::QByteArray)
        return std::nullopt;
    return decodeTrendReport(value.toByteArray());
}

void MacTrendIntelligenceService::storeReport(const TrendReport& report)
{
    if (const auto data = encodeTrendReport(report))
        userDefaults().setValue(cacheKey(report.scope, report.window, report.generatedAt), *data);
}

TrendReport MacTrendIntelligenceService::buildReport(const QDateTime& now, const TrendScope& scope, TrendWindow window,
                                                     const QList<std::shared_ptr<Meeting>>& meetings) const
{
    return trends::buildReport(now, scope, window, meetings);
}

QString MacTrendIntelligenceService::fingerprint(const TrendReport& report)
{
    return trends::reportFingerprint(report);
}

QCoro::Task<TrendReport> MacTrendIntelligenceService::generateNarrative(TrendScope scope, TrendWindow window,
                                                                        QList<std::shared_ptr<Meeting>> meetings)
{
    TrendReport report = trends::buildReport(Dates::now(), scope, window, meetings);
    // Works on the service and on the local report by reference, so it may run only while the
    // service is alive.
    auto finish = [&](const QString& narrative) {
        report.narrative = narrative;
        storeReport(report);
        return report;
    };
    // Fewer than 3 meetings is too quiet whatever they contain. With 3 or more, all four signals
    // must be absent: 3 meetings and a single decision already go on to the narrative.
    const bool tooQuiet = report.currentMeetings < 3 ||
                          (report.topicTrends.isEmpty() && report.entityTrends.isEmpty() &&
                           report.sentimentTrajectory.currentBucket.annotated() < 1 &&
                           report.decisionVelocity.currentDecisions < 1);
    if (tooQuiet)
        co_return finish(trends::lowActivityMarkdown);
    if (!mlxService().hasAvailableModel())
        co_return finish(trends::headlineBullets(report));

    // Taken before suspending, because the service may be destroyed while the model is still
    // writing.
    QPointer<MacTrendIntelligenceService> self(this);
    auto stream = streamAnswer(streamScopeKey(scope, window), trends::narrativeSystemPrompt, trends::factsMarkdown(report));
    const QString answer = co_await std::move(stream);
    // Must come before finish, which would otherwise store through a destroyed object.
    if (!self)
        throw cancelledError();
    co_return finish(answer.isEmpty() ? trends::headlineBullets(report) : answer);
}

}  // namespace tanvo
