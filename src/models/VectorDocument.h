#pragma once

// The vector store's records: `VectorDocument`, one stored passage with its sentence embedding;
// `VectorSearchResult`, the plain value that searches and listings hand out; and
// `VectorDBError`, the store's errors with their user-facing texts.
//
// Categories are free text compared by exact equality. Writers file their passages under
// "meeting:", "note:", "pdf:", "client:" or "project:" followed by the record's identifier;
// the store itself only treats categories beginning with "book:" and the chat categories
// "chat" and "chat:" specially.

#include "models/EmbeddingJSON.h"
#include "models/Record.h"
#include "platform/DomainError.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QUuid>

#include <optional>
#include <vector>

namespace tanvo {

class VectorDocument : public Record {
public:
    enum Field { Id, Text, EmbeddingJSON, Magnitude, Category, CreatedAt, MetadataJSON };

    // Every field at its initial value: a fresh id, empty text, "[]", 0, empty category, now,
    // empty metadata. The store materialises rows through this.
    VectorDocument();
    // A new passage: `createdAt` is now, `embeddingJSON` the compact JSON of `embedding`,
    // `magnitude` its Euclidean norm (0 for an empty vector), `metadataJSON` the compact JSON
    // object of `metadata` when given (an empty map gives "{}"), else empty. Not inserted.
    VectorDocument(const QUuid& id, const QString& text, const std::vector<double>& embedding,
                   const QString& category, const std::optional<QMap<QString, QString>>& metadata = std::nullopt);

    static const RecordType& schema();

    QUuid id() const { return uuidValue(Id); }
    void setId(const QUuid& id) { setValue(Id, id); }
    QString text() const { return textValue(Text); }
    void setText(const QString& text) { setValue(Text, text); }
    QString embeddingJSON() const { return textValue(EmbeddingJSON); }
    void setEmbeddingJSON(const QString& json) { setValue(EmbeddingJSON, json); }
    double magnitude() const { return doubleValue(Magnitude); }
    void setMagnitude(double magnitude) { setValue(Magnitude, magnitude); }
    QString category() const { return textValue(Category); }
    void setCategory(const QString& category) { setValue(Category, category); }
    QDateTime createdAt() const { return dateValue(CreatedAt); }
    void setCreatedAt(const QDateTime& time) { setValue(CreatedAt, time); }
    QString metadataJSON() const { return textValue(MetadataJSON); }
    void setMetadataJSON(const QString& json) { setValue(MetadataJSON, json); }

    // The embedding decoded from `embeddingJSON`; empty when the text is not a JSON array of
    // numbers. Never throws.
    std::vector<double> embeddingVector() const;
    // Replaces `embeddingJSON` with the compact JSON of `vector`. Does not touch `magnitude`.
    void setEmbeddingVector(const std::vector<double>& vector);
};

// Square root of the sum of squares; 0 for an empty vector.
double euclideanNorm(const std::vector<double>& vector);

struct VectorSearchResult {
    QUuid id;
    QString text;
    double score = 0.0;  // 0...1 for search hits, 1.0 for listings and lookups
    QString category;
    std::optional<QDateTime> createdAt;

    // `createdAt` relative to now in the user's language with full unit names ("2 days ago");
    // empty without a creation time.
    QString relativeDateText() const;
};

// How a relative time is worded: numeric ("in 1 day", "2 days ago") or with the named forms
// where the language has them ("tomorrow", "yesterday", "now").
enum class RelativeDateStyle { numeric, named };

// `time` relative to `now` as the platform's relative date-time formatter writes it with full
// units: the largest calendar unit that differs ("in 3 hours", "2 days ago", "in 0 seconds"), in
// `localeName` (the user's locale when empty).
QString relativeDateTimeText(const QDateTime& time, const QDateTime& now, const QString& localeName = QString(),
                             RelativeDateStyle style = RelativeDateStyle::numeric);

class VectorDBError : public DomainError {
public:
    enum Kind { DocumentNotFound = 1, DatabaseError = 2, FailedToCalculateEmbedding = 3, EmbeddingNotAvailable = 4 };

    static VectorDBError documentNotFound(const QString& looked);
    static VectorDBError databaseError(const QString& message);
    static VectorDBError failedToCalculateEmbedding();
    static VectorDBError embeddingNotAvailable();

    Kind kind() const { return Kind(code()); }
    // What was looked for (documentNotFound) or the message (databaseError).
    const QString& payload() const { return m_payload; }

private:
    VectorDBError(Kind kind, const QString& description, QString payload)
        : DomainError(QStringLiteral("VectorDBError"), kind, description), m_payload(std::move(payload)) {}
    QString m_payload;
};

}  // namespace tanvo
