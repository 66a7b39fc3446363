#include "views/today/MacWeeklyDigestCardModel.h"

#include "ai/MLXService.h"
#include "analysis/reports/MacWeeklyDigestService.h"
#include "analysis/reports/ReportCalendar.h"
#include "models/Meeting.h"
#include "platform/ColorHex.h"
#include "platform/DateFormat.h"
#include "platform/Dates.h"
#include "platform/Ids.h"
#include "platform/TimeSlice.h"
#include "platform/UserDefaults.h"
#include "platform/WorkerPool.h"
#include "store/BackgroundRead.h"
#include "views/today/TodayTasks.h"
#include "views/today/TodayMeetingSet.h"
#include "views/today/UpcomingPrep.h"
#include "views/today/WeeklyDigestCard.h"
#include "views/shared/NarrativePanel.h"

#include <QElapsedTimer>
#include <QQmlExtensionPlugin>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>
#include <utility>

// The card shows the model's reasoning with the disclosure view of module Tanvo.AI: whatever
// links this card registers that module too.
Q_IMPORT_QML_PLUGIN(Tanvo_AIPlugin)

namespace tanvo {

namespace {

const QString selectedModelKey = QStringLiteral("selectedModelID");

// Up to this many meetings the numbers are worked out at once, on this thread.
constexpr qsizetype statsAtOnceLimit = 500;
// What the numbers read of the meetings is read in turns of about this long.
constexpr qint64 factsTurnMs = 8;

// The meetings' identities, order and update times (to the second) as raw bytes: the statistics
// are made again when these change. Raw, because writing them as text for thousands of meetings
// took a good part of a turn after every import.
QByteArray updateSignature(const QList<std::shared_ptr<Meeting>>& meetings)
{
    QByteArray signature;
    signature.reserve(meetings.size() * qsizetype(sizeof(QUuid) + sizeof(qint64)));
    for (const auto& meeting : meetings) {
        const QByteArray id = meeting->id().toRfc4122();
        const qint64 seconds = std::llround(double(meeting->updatedAt().toMSecsSinceEpoch()) / 1000.0);
        signature.append(id);
        signature.append(reinterpret_cast<const char*>(&seconds), sizeof seconds);
    }
    return signature;
}

QString panelName(NarrativePanel panel)
{
    switch (panel) {
    case NarrativePanel::finished: return QStringLiteral("finished");
    case NarrativePanel::streaming: return QStringLiteral("streaming");
    case NarrativePanel::reading: return QStringLiteral("reading");
    case NarrativePanel::error: return QStringLiteral("error");
    case NarrativePanel::introduction: break;
    }
    return QStringLiteral("introduction");
}

}  // namespace

MacWeeklyDigestCardModel::MacWeeklyDigestCardModel(QObject* parent)
    : MacWeeklyDigestCardModel(MacWeeklyDigestService::shared(), MLXService::shared(), UserDefaults::standard(), parent)
{
}

MacWeeklyDigestCardModel::MacWeeklyDigestCardModel(MacWeeklyDigestService& service, MLXService& mlx, UserDefaults& defaults,
                                                   QObject* parent)
    : QObject(parent), m_service(service), m_mlx(mlx), m_defaults(defaults)
{
    const auto streamed = [this] { emit panelChanged(); };
    connect(&m_service, &ReportStreamingService::isGeneratingChanged, this, [this] {
        emit generationChanged();
        emit panelChanged();
    });
    connect(&m_service, &ReportStreamingService::streamingMarkdownChanged, this, streamed);
    connect(&m_service, &ReportStreamingService::streamingThinkingChanged, this, streamed);
    connect(&m_service, &ReportStreamingService::streamingIsThinkingChanged, this, streamed);
    // The relative time of the digest and its staleness (the week turns) move on their own.
    m_clock.setInterval(60 * 1000);
    connect(&m_clock, &QTimer::timeout, this, [this] {
        emit digestChanged();
        emit panelChanged();
    });
    m_clock.start();
    // The statistics and the cached digest are read once the card has its meetings.
}

MacWeeklyDigestCardModel::~MacWeeklyDigestCardModel() = default;

void MacWeeklyDigestCardModel::setAllMeetings(TodayMeetingSet* meetings)
{
    if (meetings == m_allMeetings)
        return;
    if (m_allMeetings)
        disconnect(m_allMeetings, nullptr, this, nullptr);
    m_allMeetings = meetings;
    if (m_allMeetings) {
        // The set changes in the same delivery as the view that fills it recomputes (after a
        // save, a calendar import): the statistics follow on a later turn, once for a burst.
        connect(m_allMeetings, &TodayMeetingSet::meetingsChanged, this, [this] {
            if (std::exchange(m_setChangePending, true))
                return;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    m_setChangePending = false;
                    if (m_allMeetings)
                        setMeetings(m_allMeetings->meetings());
                },
                Qt::QueuedConnection);
        });
        m_meetings = m_allMeetings->meetings();
    } else {
        m_meetings.clear();
    }
    emit allMeetingsChanged();
    meetingsDidChange();
}

