#pragma once

// Cross-meeting trends with a short narrative: builds the trend report of a scope and window,
// adds the model's narrative (streamed, tagged with "<scope key>::<window>"), the headline
// bullets without a model or visible answer, or a fixed sentence when the window holds too
// little activity, and caches the report for the day under
// "macTrendIntelligence.v1.<scope key>.<window>.<yyyy-MM-dd>".

#include "analysis/reports/ReportStreamingService.h"
#include "analysis/reports/TrendReportRecords.h"

#include <qcoro/qcorotask.h>

#include <memory>

namespace tanvo {

class Meeting;

class MacTrendIntelligenceService : public ReportStreamingService {
    Q_OBJECT

public:
    MacTrendIntelligenceService(UserDefaults& userDefaults, MLXService& mlxService, QObject* parent = nullptr);
    static MacTrendIntelligenceService& shared();
    // Makes `service` the shared instance (none: the process's own again), for tests whose
    // settings store lives shorter than the process.
    static void installShared(MacTrendIntelligenceService* service);

    static QString scopeKey(const TrendScope& scope) { return scope.key(); }
    // "<scope key>::<window>": the tag of a running generation.
    static QString streamScopeKey(const TrendScope& scope, TrendWindow window);
    QString cacheKey(const TrendScope& scope, TrendWindow window, const QDateTime& date) const;
    std::optional<TrendReport> cachedReport(const QString& key) const;
    void storeReport(const TrendReport& report);

    TrendReport buildReport(const QDateTime& now, const TrendScope& scope, TrendWindow window,
                            const QList<std::shared_ptr<Meeting>>& meetings) const;
    static QString fingerprint(const TrendReport& report);

    // Builds the report for now and adds its narrative; stored and returned. Throws the
    // model's error, `alreadyGeneratingError()` while another narrative is being written, or
    // `cancelledError()`; nothing is stored then.
    QCoro::Task<TrendReport> generateNarrative(TrendScope scope, TrendWindow window,
                                               QList<std::shared_ptr<Meeting>> meetings);
};

}  // namespace tanvo
