/*
 * Feeds the weekly digest card: headline numbers counted from the facts of the meetings, and a
 * written digest that is either cached or generated on request. A change of meetings passes
 * through meetingsDidChange() and refreshStats() to takeStats(), which stores the numbers and
 * looks up the cached digest when the week is new. A fingerprint of the week's facts decides
 * whether a cached digest still matches. generateDigestTask() loads the model, reads the week's
 * records and passes them to the service, whose streaming signals are forwarded to the panel.
 * Getters compute from the current state when they are read.
 */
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

#include <utility>

// The card shows the model's reasoning with the disclosure view of module Tanvo.AI: whatever
// links this card registers that module too.
Q_IMPORT_QML_PLUGIN(Tanvo_AIPlugin)

namespace tanvo {

namespace {

// The defaults key under which generateDigestTask() finds the model to load.
const QString selectedModelKey = QStringLiteral("selectedModelID");

// Up to this many meetings the numbers are worked out at once, on this thread.
constexpr qsizetype statsAtOnceLimit = 500;
// The records of the week are read for a digest a few hundred at a time, in turns of about
// this long.
constexpr qsizetype recordsPerRead = 200;
// The time is looked at between reads and not during one, so a turn can run over by the length of
// one read.
constexpr qint64 recordsTurnMs = 8;

// Copies the facts out of their shared pointers into the plain list that the weekly functions
// take. Each pointer is dereferenced unchecked, so the list may not hold null.
weekly::StatsFactList valuesOf(const TodayMeetingSet::FactsList& facts)
{
    weekly::StatsFactList values;
    values.reserve(facts.size());
    for (const auto& meeting : facts)
        values.append(*meeting);
    return values;
}

// These strings are the values panelState() hands to the view, so a renamed one has to change
// there too. The introduction leaves the switch and shares the final return.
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
    // Starting or ending a generation affects both the button state, through canGenerate(), and
    // the choice of panel, so two signals go out. The streamed texts below concern the panel
    // alone.
    connect(&m_service, &ReportStreamingService::isGeneratingChanged, this, [this] {
        emit generationChanged();
        emit panelChanged();
    });
    connect(&m_service, &ReportStreamingService::streamingMarkdownChanged, this, streamed);
    connect(&m_service, &ReportStreamingService::streamingThinkingChanged, this, streamed);
    connect(&m_service, &ReportStreamingService::streamingIsThinkingChanged, this, streamed);
    // The relative time of the digest and its staleness (the week turns) move on their own.
    m_clock.setInterval(60 * 1000);
    // Nothing is computed here. generatedText() and isDigestStale() read the clock when called, so
    // announcing a change is enough to have them asked again.
    connect(&m_clock, &QTimer::timeout, this, [this] {
        emit digestChanged();
        emit panelChanged();
    });
    m_clock.start();
    // The statistics and the cached digest are read once the card has its meetings.
}

MacWeeklyDigestCardModel::~MacWeeklyDigestCardModel() = default;

// The new set's facts are taken at once, and only its later changes are deferred. A null set
// empties the facts and the record source, after which the card counts an empty week.
void MacWeeklyDigestCardModel::setAllMeetings(TodayMeetingSet* meetings)
{
    if (meetings == m_allMeetings)
        return;
    // Without this a replaced set would go on triggering updates, and setting it again later would
    // connect it twice.
    if (m_allMeetings)
        disconnect(m_allMeetings, nullptr, this, nullptr);
    m_allMeetings = meetings;
    if (m_allMeetings) {
        // The set changes in the same delivery as the view that fills it recomputes (after a
        // save, a calendar import): the statistics follow on a later turn, once for a burst.
        connect(m_allMeetings, &TodayMeetingSet::meetingsChanged, this, [this] {
            // The first change of a burst raises the flag and queues one call; the others find it
            // raised and return. Three changes in one delivery so lead to one recount.
            if (std::exchange(m_setChangePending, true))
                return;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    // Lowered before the set is read, so that a change arriving during the work
                    // below queues another call.
                    m_setChangePending = false;
                    // The set may have been taken away between the queuing and this call, and
                    // takeSet() dereferences it.
                    if (m_allMeetings) {
                        takeSet();
                        meetingsDidChange();
                    }
                },
                Qt::QueuedConnection);
        });
        takeSet();
    } else {
        m_facts.clear();
        m_records = nullptr;
    }
    emit allMeetingsChanged();
    meetingsDidChange();
}

