#pragma once

// The "story so far" of a meeting's recurring series, one stored story per series key under
// "macSeriesNarrative.v1." and the key, handed out while the series' facts keep their
// fingerprint. A series of one instance gets a fixed line; without a model, or when the model
// writes nothing visible, the deterministic story is stored. The running generation is tagged
// with its series key (`streamingSeriesKey`), so only that series' card shows the stream.

#include "analysis/reports/ReportStreamingService.h"
#include "analysis/reports/SeriesNarrativeRecords.h"

#include <qcoro/qcorotask.h>

#include <memory>

namespace tanvo {

class DataContext;
class Meeting;

class MacSeriesNarrativeService : public ReportStreamingService {
    Q_OBJECT
    Q_PROPERTY(QString streamingSeriesKey READ streamingScopeKeyText NOTIFY streamingScopeKeyChanged)

public:
    MacSeriesNarrativeService(UserDefaults& userDefaults, MLXService& mlxService, QObject* parent = nullptr);
    static MacSeriesNarrativeService& shared();
    // Replaces the shared instance until called again with null (tests).
    static void installShared(MacSeriesNarrativeService* service);

    // The store context in which a meeting's related meetings are looked up. Without one (or
    // when the fetch fails) a meeting's series holds the meeting alone.
    void setModelContext(DataContext* context) { m_context = context; }
    DataContext* modelContext() const { return m_context; }

    const std::optional<QString>& streamingSeriesKey() const { return streamingScopeKey(); }

    SeriesSnapshot snapshot(const std::shared_ptr<Meeting>& meeting) const;
    std::optional<SeriesNarrative> cachedNarrative(const std::shared_ptr<Meeting>& meeting) const;
    std::optional<SeriesNarrative> loadNarrative(const QString& seriesKey) const;
    void save(const SeriesNarrative& narrative);
    // Writes, stores and returns a new story. Throws the model's error, `alreadyGeneratingError()`
    // while another story is being written, or `cancelledError()`; nothing is stored then.
    QCoro::Task<SeriesNarrative> generate(std::shared_ptr<Meeting> meeting);

private:
    DataContext* m_context = nullptr;
};

}  // namespace tanvo
