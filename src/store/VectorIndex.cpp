/*
 * Owns the documents in one vector kept in append order and finds them through raw pointers into
 * it, held once by id and once by category. Appending hands out rising sequence numbers and
 * extends all three; removing drops the documents and then rebuilds the category lists that held
 * them. A pointer handed out stays good only while its document is in the index, so a change has
 * to leave the three containers in step.
 */
#include "store/VectorIndex.h"

#include "store/SimdDot.h"

#include <algorithm>

namespace tanvo {
namespace {

bool isSinglePrecision(const std::vector<double>& vector)
{
    // A vector of 0.5 and 0.25 passes; one holding 0.1 does not, since rounding it to 32 bits
    // changes it. NaN equals nothing, itself included, so a vector with one stays in double
    // precision. An empty vector passes.
    return std::all_of(vector.begin(), vector.end(), [](double value) { return double(float(value)) == value; });
}

const std::vector<const IndexedDocument*>& emptyList()
{
    static const std::vector<const IndexedDocument*> empty;
    return empty;
}

}  // namespace

void IndexedDocument::setEmbedding(const std::vector<double>& embedding)
{
    isSingle = isSinglePrecision(embedding);
    // Both lists are emptied first because an update may switch precision; dot() and dimension()
    // read the one `isSingle` picks.
    singleEmbedding.clear();
    doubleEmbedding.clear();
    if (isSingle)
        singleEmbedding.assign(embedding.begin(), embedding.end());
    else
        doubleEmbedding = embedding;
}

double IndexedDocument::dot(const std::vector<double>& query) const
{
    return isSingle ? simd::dot(query.data(), singleEmbedding.data(), singleEmbedding.size())
                    : simd::dot(query.data(), doubleEmbedding.data(), doubleEmbedding.size());
}

void VectorIndex::clear()
{
    m_documents.clear();
    m_byId.clear();
    m_groups.clear();
}

void VectorIndex::append(const VectorDocument& record)
{
    append(record.id(), record.text(), record.category(), record.createdAt(), record.magnitude(),
           record.embeddingVector());
}

void VectorIndex::append(const QUuid& id, const QString& text, const QString& category, const QDateTime& createdAt,
                         double magnitude, const std::vector<double>& embedding)
{
    auto document = std::make_unique<IndexedDocument>();
    document->id = id;
    document->text = text;
    document->category = category;
    document->createdAt = createdAt;
    document->magnitude = magnitude;
    document->setEmbedding(embedding);
    append(std::move(document));
}

void VectorIndex::append(std::unique_ptr<IndexedDocument> document)
{
    document->sequence = m_nextSequence++;
    Group& group = m_groups[document->category];
    group.category = document->category;
    // The raw pointers are taken while `document` still owns the object. The move below empties
    // `document` but leaves the object at its address, as does later growth of the vector.
    group.documents.push_back(document.get());
    m_byId.insert(document->id, document.get());
    m_documents.push_back(std::move(document));
}

void VectorIndex::update(const QUuid& id, const QString& text, const std::vector<double>& embedding, double magnitude)
{
    IndexedDocument* document = m_byId.value(id);
    if (!document)
        return;
    // The category and the sequence stay as they were, so the groups need no rebuild.
    document->text = text;
    document->magnitude = magnitude;
    document->setEmbedding(embedding);
}

void VectorIndex::remove(const QUuid& id)
{
    remove(QSet<QUuid>{id});
}

void VectorIndex::remove(const QSet<QUuid>& ids)
{
    if (ids.isEmpty())
        return;
    QSet<QString> touched;
    const auto end = std::remove_if(m_documents.begin(), m_documents.end(), [&](const std::unique_ptr<IndexedDocument>& document) {
        if (!ids.contains(document->id))
            return false;
        // The category is noted here, while the document still exists, and the set makes each
        // group rebuild once.
        touched.insert(document->category);
        m_byId.remove(document->id);
        return true;
    });
    m_documents.erase(end, m_documents.end());
    // The touched groups still point at freed documents until they are rebuilt here.
    for (const QString& category : touched)
        rebuildGroup(category);
}

void VectorIndex::rebuildGroup(const QString& category)
{
    auto found = m_groups.find(category);
    if (found == m_groups.end())
        return;
    std::vector<const IndexedDocument*> kept;
    for (const auto& document : m_documents) {
        if (document->category == category)
            kept.push_back(document.get());
    }
    // An emptied group has to go: groupsNewestFirst() calls back() on each list, which needs at
    // least one document.
    if (kept.empty())
        m_groups.erase(found);
    else
        found->documents = std::move(kept);
}

const std::vector<const IndexedDocument*>& VectorIndex::documentsIn(const QString& category) const
{
    const auto found = m_groups.constFind(category);
    return found == m_groups.constEnd() ? emptyList() : found->documents;
}

std::vector<const VectorIndex::Group*> VectorIndex::groupsNewestFirst() const
{
    std::vector<const Group*> groups;
    groups.reserve(size_t(m_groups.size()));
    for (const Group& group : m_groups)
        groups.push_back(&group);
    std::sort(groups.begin(), groups.end(), [](const Group* a, const Group* b) {
        return a->documents.back()->sequence > b->documents.back()->sequence;
    });
    return groups;
}

}  // namespace tanvo

