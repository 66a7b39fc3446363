#pragma once

// The navigation target that the global search view and the semantic palette hand to the main
// window: a record kind and the identifier the main window opens it by.

#include <QString>
#include <QUuid>

namespace tanvo {

struct MacGlobalSearchDestination {
    enum class Kind { meeting, project, note, contact, client, actionItem, decision, commitment, pdf };

    Kind kind = Kind::meeting;
    // The record's UUID text (upper case); for an action item or decision the meeting's (empty
    // for a decision without a meeting); for a document its document identifier.
    QString identifier;

    // "meeting", "project", "note", "contact", "client", "actionItem", "decision",
    // "commitment", "pdf": the names the main window navigates by.
    QString kindName() const;

    static MacGlobalSearchDestination forRecord(Kind kind, const QUuid& id);
    static MacGlobalSearchDestination forDocument(const QString& documentId);
};

}  // namespace tanvo
