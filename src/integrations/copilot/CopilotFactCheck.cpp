// The live fact check: claims taken from the live transcript, evidence from the project's
// documents and earlier meetings, a verdict per claim, shown live and saved on the meeting.

#include "integrations/copilot/MacCopilotService.h"

#include "ai/MLXService.h"
#include "analysis/ModelAnswer.h"
#include "integrations/copilot/CopilotText.h"
#include "integrations/copilot/LiveCaptureSource.h"
#include "models/Meeting.h"
#include "models/Project.h"
#include "platform/Dates.h"
#include "platform/Text.h"
#include "store/DataContext.h"
#include "store/VectorDBService.h"

namespace tanvo {

namespace {

// Checks claims made in the running meeting against the user's own material and keeps a verdict
// for each. runFactCheck drives it: it takes the transcript's tail, has the model extract claims,
// gathers evidence for up to three of them, and lets the model judge each claim that has any.
// Results go to the front of m_factChecks and, with an active meeting, are saved on it as well.
// Model and search failures lead to fewer claims, less evidence or an uncertain verdict. After
// each await the service's existence is tested before members are used.
QString sourceKey(const LiveFactCheckSource& source)
{
    return source.meetingTitle + QLatin1Char('|') + Text::graphemePrefix(source.snippet, 80);
}

// Used when there are sources but no firm verdict. Document hits take precedence over meeting
// hits. With both counts at 0 the sources can only have come from the wider search in
// gatherFactCheckEvidence, hence "loosely related".
QString uncertainRationale(const MacCopilotService::Evidence& evidence)
{
    if (evidence.documentHitCount != 0)
        return QStringLiteral("Found related project-document evidence, but it does not directly prove the claim.");
    if (evidence.relatedMeetingHitCount == 0)
        return QStringLiteral("Found loosely related evidence in older meetings.");
    if (evidence.relatedMeetingHitCount == 1)
        return QStringLiteral("One earlier project meeting touches this — worth confirming.");
    return QStringLiteral("Multiple project meetings are related, but the evidence is not direct enough to confirm.");
}

}  // namespace

QString MacCopilotService::normalizedAssertionKey(const QString& text)
{
    return Copilot::actionKey(text);
}

// Keeps the first source for each key of title plus the opening 80 graphemes of the snippet. The
// same seen set and list must be passed for all kinds of evidence, and the calling order decides
// which copy stays. Two snippets with the same title that differ only after those 80 graphemes
// count as one.
void MacCopilotService::appendUniqueSource(const LiveFactCheckSource& source, QSet<QString>& seen,
                                           QList<LiveFactCheckSource>& list)
{
    const QString key = sourceKey(source);
    if (seen.contains(key))
        return;
    seen.insert(key);
    list.append(source);
}

// Searches the documents attached to the active meeting's project. A missing meeting, project,
// data context or search function, as well as a failed fetch, gives an empty list, so the caller
// simply moves on to other evidence.
QList<LiveFactCheckSource> MacCopilotService::gatherProjectDocumentEvidence(const QString& claim, int limit) const
{
    QList<LiveFactCheckSource> result;
    if (!m_activeMeeting || !m_activeMeeting->projectId() || !m_modelContext || !m_searches.documentExcerpts)
        return result;
    QList<std::shared_ptr<Project>> projects;
    try {
        projects = m_modelContext->fetch<Project>(
            FetchDescriptor().whereEqual(QStringLiteral("id"), *m_activeMeeting->projectId()).limitTo(1));
    } catch (...) {
        return result;
    }
    if (projects.isEmpty())
        return result;
    for (const ProjectDocumentRef& document : projects.first()->documents()) {
        // The search is made per document id, so an entry without one can't be queried.
        if (!document.pdfDocumentID)
            continue;
        const QString documentID = uuidText(*document.pdfDocumentID);
        // The excerpt is a copy because it is edited in place. Line breaks become spaces before
        // trimming, so an excerpt made only of them ends up empty and is skipped.
        for (QString excerpt : m_searches.documentExcerpts(claim, documentID, 2)) {
            excerpt.replace(QLatin1Char('\n'), QLatin1Char(' '));
            excerpt = Text::trimmed(excerpt);
            if (excerpt.isEmpty())
                continue;
            LiveFactCheckSource source;
            source.id = QUuid::createUuid();
            source.meetingTitle = QStringLiteral("📄 ") + (document.title.isEmpty() ? QStringLiteral("Project document") : document.title);
            source.snippet = Text::graphemePrefix(excerpt, 220);
            source.documentID = document.pdfDocumentID;
            source.documentURL = document.urlString;
            result.append(source);
            // The cap is tested after each append. With a limit of 3 the walk stops at the third
            // excerpt, even in the middle of a document.
            if (result.size() >= limit)
                return result;
        }
    }
    return result;
}

// Looks through earlier meetings closest to the active one: up to three from the same recurring
// series, then up to three others from the same project. Each contributes at most its first hit.
// With a limit of 4 and a hit in all six, the result is three series meetings and one project
// meeting.
QList<LiveFactCheckSource> MacCopilotService::gatherRelatedMeetingEvidence(const QString& claim, int limit) const
{
    QList<LiveFactCheckSource> result;
    if (!m_activeMeeting || !m_modelContext)
        return result;
    const Meeting& active = *m_activeMeeting;
    QList<std::shared_ptr<Meeting>> all;
    try {
        all = m_modelContext->fetch<Meeting>();
    } catch (...) {
    }
    QList<std::shared_ptr<Meeting>> series;
    // This test has to guard the comparison inside: two empty optionals compare equal, so without
    // it every meeting outside a series would pass as part of this one. The project block below
    // needs its guard for the same reason.
    if (active.recurringGroupId()) {
        for (const auto& meeting : std::as_const(all)) {
            if (meeting->id() != active.id() && meeting->recurringGroupId() == active.recurringGroupId())
                series.append(meeting);
        }
        Copilot::sortMeetingsNewestFirst(series);
    }
    QList<std::shared_ptr<Meeting>> project;
    if (active.projectId()) {
        QSet<QUuid> seriesIDs;
        for (const auto& meeting : std::as_const(series))
            seriesIDs.insert(meeting->id());
        for (const auto& meeting : std::as_const(all)) {
            // Series meetings usually share the project too. Leaving them out here keeps them from
            // being searched twice and from using up the project places.
            if (meeting->id() != active.id() && !seriesIDs.contains(meeting->id()) && meeting->projectId() == active.projectId())
                project.append(meeting);
        }
        Copilot::sortMeetingsNewestFirst(project);
    }
    const QList<std::shared_ptr<Meeting>> candidates = series.mid(0, 3) + project.mid(0, 3);
    for (const auto& candidate : candidates) {
        QList<VectorSearchResult> hits;
        try {
            // The search is narrowed to one candidate through its source id. If it throws, only
            // that candidate is lost.
            hits = m_vectors.hybridSearch(claim, 1, candidate->vectorSourceID(), 0.3);
        } catch (...) {
            continue;
        }
        if (hits.isEmpty())
            continue;
        const bool inSeries = active.recurringGroupId() && candidate->recurringGroupId() == active.recurringGroupId();
        LiveFactCheckSource source;
        source.id = QUuid::createUuid();
        source.meetingID = candidate->id();
        source.meetingTitle = (candidate->title().isEmpty() ? QStringLiteral("Untitled meeting") : candidate->title())
                              + (inSeries ? QStringLiteral(" (prior in series)") : QStringLiteral(" (this project)"));
        source.snippet = Text::graphemePrefix(hits.first().text, 220);
        result.append(source);
        if (result.size() >= limit)
            return result;
    }
    return result;
}

// Collects evidence in order of closeness: project documents, related meetings, then a wider
// search over past meetings if fewer than four distinct sources were found. The claim is taken by
// value because it is used after suspensions. If the service goes away, the evidence gathered so
// far is returned and the caller's own check ends the run.
QCoro::Task<MacCopilotService::Evidence> MacCopilotService::gatherFactCheckEvidence(QString claim)
{
    Evidence evidence;
    {
        // The first check after start waits for the vector index without holding the window.
        QPointer<MacCopilotService> self(this);
        auto ready = m_vectors.indexReady();
        co_await std::move(ready);
        if (!self)
            co_return evidence;
    }
    QList<LiveFactCheckSource> list;
    QSet<QString> seen;
    const auto documents = gatherProjectDocumentEvidence(claim, 3);
    // The hit counts are taken before duplicates are removed and before the final cut.
    // uncertainRationale reads them to choose its wording, so they may add up to more than the
    // number of sources.
    evidence.documentHitCount = int(documents.size());
    for (const auto& source : documents)
        appendUniqueSource(source, seen, list);
    const auto related = gatherRelatedMeetingEvidence(claim, 4);
    evidence.relatedMeetingHitCount = int(related.size());
    for (const auto& source : related)
        appendUniqueSource(source, seen, list);
    if (list.size() <= 3 && m_searches.meetingChunks) {
        QPointer<MacCopilotService> self(this);
        QList<CopilotMeetingExcerpt> hits;
        try {
            // Requests two more than are needed to reach four, because some hits may be dropped
            // below as duplicates or as the current meeting. With one source in hand it asks for 5
            // and needs 3.
            auto search = m_searches.meetingChunks(claim, int(6 - list.size()));
            hits = co_await std::move(search);
        } catch (...) {
        }
        if (!self)
            co_return evidence;
        for (const CopilotMeetingExcerpt& hit : std::as_const(hits)) {
            // The current meeting is skipped, since a claim would otherwise be backed by the very
            // words it was taken from.
            if (!hit.meeting || (m_activeMeeting && hit.meeting->id() == m_activeMeeting->id()))
                continue;
            LiveFactCheckSource source;
            source.id = QUuid::createUuid();
            source.meetingID = hit.meeting->id();
            source.meetingTitle = hit.meeting->title();
            source.snippet = Text::graphemePrefix(hit.text, 220);
            appendUniqueSource(source, seen, list);
            if (list.size() > 3)
                break;
        }
    }
    // Up to three document and four meeting sources can be in the list. As documents went in
    // first, the cut to four drops meetings before documents.
    evidence.sources = list.mid(0, 4);
    co_return evidence;
}

// Asks the model for claims in the given piece of transcript. A failed call and an undecodable
// answer both give an empty list, which runFactCheck treats like a transcript without claims.
QCoro::Task<QStringList> MacCopilotService::extractAssertions(QString tail)
{
    QString answer;
    try {
        auto call = collectModelAnswer(m_mlxService,
                                       systemAndUserMessages(Copilot::claimExtractionPrompt(), QStringLiteral("Recent transcript:\n\n") + tail),
                                       GenerationSettings{350, 0.2, 0.9, 1.05});
        answer = co_await std::move(call);
    } catch (...) {
        co_return QStringList();
    }
    QStringList claims;
    for (const QString& entry : Copilot::decodeAssertionsWrapper(answer).value_or(QStringList())) {
        const QString claim = Text::trimmed(entry);
        const qsizetype length = Text::graphemeCount(claim);
        // Both limits are inclusive and count graphemes after trimming. Fragments under 12 are too
        // short to check, and a text over 240 is more than one plain claim.
        if (length >= 12 && length <= 240)
            claims << claim;
    }
    co_return claims;
}

// Puts one claim and its numbered evidence to the model. No value means that the call failed or
// the answer couldn't be decoded, and the caller then treats the claim as uncertain. Both
// parameters are owned copies, so they stay valid while the model runs.
QCoro::Task<std::optional<MacCopilotService::Verification>> MacCopilotService::verifyAssertion(QString claim,
                                                                                               QList<LiveFactCheckSource> evidence)
{
    QStringList entries;
    for (qsizetype at = 0; at < evidence.size(); ++at)
        entries << QStringLiteral("[%1] ").arg(at + 1) + evidence[at].meetingTitle + QLatin1Char('\n') + evidence[at].snippet;
    QString answer;
    try {
        auto call = collectModelAnswer(
            m_mlxService,
            systemAndUserMessages(Copilot::verificationPrompt(),
                                  QStringLiteral("Claim:\n") + claim + QStringLiteral("\n\nEvidence:\n") + entries.join(QStringLiteral("\n\n"))),
            GenerationSettings{180, 0.0, 0.8, 1.05});
        answer = co_await std::move(call);
    } catch (...) {
        co_return std::nullopt;
    }
    const auto response = Copilot::decodeVerificationResponse(answer);
    if (!response)
        co_return std::nullopt;
    QString rationale = Text::trimmed(response->rationale);
    // Trimming and lowercasing let " Supported" pass as "supported". Several words are accepted
    // for a contradiction, and a word that is not recognised becomes uncertain, so an odd reply
    // can't turn into a firm verdict.
    const QString word = Text::lowercased(Text::trimmed(response->verdict));
    if (word == QLatin1String("supported"))
        co_return Verification{LiveFactCheckVerdict::supported,
                               rationale.isEmpty() ? QStringLiteral("Evidence directly supports this claim.") : rationale};
    if (word == QLatin1String("contradicted") || word == QLatin1String("conflicts") || word == QLatin1String("conflict"))
        co_return Verification{LiveFactCheckVerdict::contradicted,
                               rationale.isEmpty() ? QStringLiteral("Evidence conflicts with this claim.") : rationale};
    // This rationale may be empty. runFactCheck doesn't show it and uses uncertainRationale for
    // such verdicts.
    co_return Verification{LiveFactCheckVerdict::uncertain, rationale};
}

// Converts a live check to the form stored on the meeting. The saved check and its sources get new
// ids, so a live check can't be matched to its saved copy by id; dismissFactCheck compares the
// assertion text for that reason.
SavedFactCheck MacCopilotService::makeSavedFactCheck(const LiveFactCheck& check)
{
    SavedFactCheck saved;
    saved.id = QUuid::createUuid();
    saved.assertion = check.assertion;
    saved.verdictRaw = rawValue(check.verdict);
    saved.rationale = check.rationale;
    for (const LiveFactCheckSource& source : check.sources) {
        SavedFactCheckSource copy;
        copy.id = QUuid::createUuid();
        // A document excerpt belongs to no meeting.
        if (!source.isDocument())
            copy.meetingID = source.meetingID;
        copy.meetingTitle = source.meetingTitle;
        copy.snippet = source.snippet;
        saved.sources.append(copy);
    }
    saved.detectedAt = check.detectedAt;
    return saved;
}

// Does one pass over the transcript. Leaving before the checking flag is raised needs no cleanup,
// but each later exit must lower it, except where the service no longer exists.
QCoro::Task<void> MacCopilotService::runFactCheck(bool force)
{
    const auto transcript = transcriptForJob(force, m_lastFactCheckTranscriptLen);
    if (!transcript)
        co_return;
    // Stored in graphemes before the first await, so it describes the text this pass took, even if
    // no claim comes out of it.
    m_lastFactCheckTranscriptLen = Text::graphemeCount(*transcript);
    setCheckingFacts(true);
    QPointer<MacCopilotService> self(this);
    auto extraction = extractAssertions(Text::graphemeSuffix(*transcript, 3000));
    const QStringList claims = co_await std::move(extraction);
    if (!self)
        co_return;
    if (claims.isEmpty()) {
        setCheckingFacts(false);
        co_return;
    }
    // Claims already on display are skipped. Both sides go through normalizedAssertionKey, so the
    // comparison depends on that key and not on the exact wording.
    QSet<QString> shown;
    for (const LiveFactCheck& check : std::as_const(m_factChecks))
        shown.insert(normalizedAssertionKey(check.assertion));
    QList<LiveFactCheck> made;
    // The limit applies before the skip: if the first of five claims is already shown, only the
    // second and third are checked and the rest are left alone.
    for (const QString& claim : claims.mid(0, 3)) {
        if (shown.contains(normalizedAssertionKey(claim)))
            continue;
        auto gathering = gatherFactCheckEvidence(claim);
        const Evidence evidence = co_await std::move(gathering);
        if (!self)
            co_return;
        LiveFactCheck check;
        check.id = QUuid::createUuid();
        check.assertion = claim;
        // Without evidence there is nothing to judge, so the model isn't called and the claim is
        // marked uncertain at once.
        if (evidence.sources.isEmpty()) {
            check.verdict = LiveFactCheckVerdict::uncertain;
            check.rationale = QStringLiteral("No prior meetings or project docs discuss this yet.");
        } else {
            auto verification = verifyAssertion(claim, evidence.sources);
            const auto verdict = co_await std::move(verification);
            if (!self)
                co_return;
            // A failed verification and an uncertain verdict end up the same, with a rationale
            // drawn from the hit counts and not from the model.
            if (verdict && verdict->verdict != LiveFactCheckVerdict::uncertain) {
                check.verdict = verdict->verdict;
                check.rationale = verdict->rationale;
            } else {
                check.verdict = LiveFactCheckVerdict::uncertain;
                check.rationale = uncertainRationale(evidence);
            }
        }
        // The model judged all gathered sources, up to four, but the check keeps only the first
        // two.
        check.sources = evidence.sources.mid(0, 2);
        check.detectedAt = Dates::now();
        made.append(check);
    }
    if (made.isEmpty()) {
        setCheckingFacts(false);
        co_return;
    }
    // New checks go in front and the list is held to 12, so the ones pushed out are those from
    // earlier passes: 11 existing plus 3 new drops the last two.
    setFactChecks((made + m_factChecks).mid(0, 12));
    if (m_activeMeeting) {
        // Saving walks the checks made in this pass, not the capped list, so the limit of 12
        // doesn't remove anything from the meeting's record. The store is written once after the
        // loop.
        for (const LiveFactCheck& check : std::as_const(made))
            m_activeMeeting->addFactCheck(makeSavedFactCheck(check));
        saveQuietly(m_modelContext);
    }
    setCheckingFacts(false);
}

// Removes a check from the live list and its saved copy from the active meeting. An unknown id
// returns before anything is set or saved.
void MacCopilotService::dismissFactCheck(const QUuid& id)
{
    std::optional<QString> assertion;
    QList<LiveFactCheck> kept;
    for (const LiveFactCheck& check : std::as_const(m_factChecks)) {
        if (check.id == id) {
            if (!assertion)
                assertion = check.assertion;
        } else {
            kept.append(check);
        }
    }
    if (!assertion)
        return;
    setFactChecks(kept);
    if (!m_activeMeeting)
        return;
    // The live check's id is unknown to the meeting, so the text serves as the link. Both sides
    // are trimmed and lowercased the same way.
    const QString key = Text::lowercased(Text::trimmed(*assertion));
    for (const SavedFactCheck& saved : m_activeMeeting->factChecks()) {
        if (Text::lowercased(Text::trimmed(saved.assertion)) == key) {
            m_activeMeeting->removeFactCheck(saved.id);
            saveQuietly(m_modelContext);
            // Stops at the first match, so one dismissal removes at most one saved entry.
            return;
        }
    }
}

}  // namespace tanvo
