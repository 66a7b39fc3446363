/*
 * Turns the calendar service's access state and calendars into list rows. refresh() rebuilds the
 * rows and picks the body to show; data() reads those rows but asks the service for the selected
 * mark each time, so no copy of the choice can go stale. choose() only hands the identifier to the
 * service, and the mark moves when selectedCalendarIDChanged comes back. The service is held by a
 * QPointer: once it is destroyed, refresh() yields no rows and choose() does nothing.
 */
#include "views/onboarding/OnboardingCalendarSources.h"

#include "integrations/CalendarService.h"
#include "integrations/CalendarStore.h"

#include <QFileInfo>

namespace tanvo {

namespace {

// The account line of a calendar: the source the user picked it from (the file itself, or the
// folder that holds it).
QString sourceTitle(const QString& calendarPath, const QStringList& sources)
{
    for (const QString& source : sources) {
        const QFileInfo info(source);
        const QString absolute = info.absoluteFilePath();
        // The added slash keeps a folder from claiming a sibling whose name starts the same:
        // source /cal/work covers /cal/work/a.ics but not /cal/workshop/a.ics.
        if (calendarPath == absolute || calendarPath.startsWith(absolute + u'/'))
            return info.fileName();
    }
    return QFileInfo(calendarPath).fileName();
}

}  // namespace

OnboardingCalendarSources::OnboardingCalendarSources(CalendarService& calendar, QObject* parent)
    : QAbstractListModel(parent), m_calendar(&calendar)
{
    connect(&calendar, &CalendarService::authorizationStatusChanged, this, &OnboardingCalendarSources::refresh);
    // A new choice alters no row's text, so only the mark is announced, for the whole list; an
    // empty list has no valid index to announce.
    connect(&calendar, &CalendarService::selectedCalendarIDChanged, this, [this] {
        if (!m_rows.isEmpty())
            emit dataChanged(index(0), index(int(m_rows.size()) - 1), {IsSelectedRole});
    });
    refresh();
}

void OnboardingCalendarSources::refresh()
{
    QList<Row> rows;
    Body body = Body::AccessMissing;
    if (m_calendar && m_calendar->isAuthorized()) {
        CalendarStore& store = m_calendar->eventStore();
        const QList<CalendarInfo> calendars = store.calendars();
        body = calendars.isEmpty() ? Body::NoCalendars : Body::CalendarList;
        if (!calendars.isEmpty()) {
            rows.append({QString(), QStringLiteral("All calendars"), QStringLiteral("Import meetings from every calendar file and folder")});
            for (const CalendarInfo& info : calendars)
                rows.append({info.identifier, info.title, sourceTitle(info.identifier, store.sources())});
        }
    }
    // Compared before m_rows is replaced. bodyChanged also notifies count, so a different number
    // of rows must raise it even when the body stays CalendarList.
    const bool changed = body != m_body || rows.size() != m_rows.size();
    beginResetModel();
    m_rows = rows;
    endResetModel();
    m_body = body;
    if (changed)
        emit bodyChanged();
}

bool OnboardingCalendarSources::isSelected(const Row& row) const
{
    if (!m_calendar)
        return false;
    const auto selected = m_calendar->selectedCalendarID();
    // The row with the empty identifier is marked exactly when the service holds no chosen ID.
    return row.identifier.isEmpty() ? !selected.has_value() : selected == row.identifier;
}

void OnboardingCalendarSources::choose(const QString& identifier)
{
    if (!m_calendar)
        return;
    m_calendar->setSelectedCalendarID(identifier.isEmpty() ? std::nullopt : std::optional<QString>(identifier));
}

int OnboardingCalendarSources::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant OnboardingCalendarSources::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_rows.size())
        return {};
    const Row& row = m_rows[index.row()];
    switch (role) {
    case IdentifierRole:
        return row.identifier;
    case TitleRole:
        return row.title;
    case SubtitleRole:
        return row.subtitle;
    case IsSelectedRole:
        return isSelected(row);
    default:
        return {};
    }
}

QHash<int, QByteArray> OnboardingCalendarSources::roleNames() const
{
    return {{IdentifierRole, "identifier"}, {TitleRole, "title"}, {SubtitleRole, "subtitle"}, {IsSelectedRole, "isSelected"}};
}

}  // namespace tanvo
