#include "views/projects/MacProjectTeamSheetViewModel.h"

#include "models/Contact.h"
#include "models/Project.h"
#include "platform/Dates.h"
#include "platform/Ids.h"
#include "platform/Log.h"
#include "platform/Text.h"
#include "store/ContactService.h"
#include "store/DataController.h"
#include "store/StoreError.h"
#include "views/projects/ProjectStore.h"

#include <QCollator>

#include <algorithm>

namespace tanvo {

namespace {

const QByteArrayList teamRoles{"key", "contactID", "name", "email", "initials", "isMember", "isLead"};
const QString component = QStringLiteral("MacProjectTeamSheet");

}  // namespace

MacProjectTeamSheetViewModel::MacProjectTeamSheetViewModel(QObject* parent)
    : MacProjectTeamSheetViewModel(DataController::shared().mainContext(), parent)
{
}

MacProjectTeamSheetViewModel::MacProjectTeamSheetViewModel(DataContext& context, QObject* parent)
    : QObject(parent), m_context(&context), m_rows(teamRoles, "key")
{
    connect(&context, &DataContext::recordsChanged, this, [this](const QString& typeName) {
        if (typeName == Contact::schema().name || typeName == Project::schema().name)
            reload();
    });
}

QString MacProjectTeamSheetViewModel::projectID() const
{
    return m_project ? uuidText(m_project->id()) : QString();
}

void MacProjectTeamSheetViewModel::setProjectID(const QString& id)
{
    m_project = ProjectStore::project(m_context, id, component);
    reload();
}

QString MacProjectTeamSheetViewModel::title() const
{
    return QStringLiteral("Team for ") + (m_project ? m_project->name() : QString());
}

QString MacProjectTeamSheetViewModel::accentHex() const
{
    return m_project ? m_project->colorHex() : QString();
}

void MacProjectTeamSheetViewModel::setSearchText(const QString& text)
{
    if (text == m_searchText)
        return;
    m_searchText = text;
    reload();
}

void MacProjectTeamSheetViewModel::setNewName(const QString& name)
{
    if (name == m_newName)
        return;
    m_newName = name;
    emit changed();
}

bool MacProjectTeamSheetViewModel::canAdd() const
{
    return !Text::isBlank(m_newName);
}

QString MacProjectTeamSheetViewModel::memberCountText() const
{
    return Text::countedNoun(m_project ? m_project->teamMemberIDs().size() : 0, QStringLiteral("member"));
}

void MacProjectTeamSheetViewModel::reload()
{
    m_contacts.clear();
    if (m_context) {
        try {
            m_contacts = m_context->fetch<Contact>();
        } catch (const StoreError& error) {
            Log::write(QStringLiteral("⚠️"), component, QString::fromUtf8(error.what()));
        }
    }
    QCollator collator;
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(m_contacts.begin(), m_contacts.end(), [&](const auto& a, const auto& b) { return collator.compare(a->name(), b->name()) < 0; });
    const QList<QUuid> members = m_project ? m_project->teamMemberIDs() : QList<QUuid>();
    const auto lead = m_project ? m_project->leadContactId() : std::nullopt;
    const QString needle = Text::lowercased(m_searchText);
    QList<QVariantMap> rows;
    for (const auto& contact : m_contacts) {
        if (!needle.isEmpty() && !Text::lowercased(contact->name()).contains(needle) && !Text::lowercased(contact->email()).contains(needle))
            continue;
        rows.append({
            {QStringLiteral("key"), uuidText(contact->id())},
            {QStringLiteral("contactID"), uuidText(contact->id())},
            {QStringLiteral("name"), contact->name()},
            {QStringLiteral("email"), contact->email()},
            {QStringLiteral("initials"), contact->initials()},
            {QStringLiteral("isMember"), members.contains(contact->id())},
            {QStringLiteral("isLead"), lead == contact->id()},
        });
    }
    m_rows.setRows(rows);
    emit changed();
}

void MacProjectTeamSheetViewModel::addNewPerson()
{
    const QString name = Text::trimmed(m_newName);
    if (name.isEmpty() || !m_project)
        return;
    ContactService& contacts = ContactService::shared();
    contacts.setModelContext(m_context);
    const auto contact = contacts.findOrCreateContact(name, std::nullopt, QStringLiteral("manual"));
    if (!contact)
        return;
    QList<QUuid> members = m_project->teamMemberIDs();
    if (!members.contains(contact->id())) {
        members.append(contact->id());
        m_project->setTeamMemberIDs(members);
        save();
    }
    m_newName.clear();
    reload();
}

void MacProjectTeamSheetViewModel::toggleMembership(const QString& contactID)
{
    const auto id = uuidFromText(contactID);
    if (!id || !m_project)
        return;
    QList<QUuid> members = m_project->teamMemberIDs();
    if (members.contains(*id)) {
        members.removeAll(*id);
        if (m_project->leadContactId() == *id)
            m_project->setLeadContactId(std::nullopt);
    } else {
        members.append(*id);
    }
    m_project->setTeamMemberIDs(members);
    save();
    reload();
}

void MacProjectTeamSheetViewModel::toggleLead(const QString& contactID)
{
    const auto id = uuidFromText(contactID);
    if (!id || !m_project)
        return;
    m_project->setLeadContactId(m_project->leadContactId() == *id ? std::nullopt : std::optional<QUuid>(*id));
    m_project->setUpdatedAt(Dates::now());
    save();
    reload();
}

void MacProjectTeamSheetViewModel::save()
{
    m_saveError = ProjectStore::save(m_context, component);
    emit changed();
}

}  // namespace tanvo
