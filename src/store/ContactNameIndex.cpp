/*
 * Answers look-ups of contacts by name key from two in-memory maps, without fetching every
 * contact. A worker fills the maps from the store file while saves made in the meantime queue up;
 * once the read is in, the queue is replayed and later saves are applied directly. `find` lays the
 * context's unsaved records over the maps and may return a stored contact as values and a row
 * number alone. `load` then fetches the records for those rows, for callers that need the objects.
 */
#include "store/ContactNameIndex.h"

#include "models/Contact.h"
#include "platform/WorkerPool.h"
#include "store/DataContext.h"
#include "store/FetchedValues.h"
#include "store/MeetingPeopleFacts.h"
#include "store/ModelContainer.h"
#include "store/StoreError.h"
#include "store/StoreFileReader.h"

#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace tanvo {

ContactNameIndex::ContactNameIndex(DataContext& context, QObject* parent) : QObject(parent), m_context(&context)
{
    // Followed before the read begins: a save the read misses is applied after it.
    connect(&context, &DataContext::recordsSaved, this, [this](const QString& typeName, const SavedRecords& saved) {
        // The signal reports saves of other record types too, and `changeOf` casts every record to
        // `Contact`, so this test must come first.
        if (typeName != Contact::schema().name)
            return;
        if (m_isReady)
            apply(changeOf(saved));
        else
            m_meanwhile.append(changeOf(saved));
    });
    // The maps are built on the worker too: putting 100,000 contacts in them held the window
    // up to a tenth of a second at a start.
    using Read = std::optional<Maps>;
    // The watcher is a child of the index: if the index is destroyed during the read, the watcher
    // goes too and the handler never runs. The worker itself touches only its copy of the path.
    auto* watcher = new QFutureWatcher<Read>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        watcher->deleteLater();
        Read read = watcher->future().takeResult();
        const QList<Change> meanwhile = std::exchange(m_meanwhile, {});
        if (!read)
            return;
        // The file's contents go in first and the queued saves over them, in the order they were
        // made, so the newest values win. `m_isReady` is set last, when the maps are up to date.
        m_maps = std::move(*read);
        for (const Change& change : meanwhile)
            apply(change);
        m_isReady = true;
    });
    // The future is handed over after the handler is connected, so a read that finishes quickly is
    // not missed.
    watcher->setFuture(QtConcurrent::run(WorkerPool::shared(), [path = context.container().path()]() -> Read {
        try {
            StoreFileReader reader(path);
            Maps maps;
            reader.forEachRow(Contact::schema(), {QStringLiteral("name"), QStringLiteral("email"), QStringLiteral("lastMeetingAt")},
                              [&maps](const StoreFileReader::Row& row) {
                                  // The values come in the order of the field list above. The key
                                  // is made with the same function as in `entryOf`; otherwise a
                                  // saved edit would file the contact under another key than the
                                  // read did.
                                  maps.put(row.rowId(), Entry{MeetingPeopleFacts::nameKey(row.value(0).toString()),
                                                              row.value(1).toString(), optionalDateValue(row.value(2))});
                                  return true;
                              });
            return maps;
        } catch (const StoreError&) {
            return std::nullopt;
        }
    }));
}

ContactNameIndex::~ContactNameIndex() = default;

ContactNameIndex::Entry ContactNameIndex::entryOf(const Contact& contact)
{
    return {MeetingPeopleFacts::nameKey(contact.name()), contact.email(), contact.lastMeetingAt()};
}

ContactNameIndex::Change ContactNameIndex::changeOf(const SavedRecords& saved)
{
    // The values as the save left them, taken now: the records may change again before the
    // change is applied.
    Change change;
    // Inserted and edited records are treated alike, because `put` replaces whatever entry the row
    // had.
    for (const auto* records : {&saved.inserted, &saved.changed}) {
        for (const auto& record : *records) {
            // Row 0 stands for "not stored" here and in `find`, so it must not enter the maps.
            if (record->rowId() != 0)
                change.put.append({record->rowId(), entryOf(static_cast<const Contact&>(*record))});
        }
    }
    for (const auto& record : saved.deleted)
        change.dropped.append(record->rowId());
    return change;
}

void ContactNameIndex::apply(const Change& change)
{
    for (const auto& [row, entry] : change.put)
        m_maps.put(row, entry);
    // Drops come after puts, so a row present in both lists ends up gone.
    for (const qint64 row : change.dropped)
        m_maps.drop(row);
}

// Keeps the two maps consistent: a row has one entry in `rows` and appears once, under that
// entry's key, in `rowsByKey`.
void ContactNameIndex::Maps::put(qint64 row, Entry entry)
{
    if (const auto held = rows.find(row); held != rows.end()) {
        // With the name key unchanged, only the address or date can differ, and the row's place in
        // its key's list stays right.
        if (held->key == entry.key) {
            *held = std::move(entry);
            return;
        }
        // A renamed contact leaves its old key's list before it is added to the new one. `held` is
        // no longer valid after this call.
        drop(row);
    }
    QList<qint64>& keyed = rowsByKey[entry.key];
    // Keeps the rows ascending, which `find` relies on to take the first: putting 5 into [3, 9]
    // gives [3, 5, 9].
    keyed.insert(std::lower_bound(keyed.begin(), keyed.end(), row), row);
    rows.insert(row, std::move(entry));
}

