/*
 * Turns a week's snapshot of one scope into a stored digest and hands it out again while it still
 * fits. A caller builds a snapshot, asks currentDigest whether the stored text matches it, and
 * passes the snapshot to generate when it does not. The snapshot's own scope and week form the
 * storage key, and its fingerprint decides whether an entry is current. All digests that generate
 * returns have been through save, while an error thrown on the way leaves the earlier entry in
 * place.
 */
#include "analysis/reports/MacDeltaDigestService.h"

#include "analysis/MeetingContinuityService.h"
#include "analysis/reports/DeltaDigestText.h"
#include "analysis/reports/DeltaSnapshotBuilder.h"
#include "analysis/reports/ReportCalendar.h"
#include "models/Project.h"
#include "platform/Dates.h"
#include "platform/UserDefaults.h"

#include <QPointer>

#include <atomic>

namespace tanvo {

using namespace tanvo::reports;

MacDeltaDigestService::MacDeltaDigestService(UserDefaults& userDefaults, MLXService& mlxService, QObject* parent)
    : ReportStreamingService(userDefaults, mlxService, QStringLiteral("macDeltaDigest.v1."), parent)
{
}

namespace {
// Not owned: whoever installs a service must keep it alive until another one or nullptr replaces
// it.
std::atomic<MacDeltaDigestService*> installedDeltaDigestService{nullptr};
}  // namespace

MacDeltaDigestService& MacDeltaDigestService::shared()
{
    // Loaded once, so the null test and the dereference see the same pointer even if installShared
    // runs in between.
    if (MacDeltaDigestService* installed = installedDeltaDigestService.load())
        return *installed;
    // Created on the first call that finds nothing installed and never deleted, so references to
    // it stay valid until the process ends.
    static MacDeltaDigestService* instance = new MacDeltaDigestService(UserDefaults::standard(), MLXService::shared());
    return *instance;
}

void MacDeltaDigestService::installShared(MacDeltaDigestService* service)
{
    installedDeltaDigestService.store(service);
}

QString MacDeltaDigestService::cacheKey(const QDateTime& weekStart, const DeltaScope& scope) const
{
    // With the scope key "k" and a week starting Monday 4 March 2024 this gives
    // "macDeltaDigest.v1.k.2024-03-04".
    return cachePrefix() + scope.scopeKey() + u'.' + dayKeyText(weekStart);
}

std::optional<DeltaDigest> MacDeltaDigestService::cachedDigest(const QString& key) const
{
    if (!userDefaults().contains(key))
        return std::nullopt;
    return decodeDeltaDigest(userDefaults().dataValue(key));
}

std::optional<DeltaDigest> MacDeltaDigestService::currentDigest(const DeltaSnapshot& fresh) const
{
    // The key comes from the snapshot and not from the clock, so a snapshot built just before the
    // week turned is still compared with its own week's entry.
    auto stored = cachedDigest(cacheKey(fresh.weekStart, fresh.scope));
    if (!stored || stored->fingerprint != fresh.fingerprint())
        return std::nullopt;
    return stored;
}

void MacDeltaDigestService::save(const DeltaDigest& digest)
{
    if (const auto data = encodeDeltaDigest(digest))
        userDefaults().setValue(cacheKey(digest.weekStart, digest.scope), *data);
}

DeltaSnapshot MacDeltaDigestService::buildSnapshot(const QDateTime& now, const DeltaScope& scope,
                                                   const QList<std::shared_ptr<Meeting>>& meetings,
                                                   const QList<std::shared_ptr<Commitment>>& commitments,
                                                   const std::shared_ptr<Project>& project,
                                                   const QList<std::shared_ptr<Project>>& projects,
                                                   const QList<std::shared_ptr<Meeting>>* storedNewestFirst,
                                                   std::function<std::shared_ptr<Meeting>(const Meeting&)> previousOf) const
{
    // A given list is used as it is; with only a lookup the list stays empty, as the builder then
    // doesn't search it; with neither, the store is read, and a read without a result counts as no
    // meetings. Braced values are evaluated left to right, so previousOf is tested before the last
    // one moves it away.
    DeltaSnapshotInputs inputs{meetings, commitments, project, projects,
                               storedNewestFirst || previousOf
                                   ? (storedNewestFirst ? *storedNewestFirst : MeetingContinuityService::MeetingList())
                                   : MeetingContinuityService::meetingsNewestFirst(m_context).value_or(MeetingContinuityService::MeetingList()),
                               std::move(previousOf)};
    return buildDeltaSnapshot(now, scope, inputs, Dates::now());
}

QCoro::Task<DeltaDigest> MacDeltaDigestService::generate(DeltaSnapshot snapshot, std::shared_ptr<Project> project,
                                                         QString systemPrompt)
{
    const DeltaScope scope = snapshot.scope;
    // Uses this through save, so it may run only while the service exists. The fingerprint is that
    // of the snapshot passed in: if the records change during the writing, currentDigest turns the
    // result down against a newer snapshot.
    auto assemble = [&](const QString& markdown) {
        DeltaDigest digest{scope, snapshot.weekStart, snapshot.weekEnd, Dates::now(), snapshot.fingerprint(),
                           snapshot, markdown};
        save(digest);
        return digest;
    };
    // Tested before the model, so that a week without changes gets its fixed sentence even when a
    // model is available.
    if (snapshot.isEmpty())
        co_return assemble(deltaQuietSentence(scope));
    if (!mlxService().hasAvailableModel())
        co_return assemble(deltaHighlights(snapshot, scope));

    // Becomes null if the service is destroyed while the coroutine is suspended. It has to be
    // taken before the wait and tested before assemble touches the service again.
    QPointer<MacDeltaDigestService> self(this);
    auto stream = streamAnswer(scope.scopeKey(), systemPrompt, deltaReport(snapshot, scope, project.get()),
                               narrativeSettings(), Published::visibleTextWithoutLaTeX);
    const QString answer = co_await std::move(stream);
    if (!self)
        throw cancelledError();
    co_return assemble(answer.isEmpty() ? deltaHighlights(snapshot, scope) : answer);
}

}  // namespace tanvo
