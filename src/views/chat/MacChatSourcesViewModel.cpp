/*
 * Feeds a QML list from plain variant maps: data() derives texts such as "#3" from the row's map
 * when asked, so no row text is stored beside the list. What is open is kept apart, as a set of
 * source ids shared by data() and toggleSource(). Opening a meeting changes nothing here; it only
 * posts a notification for others to act on.
 */
#include "views/chat/MacChatSourcesViewModel.h"

#include "integrations/ExportSupport.h"
#include "platform/AppNotificationCenter.h"

#include <QDateTime>
#include <QVariantMap>

namespace tanvo {

MacChatSourcesViewModel::MacChatSourcesViewModel(QObject* parent) : MacChatSourcesViewModel(AppNotificationCenter::shared(), parent) {}

MacChatSourcesViewModel::MacChatSourcesViewModel(AppNotificationCenter& notifications, QObject* parent)
    : QAbstractListModel(parent), m_notifications(notifications)
{
}

int MacChatSourcesViewModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: a valid parent is one of its rows, and rows have no children.
    return parent.isValid() ? 0 : count();
}

QHash<int, QByteArray> MacChatSourcesViewModel::roleNames() const
{
    return {{sourceIdRole, "sourceId"},     {chipLabelRole, "chipLabel"}, {meetingTitleRole, "meetingTitle"},
            {meetingIdRole, "meetingId"},   {isExpandedRole, "isExpanded"}, {tooltipRole, "tooltip"},
            {cardTitleRole, "cardTitle"},   {dateTextRole, "dateText"},   {excerptRole, "excerpt"}};
}

QVariant MacChatSourcesViewModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= count())
        return {};
    const QVariantMap source = m_sources.at(index.row()).toMap();
    const QString title = source.value(QStringLiteral("meetingTitle")).toString();
    const QString number = QString::number(source.value(QStringLiteral("index")).toInt());
    switch (role) {
    case sourceIdRole: return source.value(QStringLiteral("id"));
    case chipLabelRole: return QStringLiteral("#") + number;
    case meetingTitleRole: return title;
    case meetingIdRole: return source.value(QStringLiteral("meetingId"));
    case isExpandedRole: return m_expanded.contains(source.value(QStringLiteral("id")).toString());
    case tooltipRole: return title + QStringLiteral(" — click to preview the cited excerpt; double-click to open the meeting");
    case cardTitleRole: return QStringLiteral("[#") + number + QStringLiteral("] ") + title;
    case dateTextRole: return ExportSupport::mediumDate(source.value(QStringLiteral("date")).toDateTime());
    case excerptRole: return source.value(QStringLiteral("excerpt"));
    default: return {};
    }
}

void MacChatSourcesViewModel::setSources(const QVariantList& sources)
{
    // Setting an equal list again must not reset the model, which would make views rebuild their
    // rows.
    if (sources == m_sources)
        return;
    beginResetModel();
    // The opened ids are left alone, so a source in the new list under the same id is still open.
    m_sources = sources;
    endResetModel();
    emit sourcesChanged();
}

void MacChatSourcesViewModel::toggleSource(int row)
{
    // QML may pass any int, and QList::at() requires an index within the list.
    if (row < 0 || row >= count())
        return;
    const QString id = m_sources.at(row).toMap().value(QStringLiteral("id")).toString();
    // remove() tells whether the id was in the set: an open source closes here, a closed one is
    // inserted.
    if (!m_expanded.remove(id))
        m_expanded.insert(id);
    emit dataChanged(index(row), index(row), {isExpandedRole});
}

void MacChatSourcesViewModel::openSourceMeeting(int row)
{
    if (row < 0 || row >= count())
        return;
    m_notifications.post(QString::fromLatin1(AppNotificationCenter::macNavigateToMeeting),
                         {{QString::fromLatin1(AppNotificationCenter::meetingIDKey), m_sources.at(row).toMap().value(QStringLiteral("meetingId"))}});
}

}  // namespace tanvo
