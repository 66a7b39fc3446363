/*
 * Supplies the chat sheet for one project from records held in memory. reload() is the one place
 * that reads the store: it takes a record type's name, refreshes just that part and emits
 * contentChanged. context() wraps the project and the record lists in a ProjectChatContext, which
 * does the filtering, the summary line, the fingerprint and the prompt text. The system prompt is
 * kept between questions and handed out by prepareTurn().
 */
#include "views/chat/MacProjectScopedChatSheetViewModel.h"

#include "models/Client.h"
#include "models/Contact.h"
#include "models/Meeting.h"
#include "models/MosswickNote.h"
#include "models/Project.h"
#include "platform/ColorHex.h"
#include "platform/Ids.h"
#include "store/DataContext.h"
#include "views/chat/ChatPersonaChoice.h"
#include "views/chat/ChatStoreFetch.h"

#include <QFont>

namespace tanvo {

MacProjectScopedChatSheetViewModel::MacProjectScopedChatSheetViewModel(QObject* parent)
    : MacProjectScopedChatSheetViewModel(ChatServices::shared(), parent)
{
}

// A blank Project stands in until an identifier is set, so the getters and context() need no null
// check.
MacProjectScopedChatSheetViewModel::MacProjectScopedChatSheetViewModel(const ChatServices& services, QObject* parent)
    : ScopedChatSheetViewModel(services, parent), m_project(std::make_shared<Project>())
{
    connect(services.context, &DataContext::recordsChanged, this, &MacProjectScopedChatSheetViewModel::reload);
    // These lists are loaded whole and not per project, so a switch of project only has to fetch
    // the project itself. The project is not loaded here because there is no identifier yet.
    for (const RecordType* type : {&Meeting::schema(), &Contact::schema(), &Client::schema(), &MosswickNote::schema()})
        reload(type->name);
}

QString MacProjectScopedChatSheetViewModel::projectId() const
{
    return m_projectId.isNull() ? QString() : uuidText(m_projectId);
}

void MacProjectScopedChatSheetViewModel::setProjectId(const QString& id)
{
    const QUuid uuid = uuidFromText(id).value_or(QUuid());
    if (uuid == m_projectId)
        return;
    m_projectId = uuid;
    // Starts from a blank project, so an identifier without a record does not go on showing the
    // previous project.
    m_project = std::make_shared<Project>();
    reload(Project::schema().name);
}

// Also the slot for the store's change signal. A change to a type the sheet does not use returns
// without contentChanged, which spares the views a needless refresh.
void MacProjectScopedChatSheetViewModel::reload(const QString& typeName)
{
    DataContext& context = *services().context;
    if (typeName == Project::schema().name) {
        if (m_projectId.isNull())
            return;
        // Once the project is deleted the sheet keeps the values it read last.
        const auto found = fetchOrKeep<Project>(context, FetchDescriptor().whereEqual(QStringLiteral("id"), m_projectId).limitTo(1), {});
        if (!found.isEmpty())
            m_project = found.first();
    } else if (typeName == Meeting::schema().name) {
        m_records.meetings = fetchOrKeep(context, FetchDescriptor(), m_records.meetings);
    } else if (typeName == Contact::schema().name) {
        m_records.contacts = fetchOrKeep(context, FetchDescriptor(), m_records.contacts);
    } else if (typeName == Client::schema().name) {
        m_records.clients = fetchOrKeep(context, FetchDescriptor(), m_records.clients);
    } else if (typeName == MosswickNote::schema().name) {
        // The order matters here: ProjectChatContext::linkedNotes() filters without sorting, and
        // the prompt takes the first eight as the most recently updated. Meetings need no order,
        // as linkedMeetings() sorts them.
        m_records.notes = fetchOrKeep(context, FetchDescriptor().orderBy(QStringLiteral("updatedAt"), false), m_records.notes);
    } else {
        return;
    }
    emit contentChanged();
}

// Built anew on each call, so a caller that needs several answers should hold on to one, as
// suggestions() does.
ProjectChatContext MacProjectScopedChatSheetViewModel::context() const
{
    return ProjectChatContext(m_project, m_records);
}

QString MacProjectScopedChatSheetViewModel::subtitle() const
{
    return m_project->name().isEmpty() ? QStringLiteral("Untitled project") : m_project->name();
}

QString MacProjectScopedChatSheetViewModel::contextLine() const
{
    return context().contextSummaryLine();
}

QString MacProjectScopedChatSheetViewModel::contextTooltip() const
{
    return QStringLiteral("AI sees this project's metadata, team, milestones, risks, decisions, open tasks, and the meetings linked to it — "
                          "but nothing from other projects.");
}

QString MacProjectScopedChatSheetViewModel::placeholder() const
{
    const QString name = m_project->name();
    return QStringLiteral("Ask about ") + (name.isEmpty() ? QStringLiteral("this project") : QStringLiteral("“") + name + QStringLiteral("”"))
           + QStringLiteral("…");
}

QColor MacProjectScopedChatSheetViewModel::tint() const
{
    return colorFromHex(m_project->colorHex());
}

QString MacProjectScopedChatSheetViewModel::emptySymbol() const
{
    return m_project->iconName();
}

int MacProjectScopedChatSheetViewModel::emptySymbolWeight() const
{
    return QFont::DemiBold;
}

// Each suggestion depends on data the project has, and the general question appears only when none
// applies. A project whose risks are all closed gets no risk question, but a completed milestone
// still brings the milestone one.
QStringList MacProjectScopedChatSheetViewModel::suggestions() const
{
    const ProjectChatContext project = context();
    QStringList list;
    if (!project.openActionItems().isEmpty() || !project.openProjectTasks().isEmpty())
        list.append(QStringLiteral("Who owns what right now?"));
    if (!project.linkedMeetings().isEmpty()) {
        list.append(QStringLiteral("Summarize the last few meetings"));
        list.append(QStringLiteral("Draft a weekly status update for the team"));
    }
    const QList<ProjectRisk> risks = m_project->risks();
    if (std::any_of(risks.begin(), risks.end(), [](const ProjectRisk& risk) { return risk.statusRaw != u"closed"; }))
        list.append(QStringLiteral("What are our biggest risks and what should we do about them?"));
    if (!m_project->milestones().isEmpty())
        list.append(QStringLiteral("Are we on track for the next milestone?"));
    if (list.isEmpty())
        list.append(QStringLiteral("What can you tell me about this project?"));
    return list;
}

// Keeps the prompt as long as the fingerprint, which includes the answering persona, stays the
// same. The result is left in m_cachedSystemPrompt and not returned.
void MacProjectScopedChatSheetViewModel::currentSystemPrompt()
{
    const ProjectChatContext project = context();
    const QString fingerprint = project.contextFingerprint(personas().answeringPersonaID());
    if (fingerprint == m_cachedFingerprint && !m_cachedSystemPrompt.isEmpty())
        return;
    m_cachedFingerprint = fingerprint;
    m_cachedSystemPrompt = project.systemPrompt(personas().promptText(), now());
}

QCoro::Task<ChatConversation::Turn> MacProjectScopedChatSheetViewModel::prepareTurn(QString)
{
    currentSystemPrompt();
    std::optional<QString> prompt;
    // An empty prompt is passed on as no prompt at all, not as an empty text.
    if (!m_cachedSystemPrompt.isEmpty())
        prompt = m_cachedSystemPrompt;
    co_return ChatConversation::Turn{prompt, {}};
}

}  // namespace tanvo
