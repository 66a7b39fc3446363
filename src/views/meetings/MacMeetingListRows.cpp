/*
 * Answers the view's questions about each row of the meeting list, section header or meeting,
 * through numbered roles that QML knows by name. The entries come in through the base model's
 * setEntries; key() tells which entry is which and sameContent() whether one needs redrawing.
 * Texts, colours and badges are worked out in data() when a role is read, not stored with the
 * entry. Selection and capture state live beside the entries, so a change of either signals just
 * the rows concerned instead of rebuilding the list.
 */
#include "views/meetings/MacMeetingListRows.h"

#include "platform/Dates.h"
#include "platform/Ids.h"
#include "platform/Text.h"

#include <QVariantMap>

namespace tanvo {

namespace {

// Shared by the avatars and the overflow text, which must agree: six participants give four
// avatars and "+2".
constexpr int visibleAvatars = 4;

// Colours are kept as bare hex digits; QML needs the leading '#'. The argument must not carry one
// already.
QString hexColor(const QString& hex)
{
    return u'#' + hex;
}

QVariantList participantValues(const QStringList& participants)
{
    QVariantList list;
    // For a list shorter than the limit, mid() returns all of it, so no length check is needed.
    for (const QString& name : participants.mid(0, visibleAvatars)) {
        const QString letters = MeetingRowPresentation::initials(name);
        // A name that yields no initials still gets an avatar, marked "?".
        list.append(QVariantMap{{QStringLiteral("initials"), letters.isEmpty() ? QStringLiteral("?") : letters},
                                {QStringLiteral("color"), hexColor(MeetingRowPresentation::avatarColorHex(name))}});
    }
    return list;
}

QVariantList badgeValues(const MeetingListItem& meeting)
{
    QVariantList list;
    const auto badges = MeetingRowPresentation::badges(meeting.hasTranscript, meeting.hasSummary, meeting.actionItemCount);
    for (const auto& badge : badges)
        list.append(QVariantMap{{QStringLiteral("icon"), badge.icon},
                                {QStringLiteral("label"), badge.label},
                                {QStringLiteral("tint"), hexColor(badge.tintHex)}});
    return list;
}

}  // namespace

// A header is keyed by a null id and its group number, a row by its meeting's id and -1. The row's
// own group is left out, so a meeting that passes from one date section to another keeps its key
// and counts as moved.
MeetingListKey MeetingListEntry::key() const
{
    if (kind == Kind::header)
        return {QUuid(), int(group)};
    return {meeting->id, -1};
}

// For rows the pointers are compared first, which settles the common case of an untouched item
// without looking at its fields. A row entry must hold a meeting, since both sides are
// dereferenced.
bool MeetingListEntry::sameContent(const MeetingListEntry& other) const
{
    if (kind != other.kind)
        return false;
    if (kind == Kind::header)
        return group == other.group && count == other.count && isExpanded == other.isExpanded;
    return meeting == other.meeting || meeting->showsSameAs(*other.meeting);
}

MacMeetingListRows::MacMeetingListRows(QObject* parent) : KeyedListModel(parent) {}

QHash<int, QByteArray> MacMeetingListRows::roleNames() const
{
    return {
        {KindRole, "kind"},
        {GroupRole, "group"},
        {SectionTitleRole, "sectionTitle"},
        {SectionSymbolRole, "sectionSymbol"},
        {SectionAccentRole, "sectionAccent"},
        {CountRole, "count"},
        {IsExpandedRole, "isExpanded"},
        {MeetingIDRole, "meetingID"},
        {TitleRole, "title"},
        {IsFavoriteRole, "isFavorite"},
        {IsCalendarImportRole, "isCalendarImport"},
        {LiveStateRole, "liveState"},
        {RelativeDateRole, "relativeDate"},
        {DurationTextRole, "durationText"},
        {ParticipantsRole, "participants"},
        {OverflowTextRole, "overflowText"},
        {BadgesRole, "badges"},
        {TagsRole, "tags"},
        {AccentRole, "accent"},
        {IsSelectedRole, "isSelected"},
        {FavoriteActionTitleRole, "favoriteActionTitle"},
        {FavoriteActionSymbolRole, "favoriteActionSymbol"},
    };
}

MeetingRowPresentation::LiveState MacMeetingListRows::liveState(const QUuid& meetingID) const
{
    return MeetingRowPresentation::liveState(m_isCapturing, m_isFinalizing, m_activeMeetingID, meetingID);
}

QVariant MacMeetingListRows::data(const QModelIndex& index, int role) const
{
    // Qt's built-in roles, such as the display role, lie below KindRole and get an empty value.
    if (!index.isValid() || index.row() >= m_entries.size() || role < KindRole)
        return {};
    const MeetingListEntry& entry = m_entries[index.row()];
    const bool isHeader = entry.kind == MeetingListEntry::Kind::header;
    switch (role) {
    case KindRole: return isHeader ? QStringLiteral("header") : QStringLiteral("row");
    case GroupRole: return rawValue(entry.group);
    case SectionTitleRole: return isHeader ? rawValue(entry.group) : QString();
    case SectionSymbolRole: return isHeader ? symbolName(entry.group) : QString();
    case SectionAccentRole: return hexColor(accentHex(entry.group));
    case CountRole: return int(entry.count);
    case IsExpandedRole: return entry.isExpanded;
    default: break;
    }
    // A header's meeting pointer is null, so headers must be answered in full before the
    // dereference below.
    if (isHeader) {
        // Headers carry typed defaults for the row roles, so one delegate type serves both.
        switch (role) {
        case IsFavoriteRole:
        case IsCalendarImportRole:
        case IsSelectedRole: return false;
        case LiveStateRole: return 0;
        case ParticipantsRole:
        case BadgesRole: return QVariantList();
        case TagsRole: return QStringList();
        case AccentRole: return hexColor(accentHex(entry.group));
        default: return QString();
        }
    }
    const MeetingListItem& meeting = *entry.meeting;
    const auto live = liveState(meeting.id);
    switch (role) {
    case MeetingIDRole: return uuidText(meeting.id);
    // Cut at a number of characters: a title of a million combining marks would hold the list.
    case TitleRole: return meeting.title.isEmpty() ? QStringLiteral("Untitled Meeting") : Text::displayTitle(meeting.title);
    case IsFavoriteRole: return meeting.isFavorite;
    case IsCalendarImportRole: return meeting.isCalendarImport;
    case LiveStateRole: return int(live);
    case RelativeDateRole:
        // Measured against the time of the read: a text already handed to a delegate stays as it
        // is until the role is read again.
        return MeetingRowPresentation::relativeDateText(meeting.effectiveDate(), Dates::now(), m_calendar);
    case DurationTextRole:
        // Both a missing duration and one of zero show as no text.
        return meeting.audioDuration && *meeting.audioDuration > 0 ? MeetingRowPresentation::durationText(*meeting.audioDuration)
                                                                   : QString();
    case ParticipantsRole: return participantValues(MeetingRowPresentation::visibleParticipants(meeting.participantsString));
    case OverflowTextRole: {
        // Counts the same filtered names as the avatars: four give no text, seven give "+3".
        const qsizetype count = MeetingRowPresentation::visibleParticipants(meeting.participantsString).size();
        return count > visibleAvatars ? u'+' + QString::number(count - visibleAvatars) : QString();
    }
    case BadgesRole: return badgeValues(meeting);
    case TagsRole: return MeetingRowPresentation::shownTags(meeting.tagsString);
    case AccentRole: return hexColor(MeetingRowPresentation::rowAccentHex(meeting.statusRaw, live));
    // With no selection the optional is empty and equals no id, so no row is selected.
    case IsSelectedRole: return m_selectedID == meeting.id;
    case FavoriteActionTitleRole: return meeting.isFavorite ? QStringLiteral("Unfavorite") : QStringLiteral("Favorite");
    case FavoriteActionSymbolRole: return meeting.isFavorite ? QStringLiteral("star.slash") : QStringLiteral("star");
    default: return {};
    }
}

// A linear search over the shown entries. The kind is tested before the meeting is touched, as
// headers have none. A meeting in a collapsed section or hidden by a filter has no entry and gives
// -1.
int MacMeetingListRows::rowOfMeeting(const QUuid& id) const
{
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        const auto& entry = m_entries[i];
        if (entry.kind == MeetingListEntry::Kind::row && entry.meeting->id == id)
            return int(i);
    }
    return -1;
}