// Facts and record source are replaced together, so the ids picked from the facts are looked up in
// the set they came from. The caller makes sure that m_allMeetings is not null.
void MacWeeklyDigestCardModel::takeSet()
{
    m_facts = m_allMeetings->facts();
    m_records = m_allMeetings->recordSource();
}

// Supplies the meetings directly, without a set: the facts are made here and a lookup by id stands
// in for the set's record source. It leaves m_allMeetings alone, so a later change of a connected
// set replaces what is given here.
void MacWeeklyDigestCardModel::setMeetings(const QList<std::shared_ptr<Meeting>>& meetings)
{
    TodayMeetingSet::FactsList facts;
    facts.reserve(meetings.size());
    QHash<QUuid, std::shared_ptr<Meeting>> byId;
    for (const auto& meeting : meetings) {
        facts.append(std::make_shared<const weekly::MeetingStatsFacts>(weekly::MeetingStatsFacts::of(*meeting)));
        byId.insert(meeting->id(), meeting);
    }
    m_facts = std::move(facts);
    // The lookup owns its hash of shared pointers, which keeps the meetings alive as long as any
    // copy of the function exists. Ids it does not know are left out, so the result can be shorter
    // than the request.
    m_records = [byId = std::move(byId)](const QList<QUuid>& ids) {
        QList<std::shared_ptr<Meeting>> records;
        for (const QUuid& id : ids) {
            if (auto record = byId.value(id))
                records.append(std::move(record));
        }
        return records;
    };
    meetingsDidChange();
}

// The lists are compared by the pointers they hold, not by the facts behind them. The second
// condition covers the first call with no meetings: both lists are empty and equal, yet the
// numbers have not been counted. While a worker is counting, missing numbers are no reason to ask
// again.
void MacWeeklyDigestCardModel::meetingsDidChange()
{
    // The statistics follow the meetings' facts, each made again when its meeting was read or
    // saved again: the same facts in the same order give the same numbers.
    if (m_facts != m_factsCounted || (!m_stats && !m_isRefreshing)) {
        m_factsCounted = m_facts;
        refreshStats();
    }
    emit digestChanged();
}

// Each call raises the request number. While the worker loop runs, that is all it does: the loop
// compares the numbers and goes round again, so at most one count is in progress.
void MacWeeklyDigestCardModel::refreshStats()
{
    ++m_statsRequest;
    if (m_isRefreshing)
        return;
    if (m_facts.size() <= statsAtOnceLimit) {
        // Marks the request as answered, so a worker loop started later does not take it for an
        // open one.
        m_shownRequest = m_statsRequest;
        takeStats(weekly::factStats(Dates::now(), valuesOf(m_facts)));
        return;
    }
    refreshStatsOnWorker();
}

// Counts until the numbers shown answer the latest request. If request 4 is being counted when two
// more arrive, the number is 6 on return: the result of 4 is dropped, and one more round answers 6
// with the facts of that moment.
QCoro::Task<void> MacWeeklyDigestCardModel::refreshStatsOnWorker()
{
    QPointer<MacWeeklyDigestCardModel> self(this);
    // Set before the first suspension, so a refreshStats() call arriving during the wait leaves
    // the work to this loop.
    m_isRefreshing = true;
    while (m_shownRequest != m_statsRequest) {
        const quint64 request = m_statsRequest;
        const QDateTime now = Dates::now();
        // The worker gets its own copy of the list, so m_facts can be replaced on this thread
        // while it counts.
        QFuture<weekly::FactStats> working =
            QtConcurrent::run(WorkerPool::shared(), [now, facts = m_facts] { return weekly::factStats(now, valuesOf(facts)); });
        auto taking = BackgroundRead::takeWhenDone(std::move(working));
        weekly::FactStats numbers = co_await std::move(taking);
        if (!self)
            co_return;
        if (request == m_statsRequest) {
            m_shownRequest = request;
            // m_isRefreshing is still true at this point, which makes cachedDigestNow() use the
            // fingerprint that arrived with these numbers instead of working one out on this
            // thread.
            takeStats(std::move(numbers));
        }
    }
    m_isRefreshing = false;
}

