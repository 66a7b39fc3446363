#include "views/ledger/MacFavoritesViewModel.h"

#include "audio/MacAudioCaptureService.h"
#include "models/Meeting.h"
#include "platform/Ids.h"
#include "platform/Log.h"
#include "platform/Text.h"
#include "store/DataContext.h"
#include "store/DataController.h"
#include "store/StoreError.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace tanvo {

namespace {

void logWarning(const QString& message)
{
    Log::write(QStringLiteral("⚠️"), QStringLiteral("MacFavoritesView"), message);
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
    reload();
    refreshRows(MacMeetingListRows::UpdateKind::newQuery);
}

MacFavoritesViewModel::~MacFavoritesViewModel() = default;

void MacFavoritesViewModel::reload()
{
    QList<std::shared_ptr<Meeting>> meetings;
    try {
        meetings = m_context->fetch<Meeting>(FetchDescriptor()
                                                 .whereEqual(QStringLiteral("isFavorite"), true)
                                                 .orderBy(QStringLiteral("startTime"), false)
                                                 .orderBy(QStringLiteral("createdAt"), false));
    } catch (const StoreError& error) {
        logWarning(QString::fromUtf8(error.what()));
        return;
    }
    m_favorites.clear();
    m_favorites.reserve(meetings.size());
    for (const auto& meeting : meetings)
        m_favorites.append(favoriteOf(meeting));
    emit favoritesChanged();
}

MacFavoritesViewModel::Favorite MacFavoritesViewModel::favoriteOf(const std::shared_ptr<Meeting>& meeting)
{
    return {meeting, std::make_shared<const MeetingListItem>(MeetingListItem::fromMeeting(*meeting)),
            {Text::lowercasedForSearch(meeting->title()), Text::lowercasedForSearch(meeting->summary()),
             Text::lowercasedForSearch(meeting->clientName()), Text::lowercasedForSearch(meeting->tagsString())}};
}

void MacFavoritesViewModel::applySaved(const SavedRecords& records)
{
    if (m_selectedID) {
        for (const auto& record : records.deleted) {
            if (static_cast<const Meeting&>(*record).id() == *m_selectedID)
                setSelected(std::nullopt);
        }
    }
    // Only a save of a starred meeting, or of one that was listed, can change the list. One that
    // keeps the listed favourites and their order (new addresses or notes of a few of them, as
    // services save in batches) only makes their rows again; any other is read again.
    QHash<QUuid, qsizetype> listed;
    for (qsizetype i = 0; i < m_favorites.size(); ++i)
        listed.insert(m_favorites[i].item->id, i);
    bool requery = false;
    QList<std::pair<qsizetype, std::shared_ptr<Meeting>>> updated;
    for (const auto& record : records.deleted)
        requery = requery || listed.contains(static_cast<const Meeting&>(*record).id());
    for (const auto& record : records.inserted)
        requery = requery || static_cast<const Meeting&>(*record).isFavorite();
    for (const auto& record : records.changed) {
        auto meeting = std::static_pointer_cast<Meeting>(record);
        const auto at = listed.constFind(meeting->id());
        if (at == listed.constEnd()) {
            requery = requery || meeting->isFavorite();
            continue;
        }
        const MeetingListItem& shown = *m_favorites[*at].item;
        if (!meeting->isFavorite() || meeting->startTime() != shown.startTime || meeting->createdAt() != shown.createdAt)
            requery = true;
        else
            updated.append({*at, std::move(meeting)});
    }
    if (requery) {
        reload();
    } else if (!updated.isEmpty()) {
        for (const auto& [index, meeting] : updated)
            m_favorites[index] = favoriteOf(meeting);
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
    const QString state = !shown.isEmpty() ? QStringLiteral("rows")
                        : m_favorites.isEmpty() ? QStringLiteral("empty")
                                                : QStringLiteral("noMatches");
    if (state != m_listState) {
        m_listState = state;
        emit listStateChanged();
    }
}

QString MacFavoritesViewModel::footerText() const
{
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
    const std::shared_ptr<Meeting> meeting = found->meeting;
    meeting->setIsFavorite(false);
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