// Without a row there is nothing to signal: data() reads the current state when the row appears
// later.
void MacMeetingListRows::meetingRowChanged(const std::optional<QUuid>& id, const QList<int>& roles)
{
    if (!id)
        return;
    if (const int row = rowOfMeeting(*id); row >= 0)
        emit dataChanged(index(row), index(row), roles);
}

void MacMeetingListRows::setSelectedMeetingID(const std::optional<QUuid>& id)
{
    if (id == m_selectedID)
        return;
    // The new value is stored before either signal, because a delegate may call data() from within
    // dataChanged and must then see both rows in their new state.
    const auto previous = std::exchange(m_selectedID, id);
    meetingRowChanged(previous, {IsSelectedRole});
    meetingRowChanged(m_selectedID, {IsSelectedRole});
}

void MacMeetingListRows::setCaptureState(bool isCapturing, bool isFinalizingTranscription, const std::optional<QUuid>& activeMeetingID)
{
    if (isCapturing == m_isCapturing && isFinalizingTranscription == m_isFinalizing && activeMeetingID == m_activeMeetingID)
        return;
    // All three fields are replaced before the first signal, since liveState() reads them
    // together.
    const auto previous = std::exchange(m_activeMeetingID, activeMeetingID);
    m_isCapturing = isCapturing;
    m_isFinalizing = isFinalizingTranscription;
    meetingRowChanged(previous, {LiveStateRole, AccentRole});
    // When one meeting goes from recording to finalizing, the previous and the active id are equal
    // and the signal above has already covered its row.
    if (m_activeMeetingID != previous)
        meetingRowChanged(m_activeMeetingID, {LiveStateRole, AccentRole});
}

}  // namespace tanvo
