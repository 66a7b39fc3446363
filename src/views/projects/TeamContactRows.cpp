/*
 * Lists contacts as searchable rows and marks which of them belong to a team and which one leads
 * it. Items come from stored values or from a record, through one helper that prepares their
 * search texts and sort key. The team is held apart from the items, so `setTeam` can change it
 * without rebuilding them, and `data` combines the two when a view asks.
 */
#include "views/projects/TeamContactRows.h"

#include "models/Contact.h"
#include "models/PersonText.h"
#include "platform/Ids.h"
#include "platform/Text.h"

namespace tanvo {

namespace {

// Sort keys compare meaningfully only when made with the same collator settings, so the items of
// one list need collators set up alike.
TeamContactItem itemOf(const QUuid& id, const QString& name, const QString& email, const QCollator& collator)
{
    return {id, name, email, {Text::lowercased(name), Text::lowercased(email)}, collator.sortKey(name)};
}

}  // namespace

QCollator TeamContactItem::collator()
{
    QCollator collator;
    // Digits compare as numbers, so "Guest 2" comes before "Guest 10".
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

const QStringList& TeamContactItem::storedFields()
{
    static const QStringList fields{QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("email")};
    return fields;
}

TeamContactItem TeamContactItem::fromValues(const QVariantList& values, const QCollator& collator)
{
    // The places follow `storedFields`. A row that is too short gives a null identifier or empty
    // text, as `value` returns an empty QVariant past the end.
    return itemOf(values.value(0).toUuid(), values.value(1).toString(), values.value(2).toString(), collator);
}

TeamContactItem TeamContactItem::fromContact(const Contact& contact, const QCollator& collator)
{
    return itemOf(contact.id(), contact.name(), contact.email(), collator);
}

bool TeamContactItem::matches(const QString& lowercasedText) const
{
    // The text must arrive lowercased, as the stored copies are; empty text matches every contact.
    return std::any_of(searchTexts.begin(), searchTexts.end(), [&](const QString& text) { return text.contains(lowercasedText); });
}

TeamContactRows::TeamContactRows(QObject* parent) : SearchedRows<TeamContactItem>(parent)
{
    notifyCountChanges(&TeamContactRows::countChanged);
}

QHash<int, QByteArray> TeamContactRows::roleNames() const
{
    return {{ContactIDRole, "contactID"}, {NameRole, "name"}, {EmailRole, "email"}, {InitialsRole, "initials"},
            {IsMemberRole, "isMember"}, {IsLeadRole, "isLead"}};
}

QVariant TeamContactRows::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_entries.size())
        return {};
    const TeamContactItem& item = *m_entries[index.row()].item;
    switch (role) {
    case ContactIDRole: return uuidText(item.id);
    case NameRole: return item.name;
    case EmailRole: return item.email;
    // Worked out here, for the rows made.
    case InitialsRole: return PersonText::initials(item.name, item.email);
    case IsMemberRole: return m_members.contains(item.id);
    // Without a lead `m_lead` is empty and equals no identifier.
    case IsLeadRole: return m_lead == item.id;
    default: return {};
    }
}

void TeamContactRows::setTeam(const QList<QUuid>& members, const std::optional<QUuid>& lead)
{
    const QSet<QUuid> next(members.begin(), members.end());
    // The contacts whose part changed: those that joined or left, and the lead before and after.
    QSet<QUuid> concerned = next;
    concerned.unite(m_members);
    // From members A, B to B, C the union is A, B, C; taking away the shared B leaves A and C.
    concerned.subtract(QSet<QUuid>(next).intersect(m_members));
    // The lead can pass between contacts who both stay members, so the two are added here; either
    // may be empty.
    if (lead != m_lead) {
        for (const auto& id : {lead, m_lead}) {
            if (id)
                concerned.insert(*id);
        }
    }
    // Stored before the rows are announced, since a view answering the change calls `data`, which
    // reads both.
    m_members = next;
    m_lead = lead;
    for (const QUuid& id : concerned)
        rowChanged(rowOfKey(id), {IsMemberRole, IsLeadRole});
}

}  // namespace tanvo
