/*
 * Tells the story of a meeting's series from a snapshot of its related meetings and keeps one
 * story per series key. Both the cache test and generate build that snapshot afresh from the
 * store, and a stored story counts only while the two fingerprints agree. Because the key belongs
 * to the series, meetings that share it also share the story, and a new one replaces the last.
 */
#include "analysis/reports/MacSeriesNarrativeService.h"

#include "analysis/MeetingContinuityService.h"
#include "analysis/reports/SeriesNarrativeText.h"
#include "models/Meeting.h"
#include "platform/Dates.h"
#include "platform/UserDefaults.h"

#include <QPointer>

namespace tanvo {

MacSeriesNarrativeService::MacSeriesNarrativeService(UserDefaults& userDefaults, MLXService& mlxService, QObject* parent)
    : ReportStreamingService(userDefaults, mlxService, QStringLiteral("macSeriesNarrative.v1."), parent)
{
}

namespace {
// Not owned; while it is null, shared() falls back to the process's own instance.
MacSeriesNarrativeService* installedInstance = nullptr;
}

MacSeriesNarrativeService& MacSeriesNarrativeService::shared()
{
    if (installedInstance)
        return *installedInstance;
    static MacSeriesNarrativeService* instance =
        new MacSeriesNarrativeService(UserDefaults::standard(), MLXService::shared());
    return *instance;
}

void MacSeriesNarrativeService::installShared(MacSeriesNarrativeService* service) { installedInstance = service; }

SeriesSnapshot MacSeriesNarrativeService::snapshot(const std::shared_ptr<Meeting>& meeting) const
{
    using Continuity = MeetingContinuityService;
    // Holds no value when the meetings can't be read, which differs from an empty list: only then
    // does the meeting stand alone as its series.
    const auto stored = Continuity::meetingsNewestFirst(m_context);
    const Continuity::MeetingList related =
        stored ? Continuity::relatedMeetingsAmong(*meeting, *stored) : Continuity::MeetingList{meeting};
    return series::buildSnapshot(*meeting, related);
}

std::optional<SeriesNarrative> MacSeriesNarrativeService::loadNarrative(const QString& seriesKey) const
{
    const QString key = cachePrefix() + seriesKey;
    if (!userDefaults().contains(key))
        return std::nullopt;
    return decodeSeriesNarrative(userDefaults().dataValue(key));
}

std::optional<SeriesNarrative> MacSeriesNarrativeService::cachedNarrative(const std::shared_ptr<Meeting>& meeting) const
{
    auto stored = loadNarrative(series::seriesKey(*meeting));
    // The stored story is looked up first, because the snapshot reads the stored meetings; with no
    // story under the key that work is skipped.
    if (!stored || stored->fingerprint != snapshot(meeting).fingerprint())
        return std::nullopt;
    return stored;
}

void MacSeriesNarrativeService::save(const SeriesNarrative& narrative)
{
    if (const auto data = encodeSeriesNarrative(narrative))
        userDefaults().setValue(cachePrefix() + narrative.seriesKey, *data);
}

QCoro::Task<SeriesNarrative> MacSeriesNarrativeService::generate(std::shared_ptr<Meeting> meeting)
{
    // Built once, so the prompt, the stored facts and the fingerprint agree even if meetings
    // change during the writing.
    const SeriesSnapshot facts = snapshot(meeting);
    auto assemble = [&](const QString& markdown) {
        SeriesNarrative narrative{facts.seriesKey, Dates::now(), facts.fingerprint(), facts, markdown};
        save(narrative);
        return narrative;
    };
    // A count of 1 has nothing to compare and gets the fixed line without asking the model; from 2
    // on a story is written.
    if (facts.instanceCount < 2)
        co_return assemble(series::firstInstanceMarkdown);
    if (!mlxService().hasAvailableModel())
        co_return assemble(series::deterministicNarrative(facts));

    // Tested after the wait, since assemble saves through the service, which may be gone by then.
    QPointer<MacSeriesNarrativeService> self(this);
    auto stream = streamAnswer(facts.seriesKey, series::seriesNarrativeSystemPrompt, series::buildSeriesContext(facts));
    const QString answer = co_await std::move(stream);
    if (!self)
        throw cancelledError();
    // The fallback uses the facts gathered before the wait, so its text fits the fingerprint
    // stored with it.
    co_return assemble(answer.isEmpty() ? series::deterministicNarrative(facts) : answer);
}

}  // namespace tanvo
