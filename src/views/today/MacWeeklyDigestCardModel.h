#pragma once

// The weekly digest card: the statistics of the week that holds now (recomputed when the
// meetings' identities or update times change), the digest on show (the cached one of the
// week, looked up when the week changes, or the one just generated), whether it has gone stale,
// and the streamed state of a generation, read from the shared weekly digest service so every
// card shows the same run. Generating first makes sure a model can answer. Main thread only.
//
// The card is given what its numbers read of each meeting (weekly::MeetingStatsFacts), not the
// records, which it reads only for the week's meetings when it writes a digest. The numbers of
// a few hundred meetings are worked out at once; those of more (the two weeks of a large
// calendar import) on a worker: the card shows the numbers it had until the new ones are in,
// and a burst of changes is worked out once, for the newest meetings.

#include "views/today/TodayMeetingSet.h"
#include "analysis/reports/WeeklyDigestRecords.h"
#include "analysis/reports/WeeklyDigestStatistics.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QTimer>
#include <QVariantList>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace tanvo {

class MLXService;
class MacWeeklyDigestService;
class Meeting;
class UserDefaults;

class MacWeeklyDigestCardModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(TodayMeetingSet* allMeetings READ allMeetings WRITE setAllMeetings NOTIFY allMeetingsChanged)

    // Header.
    Q_PROPERTY(QString weekRangeLabel READ weekRangeLabel NOTIFY statsChanged)
    Q_PROPERTY(QString summaryLine READ summaryLine NOTIFY statsChanged)
    Q_PROPERTY(bool showsNewActivityBadge READ showsNewActivityBadge NOTIFY digestChanged)
    Q_PROPERTY(bool isGenerating READ isGenerating NOTIFY generationChanged)
    Q_PROPERTY(bool canGenerate READ canGenerate NOTIFY generationChanged)
    // Half opacity when the week has no meeting (not while a generation runs).
    Q_PROPERTY(bool isGenerateDimmed READ isGenerateDimmed NOTIFY statsChanged)
    Q_PROPERTY(QString generateToolTip READ generateToolTip NOTIFY statsChanged)
    Q_PROPERTY(QString generateLabel READ generateLabel NOTIFY digestChanged)
    Q_PROPERTY(QString generateSymbol READ generateSymbol NOTIFY digestChanged)

    // Tiles: each "caption", "symbol", "tint", "valueText", "hasBadge", "badgeSymbol",
    // "badgeText", "badgeColor", "badgeToolTip".
    Q_PROPERTY(QVariantList tiles READ tiles NOTIFY statsChanged)
    // Daily activity: each "label" ("Mon"), "count", "isPeak".
    Q_PROPERTY(bool showsDailyActivity READ showsDailyActivity NOTIFY statsChanged)
    Q_PROPERTY(QVariantList dayBars READ dayBars NOTIFY statsChanged)
    Q_PROPERTY(int maximumDayCount READ maximumDayCount NOTIFY statsChanged)
    // "Peak Tuesday", or empty without a busiest day.
    Q_PROPERTY(QString peakText READ peakText NOTIFY statsChanged)
    // Rankings: people each "name", "initials", "firstColor", "secondColor", "count"; projects
    // each "rowId", "name", "color", "count".
    Q_PROPERTY(bool showsRankings READ showsRankings NOTIFY statsChanged)
    Q_PROPERTY(bool showsPeople READ showsPeople NOTIFY statsChanged)
    Q_PROPERTY(bool showsProjects READ showsProjects NOTIFY statsChanged)
    Q_PROPERTY(bool showsThemes READ showsThemes NOTIFY statsChanged)
    Q_PROPERTY(QVariantList peopleRows READ peopleRows NOTIFY statsChanged)
    Q_PROPERTY(QVariantList projectRows READ projectRows NOTIFY statsChanged)
    Q_PROPERTY(QStringList themes READ themes NOTIFY statsChanged)

    // The AI panel: "finished", "streaming", "reading", "error" or "introduction".
    Q_PROPERTY(QString panelState READ panelState NOTIFY panelChanged)
    Q_PROPERTY(QString digestMarkdown READ digestMarkdown NOTIFY digestChanged)
    Q_PROPERTY(QString generatedText READ generatedText NOTIFY panelChanged)
    Q_PROPERTY(QString streamingMarkdown READ streamingMarkdown NOTIFY panelChanged)
    Q_PROPERTY(QString streamingThinking READ streamingThinking NOTIFY panelChanged)
    Q_PROPERTY(bool streamingIsThinking READ streamingIsThinking NOTIFY panelChanged)
    Q_PROPERTY(QString streamingStatusText READ streamingStatusText NOTIFY panelChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY panelChanged)
    Q_PROPERTY(QString introSymbol READ introSymbol NOTIFY statsChanged)
    Q_PROPERTY(QString introTitle READ introTitle NOTIFY statsChanged)
    Q_PROPERTY(QString introSubtitle READ introSubtitle NOTIFY statsChanged)
    Q_PROPERTY(bool thinkingExpanded READ thinkingExpanded WRITE setThinkingExpanded NOTIFY thinkingExpandedChanged)