void ContactNameIndex::Maps::drop(qint64 row)
{
    const auto held = rows.find(row);
    // Dropping an unknown row does nothing, as happens when a queued deletion was already visible
    // to the file read.
    if (held == rows.end())
        return;
    if (const auto keyed = rowsByKey.find(held->key); keyed != rowsByKey.end()) {
        keyed->removeOne(row);
        // Empty lists are removed, so keys that no contact uses any more do not pile up.
        if (keyed->isEmpty())
            rowsByKey.erase(keyed);
    }
    // Erased last, because the key used above is read from this entry.
    rows.erase(held);
}

QHash<QString, ContactNameIndex::Found> ContactNameIndex::find(const QSet<QString>& keys) const
{
    QHash<QString, Found> found;
    // An index that is not ready gives the same empty answer as names nobody has, so callers check
    // `isReady` first.
    if (!m_context || !m_isReady || keys.isEmpty())
        return found;
    const SavedRecords unsaved = m_context->unsavedRecords(Contact::schema());
    // A stored contact with unsaved edits, or deleted unsaved, counts as it is now.
    QSet<qint64> decidedUnsaved;
    for (const auto* records : {&unsaved.changed, &unsaved.deleted}) {
        for (const auto& record : *records)
            decidedUnsaved.insert(record->rowId());
    }
    // The first of each key among the edited stored contacts and among the new ones.
    QHash<QString, std::shared_ptr<Contact>> edited;
    for (const auto& record : unsaved.changed) {
        auto contact = std::static_pointer_cast<Contact>(record);
        const QString key = MeetingPeopleFacts::nameKey(contact->name());
        if (!keys.contains(key))
            continue;
        auto& first = edited[key];
        // The lowest row wins, whatever order the context lists its edited records in.
        if (!first || contact->rowId() < first->rowId())
            first = std::move(contact);
    }
    QHash<QString, std::shared_ptr<Contact>> inserted;
    for (const auto& record : unsaved.inserted) {
        auto contact = std::static_pointer_cast<Contact>(record);
        const QString key = MeetingPeopleFacts::nameKey(contact->name());
        if (keys.contains(key) && !inserted.contains(key))
            inserted.insert(key, std::move(contact));
    }
    const auto ofRecord = [](const std::shared_ptr<Contact>& contact) {
        return Found{contact, contact->rowId(), contact->email(), contact->lastMeetingAt()};
    };
    for (const QString& key : keys) {
        // Finds the lowest stored row whose saved values still count. Rows edited or deleted
        // unsaved are passed over, since their saved name may no longer hold.
        qint64 stored = 0;
        if (const auto rows = m_maps.rowsByKey.constFind(key); rows != m_maps.rowsByKey.constEnd()) {
            for (const qint64 row : *rows) {
                if (!decidedUnsaved.contains(row)) {
                    stored = row;
                    break;
                }
            }
        }
        const std::shared_ptr<Contact> edit = edited.value(key);
        // The lower row comes first in storage order. If row 7 is stored under the key, an unsaved
        // edit giving row 4 that name wins, while one on row 9 loses to row 7.
        if (edit && (stored == 0 || edit->rowId() < stored)) {
            found.insert(key, ofRecord(edit));
        } else if (stored != 0) {
            const Entry& entry = m_maps.rows[stored];
            // The record is left null on purpose: the saved address and date are enough for many
            // look-ups, and `load` can fetch the record later.
            found.insert(key, Found{nullptr, stored, entry.email, entry.lastMeetingAt});
        } else if (const std::shared_ptr<Contact> made = inserted.value(key)) {
            // New contacts have no place in storage yet, so one is used only when no stored
            // contact has the name.
            found.insert(key, ofRecord(made));
        }
    }
    return found;
}

void ContactNameIndex::load(QHash<QString, Found>& found) const
{
    if (!m_context)
        return;
    QList<qint64> rows;
    for (const Found& one : std::as_const(found)) {
        if (!one.contact)
            rows.append(one.row);
    }
    if (rows.isEmpty())
        return;
    // Collected by row, so the order in which the records come back does not matter. `found` is
    // not touched until the fetch has succeeded, so a throw leaves it as it was.
    QHash<qint64, std::shared_ptr<Contact>> read;
    for (const auto& record : m_context->fetchRows(Contact::schema(), rows))
        read.insert(record->rowId(), std::static_pointer_cast<Contact>(record));
    for (Found& one : found) {
        if (!one.contact)
            one.contact = read.value(one.row);
    }
}

}  // namespace tanvo