void MacWeeklyDigestCardModel::setMeetings(const QList<std::shared_ptr<Meeting>>& meetings)
{
    m_meetings = meetings;
    meetingsDidChange();
}

void MacWeeklyDigestCardModel::meetingsDidChange()
{
    // Many meetings' numbers are worked out again from their facts, kept while their update
    // times stay, in short turns: their signature alone took tens of milliseconds of one turn.
    if (m_meetings.size() > statsAtOnceLimit) {
        m_signature.clear();
        refreshStats();
        emit digestChanged();
        return;
    }
    // The statistics follow the meetings' identities, order and update times.
    const QByteArray signature = updateSignature(m_meetings);
    if (signature != m_signature || (!m_stats && !m_isRefreshing)) {
        m_signature = signature;
        refreshStats();
    }
    emit digestChanged();
}

void MacWeeklyDigestCardModel::refreshStats()
{
    ++m_statsRequest;
    if (m_isRefreshing)
        return;
    if (m_meetings.size() <= statsAtOnceLimit) {
        m_keptFacts.clear();
        m_shownRequest = m_statsRequest;
        takeStats(weekly::factStats(Dates::now(), weekly::statsFactsOf(m_meetings)));
        return;
    }
    refreshStatsInTurns();
}

QCoro::Task<void> MacWeeklyDigestCardModel::refreshStatsInTurns()
{
    QPointer<MacWeeklyDigestCardModel> self(this);
    m_isRefreshing = true;
    while (m_shownRequest != m_statsRequest) {
        const quint64 request = m_statsRequest;
        const QList<std::shared_ptr<Meeting>> meetings = m_meetings;
        const quint64 reading = ++m_reading;
        weekly::StatsFactList facts;
        facts.reserve(meetings.size());
        QElapsedTimer turn;
        turn.start();
        bool superseded = false;
        for (const auto& meeting : meetings) {
            if (turn.elapsed() >= factsTurnMs) {
                NextTurn next;
                co_await next;
                if (!self)
                    co_return;
                if (request != m_statsRequest) {
                    superseded = true;
                    break;
                }
                turn.restart();
            }
            facts.append(statsFactsOf(meeting));
        }
        if (superseded)
            continue;
        // The facts of meetings no longer given are let go of once they are many.
        if (m_keptFacts.size() > facts.size() + facts.size() / 2 + 256)
            m_keptFacts.removeIf([reading](QHash<QUuid, KeptFacts>::iterator kept) { return kept->reading != reading; });
        const QDateTime now = Dates::now();
        QFuture<weekly::FactStats> working =
            QtConcurrent::run(WorkerPool::shared(), [now, facts = std::move(facts)] { return weekly::factStats(now, facts); });
        auto taking = BackgroundRead::takeWhenDone(std::move(working));
        weekly::FactStats numbers = co_await std::move(taking);
        if (!self)
            co_return;
        if (request == m_statsRequest) {
            m_shownRequest = request;
            takeStats(std::move(numbers));
        }
    }
    m_isRefreshing = false;
}

const weekly::MeetingStatsFacts& MacWeeklyDigestCardModel::statsFactsOf(const std::shared_ptr<Meeting>& meeting)
{
    const qint64 updatedMs = meeting->updatedAt().toMSecsSinceEpoch();
    KeptFacts& kept = m_keptFacts[meeting->id()];
    // The same record (not one read again, nor another at its address) at the same update time.
    const bool sameRecord = !kept.record.owner_before(meeting) && !meeting.owner_before(kept.record) && !kept.record.expired();
    if (!sameRecord || kept.updatedMs != updatedMs) {
        kept.record = meeting;
        kept.updatedMs = updatedMs;
        kept.facts = weekly::MeetingStatsFacts::of(*meeting);
    }
    kept.reading = m_reading;
    return kept.facts;
}

void MacWeeklyDigestCardModel::takeStats(weekly::FactStats numbers)
{
    const bool sameFingerprint = numbers.weekFingerprint == m_weekFingerprint && numbers.stats.weekStart == m_fingerprintWeekStart;
    m_weekFingerprint = std::move(numbers.weekFingerprint);
    m_fingerprintWeekStart = numbers.stats.weekStart;
    WeeklyHeadlineStats stats = m_service.completedStats(std::move(numbers));
    if (m_stats && *m_stats == stats && m_hasAutoLoaded) {
        // The same numbers (a save that changed nothing they count): only the digest's
        // staleness may have moved.
        if (!sameFingerprint)
            emit digestChanged();
        return;
    }
    m_stats = std::move(stats);
    emit statsChanged();
    emit generationChanged();
    emit panelChanged();
    if (m_stats->weekStart != m_loadedWeekStart || !m_hasAutoLoaded)
        loadCachedDigest();
}