public:
    // Over the shared weekly digest service, model service and settings.
    explicit MacWeeklyDigestCardModel(QObject* parent = nullptr);
    MacWeeklyDigestCardModel(MacWeeklyDigestService& service, MLXService& mlx, UserDefaults& defaults, QObject* parent = nullptr);
    ~MacWeeklyDigestCardModel() override;

    TodayMeetingSet* allMeetings() const { return m_allMeetings; }
    void setAllMeetings(TodayMeetingSet* meetings);
    // The card's meetings without a set (tests and callers in C++).
    void setMeetings(const QList<std::shared_ptr<Meeting>>& meetings);

    // The statistics the card shows: the stored ones, else computed now.
    WeeklyHeadlineStats currentStats() const;
    const std::optional<WeeklyDigest>& digest() const { return m_digest; }
    bool hasAutoLoaded() const { return m_hasAutoLoaded; }

    QString weekRangeLabel() const;
    QString summaryLine() const;
    bool isDigestStale() const;
    bool showsNewActivityBadge() const;
    bool isGenerating() const;
    bool canGenerate() const;
    bool isGenerateDimmed() const { return currentStats().meetingCount == 0; }
    QString generateToolTip() const;
    QString generateLabel() const;
    QString generateSymbol() const;
    QVariantList tiles() const;
    bool showsDailyActivity() const { return !currentStats().dailyDistribution.isEmpty(); }
    QVariantList dayBars() const;
    int maximumDayCount() const;
    QString peakText() const;
    bool showsRankings() const;
    bool showsPeople() const;
    bool showsProjects() const;
    bool showsThemes() const;
    QVariantList peopleRows() const;
    QVariantList projectRows() const;
    QStringList themes() const;
    QString panelState() const;
    QString digestMarkdown() const;
    QString generatedText() const;
    QString streamingMarkdown() const;
    QString streamingThinking() const;
    bool streamingIsThinking() const;
    QString streamingStatusText() const;
    QString errorMessage() const { return m_errorMessage.value_or(QString()); }
    QString introSymbol() const;
    QString introTitle() const;
    QString introSubtitle() const;
    bool thinkingExpanded() const { return m_thinkingExpanded; }
    void setThinkingExpanded(bool expanded);

    // The generate button.
    Q_INVOKABLE void generateDigest();
    QCoro::Task<void> generateDigestTask();

signals:
    void allMeetingsChanged();
    void statsChanged();
    void digestChanged();
    void generationChanged();
    void panelChanged();
    void thinkingExpandedChanged();
    // A generation the card started has ended, either way.
    void generationFinished();

private:
    // The set's facts and record source, taken as they are now.
    void takeSet();
    void meetingsDidChange();
    void refreshStats();
    // Works out the numbers of the newest meetings on a worker until none newer wait.
    QCoro::Task<void> refreshStatsOnWorker();
    void takeStats(weekly::FactStats numbers);
    void loadCachedDigest();
    // The cached digest of the week holding now, judged by the fingerprint of the week's
    // meetings worked out with the numbers when it is that week's.
    std::optional<WeeklyDigest> cachedDigestNow() const;

    MacWeeklyDigestService& m_service;
    MLXService& m_mlx;
    UserDefaults& m_defaults;
    QPointer<TodayMeetingSet> m_allMeetings;
    TodayMeetingSet::FactsList m_facts;
    // The facts the numbers were last asked for.
    TodayMeetingSet::FactsList m_factsCounted;
    TodayMeetingSet::RecordSource m_records;
    std::optional<WeeklyHeadlineStats> m_stats;
    // The fingerprint of the meetings of the week starting `m_fingerprintWeekStart`, worked out
    // with the numbers.
    QString m_weekFingerprint;
    QDateTime m_fingerprintWeekStart;
    // The newest meetings asked for and the last whose numbers are shown; whether a worker's
    // numbers are being worked out.
    quint64 m_statsRequest = 0;
    quint64 m_shownRequest = 0;
    bool m_isRefreshing = false;
    QDateTime m_loadedWeekStart;
    std::optional<WeeklyDigest> m_digest;
    bool m_hasAutoLoaded = false;
    // A new list of the set waits for the next turn of the event loop.
    bool m_setChangePending = false;
    std::optional<QString> m_errorMessage;
    bool m_thinkingExpanded = false;
    QTimer m_clock;
};

}  // namespace tanvo
