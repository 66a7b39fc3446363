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
    auto stored = loadStoredDigest(weekStart);
    if (!stored)
        return std::nullopt;
    const MeetingList week = weekly::meetingsInWindow(meetings, weekStart, isoWeekEnd(weekStart));
    if (fingerprint(week) != stored->fingerprint)
        return std::nullopt;
    return stored;
}

QString MacWeeklyDigestService::fingerprintPart(const Meeting& meeting)
{
    return uuidText(meeting.id()) + u':' + roundedUnixSecondsText(meeting.updatedAt()) + u':' +
           QString::number(Text::graphemeCount(meeting.summary())) + u':' +
           QString::number(meeting.actionItems().size());
}

QString MacWeeklyDigestService::fingerprint(const MeetingList& meetings)
{
    MeetingList ordered = meetings;
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const auto& a, const auto& b) { return uuidText(a->id()) < uuidText(b->id()); });
    QStringList parts;
    for (const auto& meeting : ordered)
        parts << fingerprintPart(*meeting);
    return parts.join(u'|');
}

WeeklyHeadlineStats MacWeeklyDigestService::stats(const QDateTime& date, const MeetingList& meetings) const
{
    return weekly::stats(date, meetings, m_projectService.allProjects());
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
    const MeetingList week = weekly::meetingsInWindow(meetings, weekStart, weekEnd);
    const WeeklyHeadlineStats numbers = weekly::weekStats(weekStart, week);
    const QString weekFingerprint = fingerprint(week);

    auto assemble = [&](const QString& markdown) {
        WeeklyDigest digest{weekStart, weekEnd, Dates::now(), weekFingerprint, numbers, markdown};
        save(digest);
        return digest;
    };

    if (week.isEmpty())
        co_return assemble(weekly::quietWeekMarkdown);
    if (!mlxService().hasAvailableModel())
        co_return assemble(weekly::buildFallbackDigest(numbers, week));

    QPointer<MacWeeklyDigestService> self(this);
    auto stream = streamAnswer(scopeKey(weekStart), weekly::weeklyDigestSystemPrompt,
                               weekly::buildWeekContext(numbers, week));
    const QString answer = co_await std::move(stream);
    if (!self)
        throw cancelledError();
    co_return assemble(answer.isEmpty() ? weekly::buildFallbackDigest(numbers, week) : answer);
}

}  // namespace tanvo
