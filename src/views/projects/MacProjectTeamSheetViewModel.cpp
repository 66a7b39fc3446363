/*
 * Joins a list of contacts with one project's team and writes edits of that team into the project
 * record. Contacts reach the rows by two routes: reload() reads stored fields, and saves reported
 * by the context go through applySaved(), which takes them in or reads again. The team has its own
 * route: whatever changes it ends in showTeam(), which copies member ids and lead from the project
 * to the rows and emits changed(). The edits keep one order: change the project, save(), then
 * showTeam().
 */
#include "views/projects/MacProjectTeamSheetViewModel.h"

#include "models/Contact.h"
#include "models/Project.h"
#include "platform/Dates.h"
#include "platform/Ids.h"
#include "platform/Text.h"
#include "store/ContactService.h"
#include "store/DataController.h"
#include "views/projects/ProjectStore.h"
#include "views/shared/StoreListRead.h"

namespace tanvo {

namespace {

const QString component = QStringLiteral("MacProjectTeamSheet");

// Past this many contacts in one save (an address book imported) the list is read again: taking
// each in walks the list.
constexpr qsizetype maximumContactsTakenIn = 64;

}  // namespace

MacProjectTeamSheetViewModel::MacProjectTeamSheetViewModel(QObject* parent)
    : MacProjectTeamSheetViewModel(DataController::shared().mainContext(), parent)
{
}

MacProjectTeamSheetViewModel::MacProjectTeamSheetViewModel(DataContext& context, QObject* parent)
    : QObject(parent), m_context(&context), m_read(std::make_unique<StoreListRead<TeamContactItem>>(this))
{
    connect(&context, &DataContext::recordsSaved, this, [this](const QString& typeName, const SavedRecords& records) {
        // The signal names the record type; without this test takeIn() would static_cast records
        // of other types to Contact.
        if (typeName == Contact::schema().name)
            applySaved(records);
    });
    // The sheet's own edits and those made elsewhere: the project record is the context's one.
    connect(&context, &DataContext::recordsChanged, this, [this](const QString& typeName) {
        if (typeName == Project::schema().name)
            showTeam();
    });
    // Started after the connections, so that a save made while the read runs reaches applySaved().
    reload();
}

// Defined here, where StoreListRead is complete: the header only declares it, and unique_ptr needs
// the full type to delete it.
MacProjectTeamSheetViewModel::~MacProjectTeamSheetViewModel() = default;

QString MacProjectTeamSheetViewModel::projectID() const
{
    return m_project ? uuidText(m_project->id()) : QString();
}

void MacProjectTeamSheetViewModel::setProjectID(const QString& id)
{
    m_project = ProjectStore::project(m_context, id, component);
    showTeam();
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
    m_rows.setSearchText(Text::lowercased(text));
    emit changed();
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

// Counts the ids stored in the project, so a member whose contact is not among the rows still
// counts.
QString MacProjectTeamSheetViewModel::memberCountText() const
{
    return Text::countedNoun(m_project ? m_project->teamMemberIDs().size() : 0, QStringLiteral("member"));
}

void MacProjectTeamSheetViewModel::setLoading(bool loading)
{
    if (loading == m_isLoading)
        return;
    m_isLoading = loading;
    emit isLoadingChanged();
}

void MacProjectTeamSheetViewModel::reload()
{
    if (!m_context) {
        m_read->drop();
        m_rows.setItems({});
        return;
    }
    // Each thread that makes items keys their names with a collator of its own.
    const auto make = [](const QVariantList& values) -> ItemPointer {
        thread_local const QCollator collator = TeamContactItem::collator();
        return std::make_shared<const TeamContactItem>(TeamContactItem::fromValues(values, collator));
    };
    const bool first = m_rows.items().isEmpty();
    // Reading and sorting thousands of whole contacts here held the window for seconds.
    const bool reading = m_read->startInto(
        m_rows, *m_context, Contact::schema(), TeamContactItem::storedFields(), make,
        [this](const SavedRecords& since) {
            // Saves made during the read go in before loading ends, so whoever sees isLoading turn
            // false finds them on the rows.
            takeIn(since);
            setLoading(false);
        },
        component);
    setLoading(reading && first);
}

void MacProjectTeamSheetViewModel::applySaved(const SavedRecords& records)
{
    // A save held back comes round again as `since` in reload()'s callback.
    if (m_read->holdBack(records))
        return;
    // 40 inserted and 24 changed make 64 and are still taken in; one more reads the list again.
    if (records.inserted.size() + records.changed.size() + records.deleted.size() > maximumContactsTakenIn)
        reload();
    else
        takeIn(records);
}

void MacProjectTeamSheetViewModel::takeIn(const SavedRecords& records)
{
    QList<ItemPointer> changed;
    QList<QUuid> removed;
    for (const auto& record : records.deleted)
        removed.append(static_cast<const Contact&>(*record).id());
    for (const auto* list : {&records.inserted, &records.changed}) {
        for (const auto& record : *list)
            changed.append(std::make_shared<const TeamContactItem>(TeamContactItem::fromContact(static_cast<const Contact&>(*record), m_collator)));
    }
    m_rows.takeIn(changed, removed);
}

void MacProjectTeamSheetViewModel::showTeam()
{
    // The shared pointer keeps a deleted project's object alive, so the context has to be asked.
    // After the reset the getters answer as for no project.
    if (m_project && m_context && m_context->isDeleted(*m_project))
        m_project.reset();
    m_rows.setTeam(m_project ? m_project->teamMemberIDs() : QList<QUuid>(),
                   m_project ? m_project->leadContactId() : std::nullopt);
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
    // findOrCreateContact() can hand back a contact already in the team; adding the id again would
    // count it twice.
    if (!members.contains(contact->id())) {
        members.append(contact->id());
        m_project->setTeamMemberIDs(members);
        save();
    }
    // A contact whose save failed is still in the context: it shows all the same.
    if (!m_rows.item(contact->id())) {
        SavedRecords added;
        added.inserted.append(contact);
        takeIn(added);
    }
    // Cleared before showTeam(), whose changed() then covers newName and canAdd as well. The early
    // returns above leave the name in the field.
    m_newName.clear();
    showTeam();
}

void MacProjectTeamSheetViewModel::toggleMembership(const QString& contactID)
{
    const auto id = uuidFromText(contactID);
    if (!id || !m_project)
        return;
    QList<QUuid> members = m_project->teamMemberIDs();
    if (members.contains(*id)) {
        members.removeAll(*id);
        // A contact leaving the team gives up the lead as well. An unset lead never equals an id,
        // so it needs no check of its own.
        if (m_project->leadContactId() == *id)
            m_project->setLeadContactId(std::nullopt);
    } else {
        members.append(*id);
    }
    m_project->setTeamMemberIDs(members);
    save();
    showTeam();
}

void MacProjectTeamSheetViewModel::toggleLead(const QString& contactID)
{
    const auto id = uuidFromText(contactID);
    if (!id || !m_project)
        return;
    // Toggling the lead clears it, toggling someone else replaces it. The explicit optional gives
    // both branches a common type with nullopt.
    m_project->setLeadContactId(m_project->leadContactId() == *id ? std::nullopt : std::optional<QUuid>(*id));
    m_project->setUpdatedAt(Dates::now());
    save();
    showTeam();
}

void MacProjectTeamSheetViewModel::save()
{
    // Each save replaces the earlier message. Nothing is undone here when a save fails: the edit
    // stays in the project and showTeam() shows it.
    m_saveError = ProjectStore::save(m_context, component);
    emit changed();
}

}  // namespace tanvo