void MacWeeklyDigestCardModel::loadCachedDigest()
{
    m_loadedWeekStart = currentStats().weekStart;
    m_digest = cachedDigestNow();
    m_hasAutoLoaded = true;
    emit digestChanged();
    emit panelChanged();
}

std::optional<WeeklyDigest> MacWeeklyDigestCardModel::cachedDigestNow() const
{
    const QDateTime now = Dates::now();
    if (m_meetings.size() <= statsAtOnceLimit && !m_isRefreshing)
        return m_service.cachedDigest(now, m_meetings);
    // Of many meetings the fingerprint is the one worked out with the numbers; once the week
    // has turned since, the week's digest is not the one on show, which has gone stale.
    if (m_fingerprintWeekStart.isNull() || m_fingerprintWeekStart != reports::isoWeekStart(now))
        return std::nullopt;
    return m_service.cachedDigestMatching(now, m_weekFingerprint);
}

WeeklyHeadlineStats MacWeeklyDigestCardModel::currentStats() const
{
    if (m_stats)
        return *m_stats;
    // Of many meetings, an empty week until their numbers are in.
    if (m_meetings.size() > statsAtOnceLimit)
        return m_service.completedStats(weekly::factStats(Dates::now(), {}));
    return m_service.stats(Dates::now(), m_meetings);
}

QString MacWeeklyDigestCardModel::weekRangeLabel() const
{
    return today::weekRangeLabel(currentStats());
}

QString MacWeeklyDigestCardModel::summaryLine() const
{
    return today::weeklySummaryLine(currentStats());
}

bool MacWeeklyDigestCardModel::isDigestStale() const
{
    return !cachedDigestNow().has_value();
}

bool MacWeeklyDigestCardModel::showsNewActivityBadge() const
{
    return m_digest.has_value() && isDigestStale();
}

bool MacWeeklyDigestCardModel::isGenerating() const
{
    return m_service.isGenerating();
}

bool MacWeeklyDigestCardModel::canGenerate() const
{
    return !m_service.isGenerating() && currentStats().meetingCount > 0;
}

QString MacWeeklyDigestCardModel::generateToolTip() const
{
    return currentStats().meetingCount == 0 ? QStringLiteral("Nothing to summarize yet") : QStringLiteral("Regenerate the weekly digest");
}

QString MacWeeklyDigestCardModel::generateLabel() const
{
    return m_digest ? QStringLiteral("Refresh") : QStringLiteral("Generate digest");
}

QString MacWeeklyDigestCardModel::generateSymbol() const
{
    return m_digest ? QStringLiteral("arrow.clockwise") : QStringLiteral("sparkles");
}

QVariantList MacWeeklyDigestCardModel::tiles() const
{
    QVariantList list;
    for (const today::HeadlineTile& tile : today::headlineTiles(currentStats())) {
        list.append(QVariantMap{{QStringLiteral("caption"), tile.caption},
                                {QStringLiteral("symbol"), tile.symbol},
                                {QStringLiteral("tint"), colorFromHex(tile.tintHex)},
                                {QStringLiteral("valueText"), tile.valueText},
                                {QStringLiteral("hasBadge"), tile.badge.has_value()},
                                {QStringLiteral("badgeSymbol"), tile.badge ? tile.badge->arrowSymbol : QString()},
                                {QStringLiteral("badgeText"), tile.badge ? tile.badge->text : QString()},
                                {QStringLiteral("badgeColor"), colorFromHex(tile.badge ? tile.badge->colorHex : QStringLiteral("10B981"))},
                                {QStringLiteral("badgeToolTip"), tile.badge ? tile.badge->toolTip : QString()}});
    }
    return list;
}

QVariantList MacWeeklyDigestCardModel::dayBars() const
{
    const WeeklyHeadlineStats stats = currentStats();
    const auto peak = stats.busiestDayIndex();
    QVariantList bars;
    for (qsizetype at = 0; at < stats.dailyDistribution.size(); ++at) {
        const DailyActivity& day = stats.dailyDistribution[at];
        bars.append(QVariantMap{{QStringLiteral("label"), DateFormat::withPattern(day.date, QStringLiteral("EEE"))},
                                {QStringLiteral("count"), day.meetingCount},
                                {QStringLiteral("isPeak"), peak && *peak == at}});
    }
    return bars;
}

int MacWeeklyDigestCardModel::maximumDayCount() const
{
    qint64 most = 0;
    for (const DailyActivity& day : currentStats().dailyDistribution)
        most = std::max(most, day.meetingCount);
    return int(most);
}

QString MacWeeklyDigestCardModel::peakText() const
{
    const auto name = today::peakDayName(currentStats());
    return name ? QStringLiteral("Peak ") + *name : QString();
}

