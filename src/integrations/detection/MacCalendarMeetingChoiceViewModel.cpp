/*
 * Feeds a list view with candidate meetings and reports the picked row as a meeting identifier.
 * The owner sets the name and the meetings; the model keeps shared pointers to them and formats
 * title and time only when the view asks.
 */
#include "integrations/detection/MacCalendarMeetingChoiceViewModel.h"

#include "models/Meeting.h"
#include "platform/DateFormat.h"

#include <QLocale>

namespace tanvo {

MacCalendarMeetingChoiceViewModel::MacCalendarMeetingChoiceViewModel(QObject* parent) : QAbstractListModel(parent) {}
MacCalendarMeetingChoiceViewModel::~MacCalendarMeetingChoiceViewModel() = default;

void MacCalendarMeetingChoiceViewModel::setAppName(const QString& name)
{
    // An unchanged name emits nothing. The caption is built from the name and shares its change
    // signal.
    if (m_appName == name)
        return;
    m_appName = name;
    emit appNameChanged();
}

QString MacCalendarMeetingChoiceViewModel::caption() const
{
    return QStringLiteral("Multiple calendar meetings overlap this ") + m_appName
           + QStringLiteral(" call. Pick the correct one so recording attaches to the existing meeting.");
}

void MacCalendarMeetingChoiceViewModel::setMeetings(const QList<std::shared_ptr<Meeting>>& meetings)
{
    // The whole list is replaced in a reset, so indexes taken earlier are no longer valid.
    beginResetModel();
    m_meetings = meetings;
    endResetModel();
    emit countChanged();
}

QString MacCalendarMeetingChoiceViewModel::timeRangeText(const Meeting& meeting)
{
    const QString start = DateFormat::shortTime(meeting.startTime().value_or(meeting.createdAt()));
    if (const auto end = meeting.endTime())
        return start + QStringLiteral(" - ") + DateFormat::shortTime(*end);
    return start;
}

QString MacCalendarMeetingChoiceViewModel::titleText(const Meeting& meeting)
{
    return meeting.title().isEmpty() ? QStringLiteral("Untitled Meeting") : meeting.title();
}

int MacCalendarMeetingChoiceViewModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : int(m_meetings.size());
}

QVariant MacCalendarMeetingChoiceViewModel::data(const QModelIndex& index, int role) const
{
    // An index past the end gives an empty value instead of reading outside the list.
    if (!index.isValid() || index.row() >= m_meetings.size())
        return {};
    const Meeting& meeting = *m_meetings.at(index.row());
    switch (role) {
    case meetingIDRole:
        return meeting.id().toString(QUuid::WithoutBraces).toUpper();
    case titleTextRole:
        return titleText(meeting);
    case timeRangeTextRole:
        return timeRangeText(meeting);
    default:
        return {};
    }
}

QHash<int, QByteArray> MacCalendarMeetingChoiceViewModel::roleNames() const
{
    return {{meetingIDRole, "meetingID"}, {titleTextRole, "titleText"}, {timeRangeTextRole, "timeRangeText"}};
}

void MacCalendarMeetingChoiceViewModel::choose(int row)
{
    // The row comes from the view, so one outside the list is ignored.
    if (row < 0 || row >= m_meetings.size())
        return;
    emit chooseRequested(m_meetings.at(row)->id());
}

}  // namespace tanvo