// Stores the numbers and announces only what moved. The order matters: the fingerprint is compared
// before it is overwritten, and the week start is copied before the numbers are moved into
// completedStats().
void MacWeeklyDigestCardModel::takeStats(weekly::FactStats numbers)
{
    const bool sameFingerprint = numbers.weekFingerprint == m_weekFingerprint && numbers.stats.weekStart == m_fingerprintWeekStart;
    m_weekFingerprint = std::move(numbers.weekFingerprint);
    m_fingerprintWeekStart = numbers.stats.weekStart;
    WeeklyHeadlineStats stats = m_service.completedStats(std::move(numbers));
    // The first numbers pass this test even when they are all zero, because m_hasAutoLoaded is
    // still false and the cached digest has yet to be looked up.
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
    // Within the same week the digest on show is left in place when the numbers change. It then no
    // longer matches the fingerprint, which is what the new activity badge reports.
    if (m_stats->weekStart != m_loadedWeekStart || !m_hasAutoLoaded)
        loadCachedDigest();
}

// Replaces the digest on show even when the cache has no match, so the digest of a past week
// disappears once the week has turned.
void MacWeeklyDigestCardModel::loadCachedDigest()
{
    m_loadedWeekStart = currentStats().weekStart;
    m_digest = cachedDigestNow();
    m_hasAutoLoaded = true;
    emit digestChanged();
    emit panelChanged();
}

// The cached digest that fits the meetings as they are now, or none. Up to statsAtOnceLimit
// meetings the fingerprint is made afresh on each call; above that, or while a worker is counting,
// the stored one is used, as this runs whenever staleness is asked for.
std::optional<WeeklyDigest> MacWeeklyDigestCardModel::cachedDigestNow() const
{
    const QDateTime now = Dates::now();
    if (m_facts.size() <= statsAtOnceLimit && !m_isRefreshing) {
        const QDateTime weekStart = reports::isoWeekStart(now);
        return m_service.cachedDigestMatching(
            now, weekly::fingerprint(weekly::factsInWindow(valuesOf(m_facts), weekStart, reports::isoWeekEnd(weekStart))));
    }
    // Of many meetings the fingerprint is the one worked out with the numbers; once the week
    // has turned since, the week's digest is not the one on show, which has gone stale.
    if (m_fingerprintWeekStart.isNull() || m_fingerprintWeekStart != reports::isoWeekStart(now))
        return std::nullopt;
    return m_service.cachedDigestMatching(now, m_weekFingerprint);
}

// Until the first numbers are stored, a small set is counted on the spot on each call, without
// keeping the result. That lets the getters below work at any time, including before any meetings
// are set.
WeeklyHeadlineStats MacWeeklyDigestCardModel::currentStats() const
{
    if (m_stats)
        return *m_stats;
    // Of many meetings, an empty week until their numbers are in.
    if (m_facts.size() > statsAtOnceLimit)
        return m_service.completedStats(weekly::factStats(Dates::now(), {}));
    return m_service.completedStats(weekly::factStats(Dates::now(), valuesOf(m_facts)));
}

QString MacWeeklyDigestCardModel::weekRangeLabel() const
{
    return today::weekRangeLabel(currentStats());
}

QString MacWeeklyDigestCardModel::summaryLine() const
{
    return today::weeklySummaryLine(currentStats());
}

// Also true when no digest has been made yet, since it only asks for a match in the cache.
// showsNewActivityBadge() therefore checks m_digest as well.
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

// A week without meetings gives the digest nothing to cover, so generating is refused, and
// generateToolTip() gives the reason.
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

// Each tile carries the full set of keys. Without a badge, hasBadge is false, the badge texts are
// empty and the badge colour falls back to a fixed one, so the view can read them without checking
// that they exist.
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

// The numbers are copied once so that the peak index and the bars come from the same count. The
// index is optional, and without one no bar is marked.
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

