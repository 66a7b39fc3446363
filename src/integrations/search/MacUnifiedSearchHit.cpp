/*
 * Maps a hit's kind to the prefix of its identity string and to its symbol name; both methods only
 * read the hit.
 */
#include "integrations/search/MacUnifiedSearchHit.h"

#include "platform/Ids.h"

namespace tanvo {

QString MacUnifiedSearchHit::id() const
{
    switch (kind) {
    case Kind::meeting: return QStringLiteral("meeting:") + uuidText(recordId);
    case Kind::project: return QStringLiteral("project:") + uuidText(recordId);
    case Kind::note: return QStringLiteral("note:") + uuidText(recordId);
    case Kind::pdf: return QStringLiteral("pdf:") + documentId;
    // Leaving the switch here lets the return below serve clients; a kind added to the enum
    // without its own case would get the client prefix too.
    case Kind::client: break;
    }
    return QStringLiteral("client:") + uuidText(recordId);
}

QString MacUnifiedSearchHit::iconName() const
{
    switch (kind) {
    case Kind::meeting: return QStringLiteral("person.3.fill");
    case Kind::project: return QStringLiteral("folder.badge.gearshape");
    case Kind::note: return QStringLiteral("note.text");
    case Kind::pdf: return QStringLiteral("doc.text.fill");
    case Kind::client: break;
    }
    return QStringLiteral("briefcase.fill");
}

}  // namespace tanvo
