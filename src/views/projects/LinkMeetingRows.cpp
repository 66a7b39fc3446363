/*
 * Builds the list items for linking meetings to a project and serves them to QML. An item comes
 * either from stored field values or from a Meeting, and both ways meet in itemOf, so the search
 * texts are prepared alike. isListedFor decides whether a meeting is offered, matches applies the
 * search, and showsSameAs compares what the rows display; data then formats a row on demand.
 */
#include "views/projects/LinkMeetingRows.h"

#include "models/Meeting.h"
#include "platform/Ids.h"
#include "platform/Text.h"
#include "store/ActionItemsInbox.h"
#include "store/FetchedValues.h"

namespace tanvo {

namespace {

// Lower-cases the title, summary and participants once, so matches can compare without converting
// on each search.
LinkMeetingItem itemOf(const QUuid& id, const QString& title, const QString& clientName, const QDateTime& date,
                       const std::optional<QUuid>& projectId, const QString& location, const QString& summary,
                       const QString& participants)
{
    return {id, title, clientName, date, projectId, location,
            {Text::lowercased(title), Text::lowercased(summary), Text::lowercased(participants)}};
}

}  // namespace

const QStringList& LinkMeetingItem::storedFields()
{
    // fromValues reads by position in this list: 0 is the id, 3 the start time, 8 the
    // participants. Change the order only together with it.
    static const QStringList fields{QStringLiteral("id"), QStringLiteral("title"), QStringLiteral("clientName"),
                                    QStringLiteral("startTime"), QStringLiteral("createdAt"), QStringLiteral("projectId"),
                                    QStringLiteral("location"), QStringLiteral("summary"), QStringLiteral("participantsString")};
    return fields;
}

LinkMeetingItem LinkMeetingItem::fromValues(const QVariantList& values)
{
    // A meeting without a start time takes its creation time.
    const QDateTime date = optionalDateValue(values.value(3)).value_or(values.value(4).toDateTime());
    return itemOf(values.value(0).toUuid(), values.value(1).toString(), values.value(2).toString(), date, optionalUuidValue(values.value(5)),
                  values.value(6).toString(), values.value(7).toString(), values.value(8).toString());
}

LinkMeetingItem LinkMeetingItem::fromMeeting(const Meeting& meeting)
{
    return itemOf(meeting.id(), meeting.title(), meeting.clientName(), meeting.date(), meeting.projectId(), meeting.location(),
                  meeting.summary(), meeting.participantsString());
}

// A meeting with no project, or already in this one, passes the first test.
bool LinkMeetingItem::isListedFor(const QUuid& projectID, const std::optional<QUuid>& inboxID) const
{
    // Meetings of other projects are never offered, nor the hidden inbox of stand-alone tasks.
    if (projectId && *projectId != projectID)
        return false;
    return !ActionItemsInbox::isActionItemsInboxMeeting(id, location, inboxID);
}

// The caller lower-cases the text: "Budget" would not be found in the stored "budget plan". An
// empty text matches.
bool LinkMeetingItem::matches(const QString& lowercasedText) const
{
    return std::any_of(searchTexts.begin(), searchTexts.end(), [&](const QString& text) { return text.contains(lowercasedText); });
}

// Leaves out location, summary and participants, which no role returns; a change in those alone
// counts as the same display.
bool LinkMeetingItem::showsSameAs(const LinkMeetingItem& other) const
{
    return title == other.title && clientName == other.clientName && date == other.date && projectId == other.projectId;
}

// The formatter is built once here and reused for each date text.
LinkMeetingRows::LinkMeetingRows(QObject* parent)
    : SearchedRows<LinkMeetingItem>(parent), m_dateFormat(DateFormat::Formatter::withSkeleton(QStringLiteral("MMMdjmm")))
{
    notifyCountChanges(&LinkMeetingRows::countChanged);
}

QHash<int, QByteArray> LinkMeetingRows::roleNames() const
{
    return {{MeetingIDRole, "meetingID"}, {TitleRole, "title"}, {DateTextRole, "dateText"}, {ClientNameRole, "clientName"},
            {IsLinkedRole, "isLinked"}};
}

QVariant LinkMeetingRows::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_entries.size())
        return {};
    const LinkMeetingItem& item = *m_entries[index.row()].item;
    switch (role) {
    case MeetingIDRole: return uuidText(item.id);
    case TitleRole: return item.title;
    // Written here, for the rows made: thousands of dates were written for every change.
    case DateTextRole: return m_dateFormat.format(item.date);
    case ClientNameRole: return item.clientName;
    case IsLinkedRole: return item.projectId == m_projectID;
    default: return {};
    }
}

}  // namespace tanvo
