#include "views/projects/MacLinkMeetingSheetViewModel.h"

#include "models/Meeting.h"
#include "models/Project.h"
#include "platform/DateFormat.h"
#include "platform/Ids.h"
#include "platform/Log.h"
#include "platform/Text.h"
#include "store/ActionItemsInbox.h"
#include "store/DataController.h"
#include "store/ProjectService.h"
#include "store/StoreError.h"
#include "views/projects/ProjectStore.h"
#include "views/projects/ProjectDetailDerivation.h"

namespace tanvo {

namespace {

const QByteArrayList linkRoles{"key", "meetingID", "title", "dateText", "clientName", "isLinked"};
const QString component = QStringLiteral("MacLinkMeetingSheet");

}  // namespace

MacLinkMeetingSheetViewModel::MacLinkMeetingSheetViewModel(QObject* parent)
    : MacLinkMeetingSheetViewModel(DataController::shared().mainContext(), parent)
{
}

MacLinkMeetingSheetViewModel::MacLinkMeetingSheetViewModel(DataContext& context, QObject* parent)
    : QObject(parent), m_context(&context), m_rows(linkRoles, "key")
{
    connect(&context, &DataContext::recordsChanged, this, [this](const QString& typeName) {
        if (typeName == Meeting::schema().name)
            reload();
    });
}

QString MacLinkMeetingSheetViewModel::projectID() const
{
    return m_project ? uuidText(m_project->id()) : QString();
}

void MacLinkMeetingSheetViewModel::setProjectID(const QString& id)
{
    m_project = ProjectStore::project(m_context, id, component);
    reload();
}

QString MacLinkMeetingSheetViewModel::title() const
{
    return QStringLiteral("Link Meetings to ") + (m_project ? m_project->name() : QString());
}

QString MacLinkMeetingSheetViewModel::accentHex() const
{
    return m_project ? m_project->colorHex() : QString();
}

void MacLinkMeetingSheetViewModel::setSearchText(const QString& text)
{
    if (text == m_searchText)
        return;
    m_searchText = text;
    reload();
}

void MacLinkMeetingSheetViewModel::reload()
{
    m_meetings.clear();
    if (m_context && m_project) {
        try {
            m_meetings = m_context->fetch<Meeting>();
        } catch (const StoreError& error) {
            Log::write(QStringLiteral("⚠️"), component, QString::fromUtf8(error.what()));
        }
    }
    const QString needle = Text::lowercased(m_searchText);
    m_meetings.removeIf([&](const std::shared_ptr<Meeting>& meeting) {
        // Meetings of other projects are never offered, nor the hidden inbox of stand-alone tasks.
        if (meeting->projectId() && meeting->projectId() != m_project->id())
            return true;
        if (ActionItemsInbox::isActionItemsInboxMeeting(*meeting))
            return true;
        if (needle.isEmpty())
            return false;
        return !Text::lowercased(meeting->title()).contains(needle) && !Text::lowercased(meeting->summary()).contains(needle)
               && !Text::lowercased(meeting->participantsString()).contains(needle);
    });
    ProjectDetail::sortNewestFirst(m_meetings);
    QList<QVariantMap> rows;
    for (const auto& meeting : m_meetings) {
        rows.append({
            {QStringLiteral("key"), uuidText(meeting->id())},
            {QStringLiteral("meetingID"), uuidText(meeting->id())},
            {QStringLiteral("title"), meeting->title()},
            {QStringLiteral("dateText"), DateFormat::withSkeleton(meeting->date(), QStringLiteral("MMMdjmm"))},
            {QStringLiteral("clientName"), meeting->clientName()},
            {QStringLiteral("isLinked"), meeting->projectId() == m_project->id()},
        });
    }
    m_rows.setRows(rows);
    emit changed();
}

void MacLinkMeetingSheetViewModel::toggle(const QString& meetingID)
{
    const auto id = uuidFromText(meetingID);
    if (!id || !m_project)
        return;
    for (const auto& meeting : m_meetings) {
        if (meeting->id() != *id)
            continue;
        ProjectService& service = ProjectService::shared();
        service.setModelContext(m_context);
        const bool linked = meeting->projectId() == m_project->id();
        service.assignMeeting(linked ? nullptr : m_project, meeting, true);
        reload();
        return;
    }
}

}  // namespace tanvo
