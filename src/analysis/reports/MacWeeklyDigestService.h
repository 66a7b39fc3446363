#pragma once

// The weekly digest: a short Markdown account of one calendar week of meetings, written by the
// model from the week text (or deterministically when no model can run or it answers nothing
// visible), kept one per week in the user-defaults store under "macWeeklyDigest.v1." and the
// week's Monday ("yyyy-MM-dd"), and handed out again while the fingerprint of the week's meetings
// is unchanged. Every operation takes the caller's meetings; only the week window selects them.

#include "analysis/reports/ReportStreamingService.h"
#include "analysis/reports/WeeklyDigestStatistics.h"

#include <QDateTime>

#include <qcoro/qcorotask.h>

namespace tanvo {

class ProjectService;

class MacWeeklyDigestService : public ReportStreamingService {
    Q_OBJECT

public:
    MacWeeklyDigestService(UserDefaults& userDefaults, MLXService& mlxService, ProjectService& projectService,
                           QObject* parent = nullptr);

    // Over the standard defaults store, the shared model service and the shared project service.
    static MacWeeklyDigestService& shared();
    // Makes `service` the one `shared()` returns until it is uninstalled with nullptr (tests give
    // each case a service over its own settings).
    static void installShared(MacWeeklyDigestService* service);

    QString cacheKey(const QDateTime& weekStart) const;
    std::optional<WeeklyDigest> loadStoredDigest(const QDateTime& weekStart) const;
    // The stored digest of the week holding `date`, only while its fingerprint matches.
    std::optional<WeeklyDigest> cachedDigest(const QDateTime& date, const MeetingList& meetings) const;
    // The same for the fingerprint of the week's meetings worked out already (weekly::factStats).
    std::optional<WeeklyDigest> cachedDigestMatching(const QDateTime& date, const QString& weekFingerprint) const;
    // Ids ascending, one "id:updatedAt:summaryLength:actionItemCount" part each, joined by "|".
    static QString fingerprint(const MeetingList& meetings);
    static QString fingerprintPart(const Meeting& meeting);
    // The full numbers of the week holding `date`.
    WeeklyHeadlineStats stats(const QDateTime& date, const MeetingList& meetings) const;
    // The numbers worked out from facts (weekly::factStats) completed with the leading projects.
    WeeklyHeadlineStats completedStats(weekly::FactStats numbers) const;
    // Writes, stores and returns a new digest of the week holding `date` (the stored one is not
    // consulted). Throws the model's error, `alreadyGeneratingError()` while another digest is
    // being written, or `cancelledError()`; nothing is stored then.
    QCoro::Task<WeeklyDigest> generate(QDateTime date, MeetingList meetings);
    void save(const WeeklyDigest& digest);

    // The scope key of a week's generation (the week's storage key).
    QString scopeKey(const QDateTime& weekStart) const { return cacheKey(weekStart); }

private:
    ProjectService& m_projectService;
};

}  // namespace tanvo
