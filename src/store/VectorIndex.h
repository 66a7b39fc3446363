#pragma once

// The vector store's in-memory copy of its documents: what hybrid search reads instead of
// fetching and decoding every record per query. It holds, in the store's natural fetch order
// (oldest row first), each document's identity, text, category, creation time, stored
// magnitude and embedding, and the same documents grouped by category.
//
// Embeddings whose every component is exactly a single-precision number (what `SentenceEmbedder`
// writes) are held in 32 bits without loss; any other vector is held in double precision.

#include "models/VectorDocument.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>
#include <QUuid>

#include <cstdint>
#include <memory>
#include <vector>

namespace tanvo {

struct IndexedDocument {
    QUuid id;
    QString text;
    QString category;
    QDateTime createdAt;
    double magnitude = 0.0;
    std::vector<float> singleEmbedding;
    std::vector<double> doubleEmbedding;
    bool isSingle = true;
    std::uint64_t sequence = 0;  // position in natural order; larger is newer

    std::size_t dimension() const { return isSingle ? singleEmbedding.size() : doubleEmbedding.size(); }
    // Holds `embedding` in 32 bits when that loses nothing, else in double precision.
    void setEmbedding(const std::vector<double>& embedding);
    // Dot product with `query` (which must have `dimension()` components).
    double dot(const std::vector<double>& query) const;
};

class VectorIndex {
public:
    struct Group {
        QString category;
        std::vector<const IndexedDocument*> documents;  // natural order
    };

    void clear();
    // Appends a stored record at the end of the natural order.
    void append(const VectorDocument& record);
    // Appends a prepared document (its sequence is assigned here).
    void append(std::unique_ptr<IndexedDocument> document);
    void append(const QUuid& id, const QString& text, const QString& category, const QDateTime& createdAt,
                double magnitude, const std::vector<double>& embedding);
    void update(const QUuid& id, const QString& text, const std::vector<double>& embedding, double magnitude);
    void remove(const QUuid& id);
    void remove(const QSet<QUuid>& ids);

    std::size_t size() const { return m_documents.size(); }
    bool contains(const QUuid& id) const { return m_byId.contains(id); }
    const std::vector<std::unique_ptr<IndexedDocument>>& documents() const { return m_documents; }
    // The documents of one category in natural order (empty for an unknown category).
    const std::vector<const IndexedDocument*>& documentsIn(const QString& category) const;
    // Every category group, the one holding the newest document first.
    std::vector<const Group*> groupsNewestFirst() const;

private:
    void rebuildGroup(const QString& category);

    std::vector<std::unique_ptr<IndexedDocument>> m_documents;
    QHash<QUuid, IndexedDocument*> m_byId;
    QHash<QString, Group> m_groups;
    std::uint64_t m_nextSequence = 0;
};

}  // namespace tanvo
