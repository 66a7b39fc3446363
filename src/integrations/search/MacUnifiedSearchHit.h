#pragma once

// One hit of the unified search: a meeting, project, note, document or client, identified by
// the category its chunk was stored under ("meeting:<UUID>", "pdf:<document id>", ...).

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <optional>

namespace tanvo {

struct MacUnifiedSearchHit {
    enum class Kind { meeting, project, note, pdf, client };

    Kind kind = Kind::meeting;
    QUuid recordId;          // meeting, project, note and client hits
    QString documentId;      // pdf hits
    QString title;           // the meeting's or note's title, the project's or client's name, the document's title
    QString snippet;
    double score = 0;
    std::optional<QDateTime> when;  // meeting hits
    std::optional<qint64> page;     // pdf hits

    // "meeting:" + the identifier in upper case, ..., "pdf:" + documentId.
    QString id() const;
    // The symbol name of the kind ("person.3.fill", "folder.badge.gearshape", "note.text",
    // "doc.text.fill", "briefcase.fill").
    QString iconName() const;

    bool operator==(const MacUnifiedSearchHit& other) const = default;
};

}  // namespace tanvo
