/*
 * Offers the projects a meeting can be linked to, changes that link, and makes a new project from
 * a short form. The picker holds the meeting's record and a list of all projects; label, colour
 * and the linked mark are worked out from these two at each call, so reload() only has to refresh
 * the list and emit changed(). Suggestions are the exception: they are stored and replaced only by
 * refreshSuggestions(). The quick creator is a separate object that reports its project through
 * created() and the returned identifier; projectCreated() takes such an identifier and links it.
 */
#include "views/projects/MacMeetingProjectPickerViewModel.h"

#include "models/Client.h"
#include "models/Meeting.h"
#include "models/Project.h"
#include "platform/Ids.h"
#include "platform/Log.h"
#include "platform/Text.h"
#include "store/DataController.h"
#include "store/ProjectService.h"
#include "store/StoreError.h"
#include "views/projects/MacProjectFormSheetViewModel.h"
#include "views/projects/ProjectStore.h"

namespace tanvo {

namespace {

const QString component = QStringLiteral("MacMeetingProjectPicker");

}  // namespace

MacMeetingProjectPickerViewModel::MacMeetingProjectPickerViewModel(QObject* parent)
    : MacMeetingProjectPickerViewModel(DataController::shared().mainContext(), parent)
{
}

MacMeetingProjectPickerViewModel::MacMeetingProjectPickerViewModel(DataContext& context, QObject* parent)
    : QObject(parent), m_context(&context)
{
    // Meetings count too, because the link is stored on the meeting: a change made elsewhere must
    // reach the label and the linked marks.
    connect(&context, &DataContext::recordsChanged, this, [this](const QString& typeName) {
        if (typeName == Project::schema().name || typeName == Meeting::schema().name)
            reload();
    });
    reload();
}

QString MacMeetingProjectPickerViewModel::meetingID() const
{
    return m_meeting ? uuidText(m_meeting->id()) : QString();
}

void MacMeetingProjectPickerViewModel::setMeetingID(const QString& id)
{
    const auto uuid = uuidFromText(id);
    // Text that is not a UUID leaves the current meeting in place, whereas a valid identifier
    // without a record clears it below. If the fetch throws, the assignment is not reached and the
    // earlier meeting stays.
    if (!uuid || !m_context)
        return;
    try {
        const auto found = m_context->fetch<Meeting>(FetchDescriptor().whereEqual(QStringLiteral("id"), *uuid).limitTo(1));
        m_meeting = found.isEmpty() ? nullptr : found.front();
    } catch (const StoreError& error) {
        Log::write(QStringLiteral("⚠️"), component, QString::fromUtf8(error.what()));
    }
    reload();
}

void MacMeetingProjectPickerViewModel::reload()
{
    // Only the project list is read again; m_meeting and m_suggestions stay as they are. After a
    // failed fetch the list is empty, so linkedProject() finds nothing and the label falls back to
    // "Project".
    m_projects.clear();
    if (m_context) {
        try {
            m_projects = m_context->fetch<Project>(FetchDescriptor().orderBy(QStringLiteral("updatedAt"), false));
        } catch (const StoreError& error) {
            Log::write(QStringLiteral("⚠️"), component, QString::fromUtf8(error.what()));
        }
    }
    emit changed();
}

// Looks the meeting's project up in m_projects, archived ones included, so an archived project
// still gives the label although projects() leaves it out. A link to a project that is not in the
// list counts as no link.
std::shared_ptr<Project> MacMeetingProjectPickerViewModel::linkedProject() const
{
    const auto id = m_meeting ? m_meeting->projectId() : std::nullopt;
    if (!id)
        return nullptr;
    for (const auto& project : m_projects) {
        if (project->id() == *id)
            return project;
    }
    return nullptr;
}

QString MacMeetingProjectPickerViewModel::label() const
{
    const auto project = linkedProject();
    return project ? project->name() : QStringLiteral("Project");
}

QString MacMeetingProjectPickerViewModel::labelSymbol() const
{
    const auto project = linkedProject();
    return project ? project->iconName() : QStringLiteral("folder.badge.plus");
}

QString MacMeetingProjectPickerViewModel::labelColorHex() const
{
    const auto project = linkedProject();
    return project ? project->colorHex() : QString();
}

QVariantMap MacMeetingProjectPickerViewModel::entry(const Project& project) const
{
    const auto linked = linkedProject();
    return {{QStringLiteral("id"), uuidText(project.id())}, {QStringLiteral("name"), project.name()},
            {QStringLiteral("symbol"), project.iconName()}, {QStringLiteral("clientName"), project.clientName()},
            {QStringLiteral("isLinked"), linked && linked->id() == project.id()}};
}

QVariantList MacMeetingProjectPickerViewModel::projects() const
{
    QVariantList list;
    for (const auto& project : m_projects) {
        if (project->statusRaw() != rawValue(ProjectStatus::archived))
            list.append(entry(*project));
    }
    return list;
}

void MacMeetingProjectPickerViewModel::refreshSuggestions()
{
    // Cleared before the check, so a meeting that is already linked, or no meeting at all, ends
    // with no suggestions. Each entry is a snapshot: its name and isLinked stay as they were at
    // this call.
    m_suggestions.clear();
    if (m_meeting && !hasLinkedProject()) {
        ProjectService& service = ProjectService::shared();
        service.setModelContext(m_context);
        for (const auto& project : service.suggestedProjects(*m_meeting, 3))
            m_suggestions.append(entry(*project));
    }
    emit changed();
}

void MacMeetingProjectPickerViewModel::assign(const QString& projectID)
{
    // The project is looked up through the store and not in m_projects, so it need not be among
    // the listed ones. An existing link needs no unlink() first: the service is simply given the
    // new project.
    const auto project = ProjectStore::project(m_context, projectID, component);
    if (!project || !m_meeting)
        return;
    ProjectService& service = ProjectService::shared();
    service.setModelContext(m_context);
    service.assignMeeting(project, m_meeting, true);
    reload();
}

void MacMeetingProjectPickerViewModel::unlink()
{
    if (!m_meeting)
        return;
    ProjectService& service = ProjectService::shared();
    service.setModelContext(m_context);
    // A null project is how the service is told to remove the link.
    service.assignMeeting(nullptr, m_meeting, true);
    reload();
}

void MacMeetingProjectPickerViewModel::setShowQuickCreate(bool show)
{
    if (show == m_showQuickCreate)
        return;
    m_showQuickCreate = show;
    emit changed();
}

// Gives the meeting's client as text, so that the quick creator's clientID can be preset with it;
// empty without a meeting or a client.
QString MacMeetingProjectPickerViewModel::meetingClientID() const
{
    const auto client = m_meeting ? m_meeting->clientId() : std::nullopt;
    return client ? uuidText(*client) : QString();
}

void MacMeetingProjectPickerViewModel::projectCreated(const QString& projectID)
{
    reload();
    // If the project is not found or no meeting is set, assign() returns without linking, and the
    // quick creator is closed all the same.
    assign(projectID);
    setShowQuickCreate(false);
}

// --- Quick creator ------------------------------------------------------------------------------

MacQuickProjectCreatorViewModel::MacQuickProjectCreatorViewModel(QObject* parent)
    : MacQuickProjectCreatorViewModel(DataController::shared().mainContext(), parent)
{
}

MacQuickProjectCreatorViewModel::MacQuickProjectCreatorViewModel(DataContext& context, QObject* parent)
    : QObject(parent), m_context(&context)
{
    // The clients are read once, for the life of this object; there is no subscription, so a
    // client added later does not appear. A failed read leaves the list empty and a project can
    // still be created without a client.
    try {
        m_clients = context.fetch<Client>();
    } catch (const StoreError& error) {
        Log::write(QStringLiteral("⚠️"), QStringLiteral("MacQuickProjectCreatorSheet"), QString::fromUtf8(error.what()));
    }
}

void MacQuickProjectCreatorViewModel::setName(const QString& name)
{
    if (name == m_name)
        return;
    m_name = name;
    // One signal serves all the properties, so canCreate is evaluated again with each change of
    // the name.
    emit changed();
}

void MacQuickProjectCreatorViewModel::setClientID(const QString& id)
{
    if (id == m_clientID)
        return;
    // Stored without a check against m_clients. Text that matches no client shows as "None" in
    // clientLabel() and gives a project without a client in create().
    m_clientID = id;
    emit changed();
}

void MacQuickProjectCreatorViewModel::setColorHex(const QString& hex)
{
    if (hex == m_colorHex)
        return;
    m_colorHex = hex;
    emit changed();
}

QString MacQuickProjectCreatorViewModel::clientLabel() const
{
    for (const auto& client : m_clients) {
        if (uuidText(client->id()) == m_clientID)
            return client->displayName();
    }
    return QStringLiteral("None");
}

QVariantList MacQuickProjectCreatorViewModel::clientOptions() const
{
    QVariantList options;
    for (const auto& client : m_clients) {
        const QString id = uuidText(client->id());
        // The chosen client is marked by its symbol alone; the options carry no separate flag for
        // it.
        options.append(QVariantMap{{QStringLiteral("id"), id}, {QStringLiteral("title"), client->displayName()},
                                   {QStringLiteral("symbol"), id == m_clientID ? QStringLiteral("checkmark") : QStringLiteral("person.crop.circle")}});
    }
    return options;
}

QStringList MacQuickProjectCreatorViewModel::colorChoices()
{
    // The first eight of the project form's colours; mid() returns fewer when the list is shorter.
    return MacProjectFormSheetViewModel::projectColorChoices().mid(0, 8);
}

bool MacQuickProjectCreatorViewModel::canCreate() const
{
    return !Text::isBlank(m_name);
}

QString MacQuickProjectCreatorViewModel::create()
{
    // Checked here as well as through the canCreate property, so a call with a blank name creates
    // nothing and returns an empty text.
    if (!canCreate())
        return {};
    // Stays null when no client matches m_clientID, which includes the empty text of a form
    // without a client.
    std::shared_ptr<Client> client;
    for (const auto& candidate : m_clients) {
        if (uuidText(candidate->id()) == m_clientID)
            client = candidate;
    }
    ProjectService& service = ProjectService::shared();
    service.setModelContext(m_context);
    const auto project = service.createProject(m_name, client, m_colorHex);
    const QString id = project ? uuidText(project->id()) : QString();
    // The signal is emitted before the return, so a directly connected listener has already run
    // when the caller receives the identifier. Without a project there is no signal, only the
    // empty text.
    if (project)
        emit created(id);
    return id;
}

}  // namespace tanvo
