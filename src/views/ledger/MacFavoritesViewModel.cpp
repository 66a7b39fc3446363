#include "views/ledger/MacFavoritesViewModel.h"

#include "audio/MacAudioCaptureService.h"
#include "models/Meeting.h"
#include "platform/Ids.h"
#include "platform/Log.h"
#include "platform/MemoryRelease.h"
#include "platform/Text.h"
#include "store/BackgroundRead.h"
#include "store/DataContext.h"
#include "store/DataController.h"
#include "store/StoreError.h"

#include <QHash>
#include <QSet>
#include <QTimer>

#include <algorithm>

namespace tanvo {

namespace {

void logWarning(const QString& message)
{
    Log::write(QStringLiteral("⚠️"), QStringLiteral("MacFavoritesView"), message);
}

// The list's order: newest start first (meetings without one last), then newest created.
const QList<SortKey>& favoriteOrder()
{
    static const QList<SortKey> order{{QStringLiteral("startTime"), false}, {QStringLiteral("createdAt"), false}};
    return order;
}

// What the worker reads of each meeting: the list item's fields and the searched summary.
const QStringList& readFields()
{
    static const QStringList fields = MeetingListItem::storedFields() + QStringList{QStringLiteral("summary")};
    return fields;
}

}  // namespace

MacFavoritesViewModel::MacFavoritesViewModel(QObject* parent)
    : MacFavoritesViewModel(DataController::shared().mainContext(), MacAudioCaptureService::shared(), parent)
{
}

MacFavoritesViewModel::MacFavoritesViewModel(DataContext& context, MacAudioCaptureService& capture, QObject* parent)
    : QObject(parent), m_context(&context), m_capture(capture)
{
    connect(&context, &DataContext::recordsSaved, this, [this](const QString& typeName, const SavedRecords& records) {
        if (typeName == Meeting::schema().name)
            applySaved(records);
    });
    connect(&m_capture, &MacAudioCaptureService::isCapturingChanged, this, &MacFavoritesViewModel::updateCaptureState);
    connect(&m_capture, &MacAudioCaptureService::activeMeetingIDChanged, this, &MacFavoritesViewModel::updateCaptureState);
    connect(&m_capture, &MacAudioCaptureService::isFinalizingTranscriptionChanged, this,
            &MacFavoritesViewModel::updateCaptureState);
    updateCaptureState();
    m_isLoading = true;
    reload();
    refreshRows(MacMeetingListRows::UpdateKind::newQuery);
}

MacFavoritesViewModel::~MacFavoritesViewModel()
{
    dropRead();
    // Hundreds of rows with their search texts: freed on a worker, so leaving the page does not
    // hold the window.
    MemoryRelease::releaseOnWorker(std::exchange(m_favorites, {}), std::exchange(m_savedWhileReading, {}));
}

void MacFavoritesViewModel::reload()
{
    // Over thousands of meetings a worker reads the starred ones' columns from the store file:
    // reading hundreds of whole meetings (their transcripts among them) would hold the window.
    if (m_context && BackgroundRead::isWorthwhile(*m_context, Meeting::schema())) {
        readOnWorker();
        return;
    }
    // At once, with what the context holds unsaved: this read is newer than any under way.
    dropRead();
    FetchDescriptor starred = FetchDescriptor().whereEqual(QStringLiteral("isFavorite"), true);
    starred.sortBy = favoriteOrder();
    QList<std::shared_ptr<Meeting>> meetings;
    try {
        meetings = m_context->fetch<Meeting>(starred);
    } catch (const StoreError& error) {
        logWarning(QString::fromUtf8(error.what()));
        m_isLoading = false;
        return;
    }
    QList<Favorite> favorites;
    favorites.reserve(meetings.size());
    for (const auto& meeting : meetings)
        favorites.append(favoriteOf(*meeting));
    setFavorites(std::move(favorites));
}

void MacFavoritesViewModel::readOnWorker()
{
    dropRead();
    connect(&m_reading, &QFutureWatcher<QList<Favorite>>::finished, this, &MacFavoritesViewModel::readDone);
    // Only the starred meetings, through the field's index: reading every meeting to keep a few
    // walked all their transcripts.
    m_reading.setFuture(BackgroundRead::items<std::optional<Favorite>>(
                            *m_context, Meeting::schema(), readFields(), favoriteOrder(), &MacFavoritesViewModel::favoriteOfValues,
                            MeetingListItem::filledFields(), {{QStringLiteral("isFavorite"), FieldCondition::Op::Equal, true}})
                            .then([](QList<std::optional<Favorite>> read) {
                                QList<Favorite> favorites;
                                for (const auto& favorite : read) {
                                    if (favorite)
                                        favorites.append(*favorite);
                                }
                                return favorites;
                            }));
}

void MacFavoritesViewModel::dropRead()
{
    m_reading.disconnect(this);
    m_savedWhileReading.clear();
    if (m_reading.future().isValid()) {
        MemoryRelease::releaseOnWorker(m_reading.future());
        m_reading.setFuture(QFuture<QList<Favorite>>());
    }
}

void MacFavoritesViewModel::readDone()
{
    QFuture<QList<Favorite>> done = m_reading.future();
    m_reading.disconnect(this);
    m_reading.setFuture(QFuture<QList<Favorite>>());
    const bool first = std::exchange(m_isLoading, false);
    setFavorites(done.takeResult());
    refreshRows(first ? MacMeetingListRows::UpdateKind::newQuery : MacMeetingListRows::UpdateKind::sameQuery);
    // The saves made meanwhile, as one and on the next turn (the read may have seen some of them
    // already: taking a save in again changes nothing). One by one, the thousands of small saves
    // of a rebuild each went through the whole list; with the first rows in the same delivery
    // they held the window too long. One that calls for the list again reads it again.
    if (!m_savedWhileReading.isEmpty())
        QTimer::singleShot(0, this, [this] {
            if (!m_reading.future().isValid() && !m_savedWhileReading.isEmpty()) {
                const SavedRecords combined = SavedRecords::combined(std::exchange(m_savedWhileReading, {}));
                applySaved(combined);
            }
        });
}

void MacFavoritesViewModel::setFavorites(QList<Favorite> favorites)
{
    m_isLoading = false;
    MemoryRelease::releaseOnWorker(std::exchange(m_favorites, std::move(favorites)));
    emit favoritesChanged();
}

MacFavoritesViewModel::Favorite MacFavoritesViewModel::favoriteOf(const Meeting& meeting, const MeetingListItem* shown)
{
    return {std::make_shared<const MeetingListItem>(MeetingListItem::fromMeeting(meeting, shown)),
            {Text::lowercasedForSearch(meeting.title()), Text::lowercasedForSearch(meeting.summary()),
             Text::lowercasedForSearch(meeting.clientName()), Text::lowercasedForSearch(meeting.tagsString())}};
}

std::optional<MacFavoritesViewModel::Favorite> MacFavoritesViewModel::favoriteOfValues(const QVariantList& values)
{
    static const qsizetype starred = MeetingListItem::storedFields().indexOf(QStringLiteral("isFavorite"));
    static const qsizetype summaryAt = MeetingListItem::storedFields().size();
    if (!values.value(starred).toBool())
        return std::nullopt;
    QVariantList itemValues = values;
    const QString summary = itemValues.takeAt(summaryAt).toString();
    auto item = std::make_shared<const MeetingListItem>(MeetingListItem::fromValues(itemValues));
    QStringList searchTexts{Text::lowercasedForSearch(item->title), Text::lowercasedForSearch(summary),
                            Text::lowercasedForSearch(item->clientName), Text::lowercasedForSearch(item->tagsString)};
    return Favorite{std::move(item), std::move(searchTexts)};
}

void MacFavoritesViewModel::applySaved(const SavedRecords& records)
{
    if (m_selectedID) {
        for (const auto& record : records.deleted) {
            if (static_cast<const Meeting&>(*record).id() == *m_selectedID)
                setSelected(std::nullopt);
        }
    }
    // While a read runs, and until the saves made meanwhile are taken in, in their order.
    if (m_reading.future().isValid() || !m_savedWhileReading.isEmpty()) {
        m_savedWhileReading.append(records);
        return;
    }
    // Only a save of a starred meeting, or of one that was listed, can change the list. One that
    // keeps the listed favourites and their order (new addresses or notes of a few of them, as
    // services save in batches) only makes their rows again, and a listed meeting deleted or
    // unstarred only leaves; one that adds a favourite or moves one reads the list again.
    QHash<QUuid, qsizetype> listed;
    for (qsizetype i = 0; i < m_favorites.size(); ++i)
        listed.insert(m_favorites[i].item->id, i);
    bool requery = false;
    QList<std::pair<qsizetype, const Meeting*>> updated;
    QSet<qsizetype> removed;
    for (const auto& record : records.deleted) {
        if (const auto at = listed.constFind(static_cast<const Meeting&>(*record).id()); at != listed.constEnd())
            removed.insert(*at);
    }
    for (const auto& record : records.inserted)
        requery = requery || static_cast<const Meeting&>(*record).isFavorite();
    for (const auto& record : records.changed) {
        const auto* meeting = static_cast<const Meeting*>(record.get());
        const auto at = listed.constFind(meeting->id());
        if (at == listed.constEnd()) {
            requery = requery || meeting->isFavorite();
            continue;
        }
        const MeetingListItem& shown = *m_favorites[*at].item;
        if (!meeting->isFavorite())
            removed.insert(*at);
        else if (meeting->startTime() != shown.startTime || meeting->createdAt() != shown.createdAt)
            requery = true;
        else
            updated.append({*at, meeting});
    }
    if (requery) {
        reload();
        if (m_reading.future().isValid())
            return;
    } else if (!updated.isEmpty() || !removed.isEmpty()) {
        for (const auto& [index, meeting] : updated)
            m_favorites[index] = favoriteOf(*meeting, m_favorites[index].item.get());
        for (qsizetype index = m_favorites.size() - 1; index >= 0; --index) {
            if (removed.contains(index))
                m_favorites.removeAt(index);
        }
        emit favoritesChanged();
    } else {
        return;
    }
    refreshRows(MacMeetingListRows::UpdateKind::sameQuery);
}

QList<QUuid> MacFavoritesViewModel::filteredFavoriteIDs() const
{
    QList<QUuid> ids;
    const QString term = Text::lowercasedForSearch(m_searchText);
    for (const Favorite& favorite : m_favorites) {
        if (term.isEmpty()
            || std::any_of(favorite.searchTexts.begin(), favorite.searchTexts.end(),
                           [&](const QString& text) { return text.contains(term); }))
            ids.append(favorite.item->id);
    }
    return ids;
}

void MacFavoritesViewModel::refreshRows(MacMeetingListRows::UpdateKind kind)
{
    const QList<QUuid> shown = filteredFavoriteIDs();
    const QSet<QUuid> kept(shown.begin(), shown.end());
    QList<MeetingListEntry> entries;
    for (const Favorite& favorite : m_favorites) {
        if (!kept.contains(favorite.item->id))
            continue;
        MeetingListEntry row;
        row.meeting = favorite.item;
        entries.append(row);
    }
    m_rows.setCalendar(ListCalendar::current());
    m_rows.setEntries(std::move(entries), kind);
    const QString state = !shown.isEmpty()      ? QStringLiteral("rows")
                        : m_isLoading           ? QStringLiteral("loading")
                        : m_favorites.isEmpty() ? QStringLiteral("empty")
                                                : QStringLiteral("noMatches");
    if (state != m_listState) {
        m_listState = state;
        emit listStateChanged();
    }
}

QString MacFavoritesViewModel::footerText() const
{
    if (m_isLoading)
        return QStringLiteral("Loading\u2026");
    const int count = favoriteCount();
    return QString::number(count) + (count == 1 ? QStringLiteral(" favorite") : QStringLiteral(" favorites"));
}

void MacFavoritesViewModel::setSearchText(const QString& text)
{
    if (text == m_searchText)
        return;
    m_searchText = text;
    emit searchTextChanged();
    refreshRows(MacMeetingListRows::UpdateKind::newQuery);
}

void MacFavoritesViewModel::updateCaptureState()
{
    m_rows.setCaptureState(m_capture.isCapturing(), m_capture.isFinalizingTranscription(), m_capture.activeMeetingID());
}

QString MacFavoritesViewModel::selectedMeetingID() const
{
    return m_selectedID ? uuidText(*m_selectedID) : QString();
}

void MacFavoritesViewModel::setSelected(const std::optional<QUuid>& id)
{
    if (id == m_selectedID)
        return;
    m_selectedID = id;
    m_rows.setSelectedMeetingID(id);
    emit selectionChanged();
}

void MacFavoritesViewModel::select(const QString& meetingID)
{
    const auto id = uuidFromText(meetingID);
    if (!id)
        return;
    for (const Favorite& favorite : m_favorites) {
        if (favorite.item->id == *id) {
            setSelected(id);
            return;
        }
    }
}

void MacFavoritesViewModel::unfavorite(const QString& meetingID)
{
    const auto id = uuidFromText(meetingID);
    if (!id)
        return;
    const auto found = std::find_if(m_favorites.begin(), m_favorites.end(),
                                    [&](const Favorite& favorite) { return favorite.item->id == *id; });
    if (found == m_favorites.end())
        return;
    QList<std::shared_ptr<Meeting>> meetings;
    try {
        meetings = m_context->fetch<Meeting>(FetchDescriptor().whereEqual(QStringLiteral("id"), *id).limitTo(1));
    } catch (const StoreError& error) {
        logWarning(QString::fromUtf8(error.what()));
    }
    if (meetings.isEmpty())
        return;
    meetings.front()->setIsFavorite(false);
    try {
        m_context->save();
    } catch (const StoreError&) {
        // The change stays in the context for its next save; the meeting leaves the list now.
        reload();
        refreshRows(MacMeetingListRows::UpdateKind::sameQuery);
    }
    if (m_selectedID == id)
        setSelected(std::nullopt);
}

}  // namespace tanvo
