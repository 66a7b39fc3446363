/*
 * Collects the names given to meeting speakers, either from a data context or on a worker, and
 * then keeps them current save by save. All the readers pass the fields of
 * `SpeakerNames::storedFields()` in that order, which is the order the decoding expects. The
 * worker that looks up single meetings opens its own connection by path, so it never touches the
 * context.
 */
#include "store/StoredSpeakerNames.h"

#include "platform/Log.h"
#include "platform/WorkerPool.h"
#include "store/BackgroundRead.h"
#include "store/DataContext.h"
#include "store/StoreError.h"
#include "store/StoreFileReader.h"

#include <QtConcurrent/QtConcurrentRun>

namespace tanvo {

SpeakerNames storedSpeakerNames(DataContext& context)
{
    try {
        return SpeakerNames::fromStoredValues(context.fetchValues(Meeting::schema(), SpeakerNames::storedFields()));
    } catch (const StoreError& error) {
        Log::write(QStringLiteral("⚠️"), QStringLiteral("SpeakerNames"), error.description());
        return {};
    }
}

QFuture<SpeakerNames> storedSpeakerNamesInBackground(DataContext& context)
{
    return BackgroundRead::items<QVariantList>(context, Meeting::schema(), SpeakerNames::storedFields(), {},
                                               [](const QVariantList& values) { return values; })
        .then(WorkerPool::shared(), [](QFuture<QList<QVariantList>> read) { return SpeakerNames::fromStoredValues(read.takeResult()); });
}

QFuture<SpeakerNames> storedSpeakerNamesInBackground(DataContext& context, const QList<QUuid>& meetingIds)
{
    QVariantList keys;
    keys.reserve(meetingIds.size());
    for (const QUuid& id : meetingIds)
        keys.append(id);
    // The path is taken here, on the calling thread, and moved into the task with the keys; the
    // context itself is not captured.
    return QtConcurrent::run(WorkerPool::shared(), [path = context.container().path(), keys = std::move(keys)] {
        const RecordType& type = Meeting::schema();
        const QList<int> indexes = StoreFileReader::fieldIndexes(type, SpeakerNames::storedFields());
        SpeakerNames names;
        try {
            StoreFileReader reader(path);
            reader.forEachStoredValuesWithKeys(type, SpeakerNames::storedFields(), QStringLiteral("id"), keys,
                                               [&](StoreFileReader::StoredValues&& values) {
                                                   names.addStoredValues(StoreFileReader::valuesOf(type, indexes, std::move(values)));
                                                   return true;
                                               });
        } catch (const std::exception&) {
            // Names gathered before the failure are dropped, so the result is either complete or
            // empty.
            return SpeakerNames();
        }
        return names;
    });
}

bool applySavedMeetings(SpeakerNames& names, const SavedRecords& records)
{
    bool changed = false;
    for (const auto* written : {&records.inserted, &records.changed}) {
        for (const std::shared_ptr<Record>& record : *written) {
            const auto* meeting = dynamic_cast<const Meeting*>(record.get());
            if (!meeting)
                continue;
            // A copy, because `add` may replace the labels it is compared with. A save that
            // touched other fields of the meeting leaves both sides equal and does not count as a
            // change.
            const TextMap before = names.labels(meeting->id());
            names.add(meeting->id(), meeting->speakerLabelsJSON());
            changed = changed || names.labels(meeting->id()) != before;
        }
    }
    for (const std::shared_ptr<Record>& record : records.deleted) {
        const auto* meeting = dynamic_cast<const Meeting*>(record.get());
        if (!meeting)
            continue;
        // Asked before `remove`, which forgets the labels. Deleting a meeting that had none
        // reports no change.
        changed = changed || !names.labels(meeting->id()).isEmpty();
        names.remove(meeting->id());
    }
    return changed;
}

}  // namespace tanvo
