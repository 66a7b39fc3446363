#include "views/search/GlobalSearchScan.h"

#include "models/Client.h"
#include "models/Commitment.h"
#include "models/Contact.h"
#include "models/Meeting.h"
#include "models/MosswickNote.h"
#include "models/Project.h"
#include "store/BackgroundRead.h"
#include "store/StoreFileReader.h"
#include "platform/WorkerPool.h"

#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>

namespace tanvo::GlobalSearchScan {

namespace {

// Thrown through a read to end it once the query is no longer wanted.
struct Cancelled {};

// What the search reads of a meeting: the fields it matches, orders and shows.
QStringList meetingFields()
{
    return {QStringLiteral("id"),           QStringLiteral("title"),           QStringLiteral("createdAt"),
            QStringLiteral("updatedAt"),    QStringLiteral("startTime"),       QStringLiteral("transcript"),
            QStringLiteral("summary"),      QStringLiteral("notes"),           QStringLiteral("actionItemsJSON"),
            QStringLiteral("decisionsJSON"), QStringLiteral("participantsString"), QStringLiteral("speakerLabelsJSON"),
            QStringLiteral("location"),     QStringLiteral("tagsString"),      QStringLiteral("clientName"),
            QStringLiteral("projectName")};
}

// Of the other types, every field but their bytes (rich text, images): they are small records.
QStringList fieldsOtherThanBytes(const RecordType& type)
{
    QStringList fields;
    for (const FieldSpec& field : type.fields)
        if (field.type != FieldType::Bytes)
            fields.append(field.name);
    return fields;
}

// A record in no context holding the values read of `indexes`, the rest at their defaults.
template <typename T>
std::shared_ptr<T> recordOf(const RecordType& type, const QList<int>& indexes, StoreFileReader::StoredValues&& stored)
{
    const QVariantList values = StoreFileReader::valuesOf(type, indexes, std::move(stored));
    auto record = std::static_pointer_cast<T>(type.create());
    for (qsizetype i = 0; i < indexes.size(); ++i)
        record->bindStoredValue(indexes[i], values[i]);
    return record;
}

// Shows `collector` every saved record of `T` through `add`, a large type read in parts at once
// (each part into a collector of its own, merged in the parts' order).
template <typename T, typename Add>
void collect(StoreFileReader& reader, const QStringList& fields, GlobalSearchCollector& collector, const QString& query, int limit,
             Add add, const std::atomic<bool>& cancelled)
{
    const RecordType& type = T::schema();
    const QList<int> indexes = StoreFileReader::fieldIndexes(type, fields);
    auto parts = reader.parts(type, fields, {}, {}, BackgroundRead::maximumParts, BackgroundRead::minimumPartRows);
    if (!parts) {
        qsizetype row = 0;
        reader.forEachStoredValues(type, fields, {}, {}, [&](StoreFileReader::StoredValues&& values) {
            if (cancelled)
                return false;
            (collector.*add)(recordOf<T>(type, indexes, std::move(values)), GlobalSearchPlace{0, row++});
            return true;
        });
        return;
    }
    // Each part knows the speakers' names of the meetings read before it (for commitments).
    const SpeakerNames speakerNames = collector.speakerNames();
    const auto readPart = [&parts, &type, &indexes, &query, limit, add, &cancelled, &speakerNames](int part) {
        GlobalSearchCollector partCollector(query, limit, speakerNames);
        qsizetype row = 0;
        parts->read(part, [&](StoreFileReader::StoredValues&& values) {
            if (cancelled)
                throw Cancelled{};
            (partCollector.*add)(recordOf<T>(type, indexes, std::move(values)), GlobalSearchPlace{part, row++});
        });
        return partCollector;
    };
    QList<QFuture<GlobalSearchCollector>> others;
    for (int part = 1; part < parts->count(); ++part)
        others.append(QtConcurrent::run(WorkerPool::shared(), readPart, part));
    std::exception_ptr failure;
    std::optional<GlobalSearchCollector> first;
    try {
        first.emplace(readPart(0));
    } catch (...) {
        failure = std::current_exception();
    }
    BackgroundRead::detail::waitForAll(others, failure);
    collector.merge(std::move(*first));
    for (QFuture<GlobalSearchCollector>& part : others)
        collector.merge(part.takeResult());
}

}  // namespace

QList<GlobalSearchSection> run(const QString& storePath, const QString& query, int perSectionLimit, const std::atomic<bool>& cancelled)
{
    GlobalSearchCollector collector(query, perSectionLimit);
    if (collector.isVoid())
        return {};
    StoreFileReader reader(storePath);
    try {
        collect<Meeting>(reader, meetingFields(), collector, query, perSectionLimit, &GlobalSearchCollector::addMeeting, cancelled);
        collect<Project>(reader, fieldsOtherThanBytes(Project::schema()), collector, query, perSectionLimit,
                         &GlobalSearchCollector::addProject, cancelled);
        collect<MosswickNote>(reader, fieldsOtherThanBytes(MosswickNote::schema()), collector, query, perSectionLimit,
                              &GlobalSearchCollector::addNote, cancelled);
        collect<Contact>(reader, fieldsOtherThanBytes(Contact::schema()), collector, query, perSectionLimit,
                         &GlobalSearchCollector::addContact, cancelled);
        collect<Client>(reader, fieldsOtherThanBytes(Client::schema()), collector, query, perSectionLimit,
                        &GlobalSearchCollector::addClient, cancelled);
        collect<Commitment>(reader, fieldsOtherThanBytes(Commitment::schema()), collector, query, perSectionLimit,
                            &GlobalSearchCollector::addCommitment, cancelled);
    } catch (const Cancelled&) {
        return {};
    }
    if (cancelled)
        return {};
    return collector.sections();
}

}  // namespace tanvo::GlobalSearchScan
