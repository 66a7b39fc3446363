/*
 * Turns the stored contacts, the team's identifiers, the search text and the current assignee into
 * one flat list of keyed rows. reload() fetches and sorts the contacts and ends in derive(), which
 * rebuilds the rows from the members; the setters go straight to derive(), so typing does not read
 * the store. The assignee is matched to contacts by name without regard to case, not by
 * identifier. choose() and createFromSearch() set the assignee before they emit done(), so a
 * listener finds the new value.
 */
#include "views/projects/MacAssigneePickerViewModel.h"

#include "models/Contact.h"
#include "platform/Ids.h"
#include "platform/Log.h"
#include "platform/Text.h"
#include "store/ContactService.h"
#include "store/DataController.h"
#include "store/StoreError.h"

#include <QCollator>
#include <QSet>

#include <algorithm>

namespace tanvo {

namespace {

const QByteArrayList pickerRoles{"key", "kind", "label", "contactID", "name", "email", "isSelected"};

}  // namespace

MacAssigneePickerViewModel::MacAssigneePickerViewModel(QObject* parent)
    : MacAssigneePickerViewModel(DataController::shared().mainContext(), parent)
{
}

MacAssigneePickerViewModel::MacAssigneePickerViewModel(DataContext& context, QObject* parent)
    : QObject(parent), m_context(&context), m_rows(pickerRoles, "key")
{
    // The handler looks just at the type's name, so a change to one contact reads the whole list
    // again.
    connect(&context, &DataContext::recordsChanged, this, [this](const QString& typeName) {
        if (typeName == Contact::schema().name)
            reload();
    });
    reload();
}

void MacAssigneePickerViewModel::setAssignee(const QString& assignee)
{
    if (assignee == m_assignee)
        return;
    m_assignee = assignee;
    // The signal goes out before the rows are rebuilt: a directly connected listener still finds
    // the old isSelected values in them.
    emit assigneeChanged();
    derive();
}

void MacAssigneePickerViewModel::setTeamMemberIDs(const QStringList& ids)
{
    if (ids == m_teamMemberIDs)
        return;
    m_teamMemberIDs = ids;
    derive();
}

void MacAssigneePickerViewModel::setSearchText(const QString& text)
{
    if (text == m_searchText)
        return;
    m_searchText = text;
    derive();
}

void MacAssigneePickerViewModel::reload()
{
    // Cleared first, so a failed fetch or a context that is gone leaves no contacts rather than
    // old ones; derive() still runs and brings the rows in line.
    m_contacts.clear();
    if (m_context) {
        try {
            m_contacts = m_context->fetch<Contact>();
        } catch (const StoreError& error) {
            Log::write(QStringLiteral("⚠️"), QStringLiteral("MacAssigneePicker"), QString::fromUtf8(error.what()));
        }
    }
    // Numeric mode puts "Guest 2" before "Guest 10", and the stable sort keeps contacts of equal
    // names in fetched order. derive() relies on this order and does not sort again.
    QCollator collator;
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(m_contacts.begin(), m_contacts.end(), [&](const auto& a, const auto& b) { return collator.compare(a->name(), b->name()) < 0; });
    derive();
}

void MacAssigneePickerViewModel::derive()
{
    QSet<QUuid> team;
    for (const QString& id : m_teamMemberIDs) {
        if (const auto uuid = uuidFromText(id))
            team.insert(*uuid);
    }
    const QString needle = Text::lowercased(m_searchText);
    const auto matches = [&](const Contact& contact) {
        return needle.isEmpty() || Text::lowercased(contact.name()).contains(needle) || Text::lowercased(contact.email()).contains(needle);
    };
    const auto contactRow = [&](const Contact& contact) {
        return QVariantMap{{QStringLiteral("key"), uuidText(contact.id())}, {QStringLiteral("kind"), QStringLiteral("contact")},
                           {QStringLiteral("label"), QString()}, {QStringLiteral("contactID"), uuidText(contact.id())},
                           {QStringLiteral("name"), contact.name()}, {QStringLiteral("email"), contact.email()},
                           {QStringLiteral("isSelected"), contact.name().compare(m_assignee, Qt::CaseInsensitive) == 0}};
    };
    QList<QVariantMap> teamRows;
    QList<QVariantMap> otherRows;
    // A matching contact goes into one group only, so its identifier can serve as the row's key in
    // both.
    for (const auto& contact : m_contacts) {
        if (!matches(*contact))
            continue;
        (team.contains(contact->id()) ? teamRows : otherRows).append(contactRow(*contact));
    }
    const QString typed = Text::trimmed(m_searchText);
    // All contacts are checked, not just the matching rows. With "Anna" stored, typing "Ann"
    // offers to create it beside Anna's row, while "anna" offers nothing new.
    const bool showsCreate = !typed.isEmpty() && std::none_of(m_contacts.begin(), m_contacts.end(), [&](const auto& contact) {
        return contact->name().compare(typed, Qt::CaseInsensitive) == 0;
    });
    QList<QVariantMap> rows;
    const auto header = [](const QString& label) {
        return QVariantMap{{QStringLiteral("key"), QStringLiteral("header:") + label}, {QStringLiteral("kind"), QStringLiteral("header")},
                           {QStringLiteral("label"), label}};
    };
    if (showsCreate)
        rows.append({{QStringLiteral("key"), QStringLiteral("create")}, {QStringLiteral("kind"), QStringLiteral("create")},
                     {QStringLiteral("label"), QStringLiteral("Create \"") + typed + u'"'}});
    if (!teamRows.isEmpty()) {
        rows.append(header(QStringLiteral("PROJECT TEAM")));
        rows.append(teamRows);
    }
    if (!otherRows.isEmpty()) {
        // teamRows holds what the search left of the team: when no member matches, the heading is
        // "CONTACTS" even though the project has a team.
        rows.append(header(teamRows.isEmpty() ? QStringLiteral("CONTACTS") : QStringLiteral("ALL CONTACTS")));
        rows.append(otherRows);
    }
    if (teamRows.isEmpty() && otherRows.isEmpty() && !showsCreate)
        rows.append({{QStringLiteral("key"), QStringLiteral("empty")}, {QStringLiteral("kind"), QStringLiteral("empty")}});
    m_rows.setRows(rows);
    emit changed();
}

void MacAssigneePickerViewModel::choose(const QString& contactID)
{
    // Identifiers are compared as text, so contactID must be written as the rows carry it. An
    // unknown one does nothing, and done() is not emitted.
    for (const auto& contact : m_contacts) {
        if (uuidText(contact->id()) != contactID)
            continue;
        const bool selected = contact->name().compare(m_assignee, Qt::CaseInsensitive) == 0;
        setAssignee(selected ? QString() : contact->name());
        emit done();
        return;
    }
}

void MacAssigneePickerViewModel::createFromSearch()
{
    const QString typed = Text::trimmed(m_searchText);
    if (typed.isEmpty())
        return;
    ContactService& contacts = ContactService::shared();
    contacts.setModelContext(m_context);
    const auto contact = contacts.findOrCreateContact(typed, std::nullopt, QStringLiteral("manual"));
    // The assignee is plain text, so the typed name still stands when the service returns no
    // contact.
    setAssignee(contact ? contact->name() : typed);
    setSearchText(QString());
    emit done();
}

}  // namespace tanvo
