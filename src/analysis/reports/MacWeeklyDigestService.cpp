/*
 * Produces, stores and revalidates one digest per calendar week. Each operation first reduces its
 * date to the start of the local week, which serves as both storage key and lower bound of the
 * meeting window. A digest carries the fingerprint of the meetings it was written from, and a
 * lookup returns it only while the caller's meetings still give the same one. Generation computes
 * numbers and fingerprint up front, picks a fixed text, a fallback or the model's answer, and
 * saves the result through one shared step.
 */
#include "analysis/reports/MacWeeklyDigestService.h"

#include "analysis/reports/ReportCalendar.h"
#include "analysis/reports/WeeklyDigestText.h"
#include "models/Meeting.h"
#include "platform/Dates.h"
#include "platform/Ids.h"
#include "platform/Text.h"
#include "platform/UserDefaults.h"
#include "store/ProjectService.h"

#include <QPointer>

#include <algorithm>
#include <atomic>

namespace tanvo {

using namespace tanvo::reports;

MacWeeklyDigestService::MacWeeklyDigestService(UserDefaults& userDefaults, MLXService& mlxService,
                                               ProjectService& projectService, QObject* parent)
    : ReportStreamingService(userDefaults, mlxService, QStringLiteral("macWeeklyDigest.v1."), parent),
      m_projectService(projectService)
{
}

namespace {
// The pointer is atomic, but the service behind it is not owned and has to stay alive for as long
// as it is installed.
std::atomic<MacWeeklyDigestService*> installedInstance{nullptr};
}  // namespace

MacWeeklyDigestService& MacWeeklyDigestService::shared()
{
    if (MacWeeklyDigestService* service = installedInstance.load())
        return *service;
    static MacWeeklyDigestService* instance =
        new MacWeeklyDigestService(UserDefaults::standard(), MLXService::shared(), ProjectService::shared());
    return *instance;
}

void MacWeeklyDigestService::installShared(MacWeeklyDigestService* service)
{
    installedInstance.store(service);
}

QString MacWeeklyDigestService::cacheKey(const QDateTime& weekStart) const
{
    // The date has to be a week start already: the key takes its day as it stands, so a Wednesday
    // would name an entry that no lookup by week finds.
    return cachePrefix() + dayKeyText(weekStart);
}

std::optional<WeeklyDigest> MacWeeklyDigestService::loadStoredDigest(const QDateTime& weekStart) const
{
    const QString key = cacheKey(weekStart);
    if (!userDefaults().contains(key))
        return std::nullopt;
    return decodeWeeklyDigest(userDefaults().dataValue(key));
}

std::optional<WeeklyDigest> MacWeeklyDigestService::cachedDigest(const QDateTime& date, const MeetingList& meetings) const
{
    const QDateTime weekStart = isoWeekStart(date);
    // Checked first so that a week without a stored digest costs no filtering or fingerprinting of
    // meetings.
    if (!userDefaults().contains(cacheKey(weekStart)))
        return std::nullopt;
    return cachedDigestMatching(date, fingerprint(weekly::meetingsInWindow(meetings, weekStart, isoWeekEnd(weekStart))));
}

std::optional<WeeklyDigest> MacWeeklyDigestService::cachedDigestMatching(const QDateTime& date, const QString& weekFingerprint) const
{
    auto stored = loadStoredDigest(isoWeekStart(date));
    // A mismatch leaves the old digest in the store; it is replaced when the next one for that
    // week is saved.
    if (!stored || stored->fingerprint != weekFingerprint)
        return std::nullopt;
    return stored;
}

QString MacWeeklyDigestService::fingerprintPart(const Meeting& meeting)
{
    return weekly::fingerprintPart(meeting);
}

QString MacWeeklyDigestService::fingerprint(const MeetingList& meetings)
{
    QStringList parts;
    parts.reserve(meetings.size());
    for (const auto& meeting : meetings)
        parts << fingerprintPart(*meeting);
    return weekly::fingerprintOfParts(std::move(parts));
}

WeeklyHeadlineStats MacWeeklyDigestService::stats(const QDateTime& date, const MeetingList& meetings) const
{
    return weekly::stats(date, meetings, m_projectService.allProjects());
}

WeeklyHeadlineStats MacWeeklyDigestService::completedStats(weekly::FactStats numbers) const
{
    // The leading projects need the project list, which the facts do not carry, so they are filled
    // in here, and only for numbers flagged as compared.
    if (numbers.isCompared)
        numbers.stats.topProjects = weekly::topProjectsOf(numbers.projectMeetingCounts, m_projectService.allProjects());
    // A member of a parameter is not moved implicitly on return, so without std::move the stats
    // would be copied.
    return std::move(numbers.stats);
}

void MacWeeklyDigestService::save(const WeeklyDigest& digest)
{
    if (const auto data = encodeWeeklyDigest(digest))
        userDefaults().setValue(cacheKey(digest.weekStart), *data);
}

QCoro::Task<WeeklyDigest> MacWeeklyDigestService::generate(QDateTime date, MeetingList meetings)
{
    const QDateTime weekStart = isoWeekStart(date);
    const QDateTime weekEnd = isoWeekEnd(weekStart);
    // Numbers, fingerprint and text all come from this one selection, so the stored fingerprint
    // describes exactly the meetings the digest was written from.
    const MeetingList week = weekly::meetingsInWindow(meetings, weekStart, weekEnd);
    const WeeklyHeadlineStats numbers = weekly::weekStats(weekStart, week);
    const QString weekFingerprint = fingerprint(week);

    // The creation time is read when the text is ready, not when generation began. The lambda
    // saves through the service, so it may run only while that is alive.
    auto assemble = [&](const QString& markdown) {
        WeeklyDigest digest{weekStart, weekEnd, Dates::now(), weekFingerprint, numbers, markdown};
        save(digest);
        return digest;
    };

    // Tested before the model, so an empty week gets the fixed text whether or not a model is
    // available.
    if (week.isEmpty())
        co_return assemble(weekly::quietWeekMarkdown);
    if (!mlxService().hasAvailableModel())
        co_return assemble(weekly::buildFallbackDigest(numbers, week));

    // The service can be destroyed during the wait below; this pointer then reads null and the
    // coroutine stops before saving through it.
    QPointer<MacWeeklyDigestService> self(this);
    auto stream = streamAnswer(scopeKey(weekStart), weekly::weeklyDigestSystemPrompt,
                               weekly::buildWeekContext(numbers, week));
    const QString answer = co_await std::move(stream);
    if (!self)
        throw cancelledError();
    co_return assemble(answer.isEmpty() ? weekly::buildFallbackDigest(numbers, week) : answer);
}

}  // namespace tanvo
