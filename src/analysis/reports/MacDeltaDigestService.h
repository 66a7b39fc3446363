#pragma once

// "What changed since last week?" for the whole workspace or one project. One shared service
// serves every delta digest card: it builds the week's snapshot, names and stores finished
// digests ("macDeltaDigest.v1." + scope key + "." + the week's Monday as yyyy-MM-dd), and holds
// the published streaming state tagged with the scope being written (`streamingScopeKey`), so a
// card shows a running generation only when it is its own.

#include "analysis/reports/DeltaDigestRecords.h"
#include "analysis/reports/ReportStreamingService.h"

#include <QDateTime>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace tanvo {

class Commitment;
class DataContext;
class Meeting;
class Project;

class MacDeltaDigestService : public ReportStreamingService {
    Q_OBJECT

public:
    MacDeltaDigestService(UserDefaults& userDefaults, MLXService& mlxService, QObject* parent = nullptr);
    static MacDeltaDigestService& shared();
    // Makes `service` the shared one (nullptr: back to the process's own); for tests.
    static void installShared(MacDeltaDigestService* service);

    // The store context the series section looks up earlier meetings in; without one no meeting
    // has a previous instance.
    void setModelContext(DataContext* context) { m_context = context; }
    DataContext* modelContext() const { return m_context; }

    QString cacheKey(const QDateTime& weekStart, const DeltaScope& scope) const;
    // The stored digest under `key`; nothing when absent or unreadable (the entry stays).
    std::optional<DeltaDigest> cachedDigest(const QString& key) const;
    // The stored digest of the scope's current week, only while its fingerprint equals that of
    // `fresh` (the snapshot just built).
    std::optional<DeltaDigest> currentDigest(const DeltaSnapshot& fresh) const;
    void save(const DeltaDigest& digest);

    // `storedNewestFirst`: every stored meeting newest first (the continuity's order), when the
    // caller holds them already; else they are read. `previousOf`: the previous instance of each
    // meeting of the week, when the caller has found them already.
    DeltaSnapshot buildSnapshot(const QDateTime& now, const DeltaScope& scope,
                                const QList<std::shared_ptr<Meeting>>& meetings,
                                const QList<std::shared_ptr<Commitment>>& commitments,
                                const std::shared_ptr<Project>& project,
                                const QList<std::shared_ptr<Project>>& projects,
                                const QList<std::shared_ptr<Meeting>>* storedNewestFirst = nullptr,
                                std::function<std::shared_ptr<Meeting>(const Meeting&)> previousOf = {}) const;

    // A card's generation for one snapshot: the scope's quiet sentence for an empty snapshot,
    // the highlights without a model, else the model's narrative written from the fact sheet
    // under `systemPrompt` (the highlights when it is empty). The digest is stored and returned.
    // Throws the model's error, `alreadyGeneratingError()` while any scope is being written, or
    // `cancelledError()`; nothing is stored then.
    QCoro::Task<DeltaDigest> generate(DeltaSnapshot snapshot, std::shared_ptr<Project> project, QString systemPrompt);

    // The sampling settings of the narrative.
    static GenerationSettings narrativeSettings() { return {1800, 0.45, 0.92, 1.05}; }

private:
    DataContext* m_context = nullptr;
};

}  // namespace tanvo