bool MacWeeklyDigestCardModel::showsRankings() const
{
    return today::rankingColumns(currentStats()).any();
}

bool MacWeeklyDigestCardModel::showsPeople() const
{
    return today::rankingColumns(currentStats()).people;
}

bool MacWeeklyDigestCardModel::showsProjects() const
{
    return today::rankingColumns(currentStats()).projects;
}

bool MacWeeklyDigestCardModel::showsThemes() const
{
    return today::rankingColumns(currentStats()).themes;
}

QVariantList MacWeeklyDigestCardModel::peopleRows() const
{
    QVariantList rows;
    for (const PersonStat& person : currentStats().topPeople) {
        const auto colors = today::avatarColors(person.name);
        rows.append(QVariantMap{{QStringLiteral("name"), person.name},
                                {QStringLiteral("initials"), today::chipInitials(person.name)},
                                {QStringLiteral("firstColor"), colorFromHex(colors.first)},
                                {QStringLiteral("secondColor"), colorFromHex(colors.second)},
                                {QStringLiteral("count"), QString::number(person.meetingCount)}});
    }
    return rows;
}

QVariantList MacWeeklyDigestCardModel::projectRows() const
{
    QVariantList rows;
    for (const ProjectStat& project : currentStats().topProjects) {
        rows.append(QVariantMap{{QStringLiteral("rowId"), uuidText(project.projectId)},
                                {QStringLiteral("name"), project.name},
                                {QStringLiteral("color"), colorFromHex(project.colorHex)},
                                {QStringLiteral("count"), QString::number(project.meetingCount)}});
    }
    return rows;
}

QStringList MacWeeklyDigestCardModel::themes() const
{
    return today::shownTopics(currentStats().topTopics);
}

QString MacWeeklyDigestCardModel::panelState() const
{
    return panelName(narrativePanel(m_digest.has_value(), m_service.isGenerating(), m_service.streamingMarkdown(),
                                    m_service.streamingThinking(), m_errorMessage.has_value()));
}

QString MacWeeklyDigestCardModel::digestMarkdown() const
{
    return m_digest ? m_digest->markdown : QString();
}

QString MacWeeklyDigestCardModel::generatedText() const
{
    return m_digest ? today::generatedText(m_digest->generatedAt, Dates::now()) : QString();
}

QString MacWeeklyDigestCardModel::streamingMarkdown() const
{
    return m_service.streamingMarkdown();
}

QString MacWeeklyDigestCardModel::streamingThinking() const
{
    return m_service.streamingThinking();
}

bool MacWeeklyDigestCardModel::streamingIsThinking() const
{
    return m_service.streamingIsThinking();
}

QString MacWeeklyDigestCardModel::streamingStatusText() const
{
    return today::streamingStatusText(m_service.streamingIsThinking());
}

QString MacWeeklyDigestCardModel::introSymbol() const
{
    return today::digestIntroduction(currentStats().meetingCount).symbol;
}

QString MacWeeklyDigestCardModel::introTitle() const
{
    return today::digestIntroduction(currentStats().meetingCount).title;
}

QString MacWeeklyDigestCardModel::introSubtitle() const
{
    return today::digestIntroduction(currentStats().meetingCount).subtitle;
}

void MacWeeklyDigestCardModel::setThinkingExpanded(bool expanded)
{
    if (expanded == m_thinkingExpanded)
        return;
    m_thinkingExpanded = expanded;
    emit thinkingExpandedChanged();
}

void MacWeeklyDigestCardModel::generateDigest()
{
    if (!canGenerate())
        return;
    generateDigestTask();
}

QCoro::Task<void> MacWeeklyDigestCardModel::generateDigestTask()
{
    QPointer<MacWeeklyDigestCardModel> self(this);
    if (m_errorMessage) {
        m_errorMessage.reset();
        emit panelChanged();
    }
    const QString prefix = QStringLiteral("Couldn't generate digest: ");
    const QString selectedModel = m_defaults.stringValue(selectedModelKey).value_or(QString());
    std::optional<DomainError> failure = co_await failureOf(today::ensureModelLoaded(m_mlx, selectedModel));
    if (!self)
        co_return;
    if (failure) {
        m_errorMessage = prefix + failure->description();
        emit panelChanged();
        emit generationFinished();
        co_return;
    }
    std::optional<WeeklyDigest> generated;
    failure = co_await failureOf(storeInto(m_service.generate(Dates::now(), m_meetings), &generated));
    if (!self)
        co_return;
    if (failure) {
        // The digest on show stays.
        m_errorMessage = prefix + failure->description();
        emit panelChanged();
    } else if (generated) {
        m_digest = generated;
        emit digestChanged();
        emit panelChanged();
    }
    emit generationFinished();
}

}  // namespace tanvo
