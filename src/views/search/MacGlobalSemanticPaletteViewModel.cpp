/*
 * Runs a semantic search shortly after typing pauses and offers the hits in groups for picking.
 * setQuery() restarts the debounce timer, whose timeout calls runSearch(); that asks the service
 * and stores the hits with the first one selected. resultsState() is worked out on demand from the
 * service, the query, the hits and the searching flag, so methods that change these must signal it
 * themselves, mostly by comparing it before and after. A pick or a close leaves through the one
 * signal picked.
 */
#include "views/search/MacGlobalSemanticPaletteViewModel.h"

#include "integrations/search/MacGlobalSearchService.h"
#include "platform/Text.h"
#include "store/VectorDBService.h"
#include "views/search/GlobalSearchResults.h"

#include <cmath>

namespace tanvo {

MacGlobalSemanticPaletteViewModel::MacGlobalSemanticPaletteViewModel(QObject* parent) : QObject(parent)
{
    // Single-shot, so one pause in typing gives one search.
    m_debounce.setSingleShot(true);
    m_debounce.setInterval(debounceMs);
    connect(&m_debounce, &QTimer::timeout, this, &MacGlobalSemanticPaletteViewModel::runSearch);
}

void MacGlobalSemanticPaletteViewModel::setSearchService(MacGlobalSearchService* service)
{
    m_service = service;
    // Signalled without a comparison, because the new service may differ in whether search is
    // available.
    emit resultsStateChanged();
}

MacGlobalSearchService& MacGlobalSemanticPaletteViewModel::service()
{
    // Falls back to the shared service until one is set.
    return m_service ? *m_service : MacGlobalSearchService::shared();
}

bool MacGlobalSemanticPaletteViewModel::isAvailable()
{
    // Semantic search needs an embedding; without one resultsState() is "unavailable" whatever the
    // query.
    return service().vectorDB().embedding() != nullptr;
}

QStringList MacGlobalSemanticPaletteViewModel::exampleQueries()
{
    return {QStringLiteral("decisions about pricing in the last quarter"), QStringLiteral("the meeting where Sarah promised the proposal"),
            QStringLiteral("what was the SLA in the Acme contract?"), QStringLiteral("any open risks on the Phoenix project"),
            QStringLiteral("notes about onboarding the new designer")};
}

void MacGlobalSemanticPaletteViewModel::setQuery(const QString& query)
{
    if (m_query == query)
        return;
    // Read before m_query changes, since the state depends on it.
    const QString before = resultsState();
    m_query = query;
    emit queryChanged();
    // A newer query replaces any waiting search; a search already running finishes but its
    // result is dropped when the query moved on (see runSearch).
    m_debounce.stop();
    const QString trimmed = Text::trimmed(query);
    // A query of spaces only counts as empty: the hits go at once and no search is started.
    // Clearing m_pendingQuery also makes runSearch() drop a result still being worked out.
    if (trimmed.isEmpty()) {
        m_pendingQuery.clear();
        setHits({}, std::nullopt);
        setSearching(false);
    } else {
        m_pendingQuery = trimmed;
        // Set as soon as the wait begins, so that the state is "results" and not "noMatches"
        // before the first hits arrive. Earlier hits stay in place until the new ones replace
        // them.
        setSearching(true);
        m_debounce.start();
    }
    if (resultsState() != before)
        emit resultsStateChanged();
}

void MacGlobalSemanticPaletteViewModel::runSearch()
{
    const QString text = m_pendingQuery;
    if (text.isEmpty())
        return;
    QList<MacUnifiedSearchHit> result = service().searchNow(text, hitLimit);
    // Drops the result if the query changed during the search. The text alone is not enough: going
    // from "ab" to "abc" and back to "ab" leaves it equal, but the timer is active again and will
    // start a newer search. The searching flag is left to whichever call came later.
    if (m_pendingQuery != text || m_debounce.isActive())
        return;
    const QString before = resultsState();
    std::optional<QString> first;
    // Taken before the list is moved into setHits(). With no hits the selection stays unset.
    if (!result.isEmpty())
        first = result.first().id();
    // The hits are stored before the searching flag is cleared; the other way round, a first
    // search with hits would pass through "noMatches".
    setHits(std::move(result), first);
    setSearching(false);
    if (resultsState() != before)
        emit resultsStateChanged();
}

void MacGlobalSemanticPaletteViewModel::setSearching(bool value)
{
    if (m_isSearching == value)
        return;
    const QString before = resultsState();
    m_isSearching = value;
    emit isSearchingChanged();
    if (resultsState() != before)
        emit resultsStateChanged();
}

void MacGlobalSemanticPaletteViewModel::setHits(QList<MacUnifiedSearchHit> hits, std::optional<QString> selected)
{
    // The same hits with the same selection give no signal, so the view is not made to read the
    // groups again.
    if (m_hits == hits && m_selectedHitID == selected)
        return;
    m_hits = std::move(hits);
    m_selectedHitID = std::move(selected);
    emit hitsChanged();
}

QString MacGlobalSemanticPaletteViewModel::resultsState() const
{
    // The cast is needed because isAvailable() and service() are not const.
    auto* self = const_cast<MacGlobalSemanticPaletteViewModel*>(this);
    if (!self->isAvailable())
        return QStringLiteral("unavailable");
    if (Text::trimmed(m_query).isEmpty())
        return QStringLiteral("examples");
    // A running search counts as "results" even with no hits yet. That leaves "noMatches" for a
    // non-blank query whose search has ended with nothing.
    if (!m_hits.isEmpty() || m_isSearching)
        return QStringLiteral("results");
    return QStringLiteral("noMatches");
}

QString MacGlobalSemanticPaletteViewModel::sectionTitle(const MacUnifiedSearchHit& hit)
{
    // groups() uses these titles as its keys, so two kinds given the same title would share one
    // group.
    switch (hit.kind) {
    case MacUnifiedSearchHit::Kind::meeting: return QStringLiteral("Meetings");
    case MacUnifiedSearchHit::Kind::project: return QStringLiteral("Projects");
    case MacUnifiedSearchHit::Kind::note: return QStringLiteral("Notes");
    case MacUnifiedSearchHit::Kind::pdf: return QStringLiteral("Documents");
    case MacUnifiedSearchHit::Kind::client: break;
    }
    return QStringLiteral("Clients");
}

QString MacGlobalSemanticPaletteViewModel::tint(const MacUnifiedSearchHit& hit)
{
    // Hex digits without the "#", which groups() puts in front.
    switch (hit.kind) {
    case MacUnifiedSearchHit::Kind::meeting: return QStringLiteral("0EA5E9");
    case MacUnifiedSearchHit::Kind::project: return QStringLiteral("8B5CF6");
    case MacUnifiedSearchHit::Kind::note: return QStringLiteral("5856D6");
    case MacUnifiedSearchHit::Kind::pdf: return QStringLiteral("10B981");
    case MacUnifiedSearchHit::Kind::client: break;
    }
    return QStringLiteral("EC4899");
}

QString MacGlobalSemanticPaletteViewModel::hitTitle(const MacUnifiedSearchHit& hit)
{
    // A document hit with page 3 reads "Title — Page 3"; one without a page keeps its plain title.
    if (hit.kind == MacUnifiedSearchHit::Kind::pdf && hit.page)
        return hit.title + QStringLiteral(" — Page ") + QString::number(*hit.page);
    return hit.title;
}

QString MacGlobalSemanticPaletteViewModel::hitSubtitle(const MacUnifiedSearchHit& hit)
{
    // Only a meeting with a known time gets the date in front of its snippet.
    if (hit.kind == MacUnifiedSearchHit::Kind::meeting && hit.when)
        return GlobalSearchResults::dateTimeText(*hit.when) + QStringLiteral(" · ") + hit.snippet;
    return hit.snippet;
}

QString MacGlobalSemanticPaletteViewModel::scoreText(double score)
{
    // A score of 0.876 becomes 87.6, rounds to 88 and shows as "88%". The value is not clamped, so
    // a score above 1 shows more than 100%.
    return QString::number(qint64(std::round(score * 100))) + QStringLiteral("%");
}

MacGlobalSearchDestination MacGlobalSemanticPaletteViewModel::destination(const MacUnifiedSearchHit& hit)
{
    using Kind = MacGlobalSearchDestination::Kind;
    // Documents are opened by their document identifier, the other kinds by the record's UUID.
    switch (hit.kind) {
    case MacUnifiedSearchHit::Kind::meeting: return MacGlobalSearchDestination::forRecord(Kind::meeting, hit.recordId);
    case MacUnifiedSearchHit::Kind::project: return MacGlobalSearchDestination::forRecord(Kind::project, hit.recordId);
    case MacUnifiedSearchHit::Kind::note: return MacGlobalSearchDestination::forRecord(Kind::note, hit.recordId);
    case MacUnifiedSearchHit::Kind::pdf: return MacGlobalSearchDestination::forDocument(hit.documentId);
    case MacUnifiedSearchHit::Kind::client: break;
    }
    return MacGlobalSearchDestination::forRecord(Kind::client, hit.recordId);
}

QVariantList MacGlobalSemanticPaletteViewModel::groups() const
{
    // The two lists run in parallel, one entry per group. Groups stand in the order in which their
    // first hit appears: a meeting, a note and another meeting give Meetings with two hits, then
    // Notes with one.
    QStringList titles;
    QList<QVariantList> hitsByTitle;
    for (const MacUnifiedSearchHit& hit : m_hits) {
        const QString title = sectionTitle(hit);
        qsizetype index = titles.indexOf(title);
        if (index < 0) {
            titles.append(title);
            hitsByTitle.append(QVariantList());
            index = titles.size() - 1;
        }
        hitsByTitle[index].append(QVariantMap{{QStringLiteral("id"), hit.id()},
                                              {QStringLiteral("title"), hitTitle(hit)},
                                              {QStringLiteral("subtitle"), hitSubtitle(hit)},
                                              {QStringLiteral("icon"), hit.iconName()},
                                              {QStringLiteral("tint"), QStringLiteral("#") + tint(hit)},
                                              {QStringLiteral("scoreText"), scoreText(hit.score)},
                                              {QStringLiteral("isSelected"), m_selectedHitID == hit.id()}});
    }
    QVariantList groups;
    // Titles are put in upper case only now, after the grouping by their original form.
    for (qsizetype i = 0; i < titles.size(); ++i)
        groups.append(QVariantMap{{QStringLiteral("section"), Text::upperCased(titles[i])},
                                  {QStringLiteral("countText"), QStringLiteral("(") + QString::number(hitsByTitle[i].size()) + QStringLiteral(")")},
                                  {QStringLiteral("hits"), hitsByTitle[i]}});
    return groups;
}

void MacGlobalSemanticPaletteViewModel::emitPick(const MacUnifiedSearchHit& hit)
{
    const MacGlobalSearchDestination target = destination(hit);
    emit picked(target.kindName(), target.identifier);
}

void MacGlobalSemanticPaletteViewModel::pick(const QString& hitId)
{
    // An id no longer among the hits, such as one from a list since replaced, picks nothing.
    for (const MacUnifiedSearchHit& hit : m_hits)
        if (hit.id() == hitId) {
            emitPick(hit);
            return;
        }
}

void MacGlobalSemanticPaletteViewModel::submitSelection()
{
    if (m_hits.isEmpty())
        return;
    for (const MacUnifiedSearchHit& hit : m_hits)
        if (m_selectedHitID == hit.id()) {
            emitPick(hit);
            return;
        }
    // Reached when no hit carries the selected id, so submitting a non-empty list still picks
    // something.
    emitPick(m_hits.first());
}

void MacGlobalSemanticPaletteViewModel::close()
{
    // Two empty strings mean closed without a choice; a real pick has a kind name that is not
    // empty.
    emit picked(QString(), QString());
}

}  // namespace tanvo
