/*
 * Pairs a record or document with its kind and gives each kind the text passed on with the
 * identifier.
 */
#include "views/search/MacGlobalSearchDestination.h"

#include "platform/Ids.h"

namespace tanvo {

QString MacGlobalSearchDestination::kindName() const
{
    switch (kind) {
    case Kind::meeting: return QStringLiteral("meeting");
    case Kind::project: return QStringLiteral("project");
    case Kind::note: return QStringLiteral("note");
    case Kind::contact: return QStringLiteral("contact");
    case Kind::client: return QStringLiteral("client");
    case Kind::actionItem: return QStringLiteral("actionItem");
    case Kind::decision: return QStringLiteral("decision");
    case Kind::commitment: return QStringLiteral("commitment");
    // With no default label, a kind added without its own case would come out as "pdf" here.
    case Kind::pdf: break;
    }
    return QStringLiteral("pdf");
}

MacGlobalSearchDestination MacGlobalSearchDestination::forRecord(Kind kind, const QUuid& id)
{
    // A null id gives an empty identifier, which callers can test for, instead of being passed to
    // uuidText.
    return {kind, id.isNull() ? QString() : uuidText(id)};
}

MacGlobalSearchDestination MacGlobalSearchDestination::forDocument(const QString& documentId)
{
    return {Kind::pdf, documentId};
}

}  // namespace tanvo