// The count of the fullest day, or 0 for a week without meetings, so anyone scaling bars by it has
// to allow for zero.
int MacWeeklyDigestCardModel::maximumDayCount() const
{
    qint64 most = 0;
    // Binding the loop to a member of the returned value keeps that whole value alive until the
    // loop ends. The loops over people and projects below rely on the same rule.
    for (const DailyActivity& day : currentStats().dailyDistribution)
        most = std::max(most, day.meetingCount);
    return int(most);
}

// Empty when the week has no peak day, so the prefix does not appear on its own.
QString MacWeeklyDigestCardModel::peakText() const
{
    const auto name = today::peakDayName(currentStats());
    return name ? QStringLiteral("Peak ") + *name : QString();
}

// True when at least one of the three columns below has something to show.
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

// Colours and initials are both derived from the name alone, so people with the same name look
// alike here.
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

// Combines the digest, the running state, the partial texts and the error in narrativePanel(),
// which picks one of them. A change to any of these inputs has to be followed by panelChanged().
QString MacWeeklyDigestCardModel::panelState() const
{
    return panelName(narrativePanel(m_digest.has_value(), m_service.isGenerating(), m_service.streamingMarkdown(),
                                    m_service.streamingThinking(), m_errorMessage.has_value()));
}

QString MacWeeklyDigestCardModel::digestMarkdown() const
{
    return m_digest ? m_digest->markdown : QString();
}

// Worded relative to the time of the call, so the text ages as the minute clock has it read again.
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

// The entry point for the button. The check sits here and not in generateDigestTask(), so whoever
// starts the task directly has to ask canGenerate() first.
void MacWeeklyDigestCardModel::generateDigest()
{
    if (!canGenerate())
        return;
    generateDigestTask();
}

// Ends with generationFinished on success and on failure; only a card destroyed during one of the
// waits leaves without it. self is checked after each suspension, before any member is used.
QCoro::Task<void> MacWeeklyDigestCardModel::generateDigestTask()
{
    QPointer<MacWeeklyDigestCardModel> self(this);
    // The message of an earlier attempt is cleared before the model loads, so it does not stand on
    // the panel during the new one.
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
    // The records of the week's meetings, read a few hundred at a time.
    const QDateTime weekStart = reports::isoWeekStart(Dates::now());
    // The week is picked after the model has loaded, so meetings that changed during that wait are
    // counted as they are now.
    const weekly::StatsFactList inWeek = weekly::factsInWindow(valuesOf(m_facts), weekStart, reports::isoWeekEnd(weekStart));
    QList<QUuid> ids;
    ids.reserve(inWeek.size());
    for (const weekly::MeetingStatsFacts& facts : inWeek)
        ids.append(facts.id);
    // A copy, because m_records may be replaced while the loop below gives up its turn. The ids
    // stay paired with the source they were taken with. With an empty source the loop does not run
    // and the week has no records.
    const TodayMeetingSet::RecordSource records = m_records;
    QList<std::shared_ptr<Meeting>> week;
    QElapsedTimer turn;
    turn.start();
    // For 450 ids the reads cover 200, 200 and 50, as mid() stops at the end of the list. Between
    // reads the loop lets other events run once the turn has used up its time.
    for (qsizetype next = 0; records && next < ids.size(); next += recordsPerRead) {
        if (turn.elapsed() >= recordsTurnMs) {
            NextTurn nextTurn;
            co_await nextTurn;
            if (!self)
                co_return;
            turn.restart();
        }
        week.append(records(ids.mid(next, recordsPerRead)));
    }
    // Filled through the pointer given to storeInto(), while failureOf() returns the error, if
    // there is one. It lives in the coroutine's frame and so outlasts the suspension.
    std::optional<WeeklyDigest> generated;
    failure = co_await failureOf(storeInto(m_service.generate(Dates::now(), week), &generated));
    if (!self)
        co_return;
    if (failure) {
        // The digest on show stays.
        m_errorMessage = prefix + failure->description();
        emit panelChanged();
    } else if (generated) {
        // The new digest is shown directly, without going through loadCachedDigest() and its
        // lookup by fingerprint.
        m_digest = generated;
        emit digestChanged();
        emit panelChanged();
    }
    emit generationFinished();
}

}  // namespace tanvo
