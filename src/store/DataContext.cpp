/*
 * Keeps one in-memory record per stored row, gathers the edits reported by those records and
 * writes them to SQLite, either in a blocking transaction or on the store's writer thread. Edits
 * land in three pending lists (inserted, changed, deleted), which the read methods lay over the
 * stored rows, so a query sees unsaved work. A single-shot timer started by edits triggers the
 * autosave, and a second timer repeats a save that failed. The pending lists are emptied after a
 * commit, not before, so a failed write loses nothing. One write runs at a time; a blocking save,
 * a rollback and an undo wait for the one under way. Undoable edits register with the context,
 * note old values and pending state as changes are reported, and put them back on request.
 */
#include "store/DataContext.h"

#include "platform/Dates.h"
#include "platform/Ids.h"
#include "platform/Json.h"
#include "platform/Log.h"
#include "platform/SqliteDatabase.h"
#include "platform/Text.h"
#include "store/ModelContainer.h"
#include "store/SqlValues.h"
#include "store/StoreError.h"

#include <QFutureWatcher>
#include <QTimer>

#include <algorithm>
#include <unordered_map>

namespace tanvo {
namespace {

// Counted from the first edit, not the last: `scheduleAutosave` leaves a running timer alone. With
// edits at 0 ms and 200 ms the timer fires at 250 ms, so steady typing cannot put the save off.
constexpr int autosaveDelayMs = 250;
// How long after an edit an autosave waits for a long list's text still being made.
constexpr qint64 autosaveWaitForTextMs = 5'000;

// A record whose values still to be stored were edited within the last
// `autosaveWaitForTextMs` (by the wall clock, either way).
bool awaitsRecentText(const Record& record)
{
    // Answers false when the record has no values waiting to be made. The absolute difference
    // covers a clock that was set back: an edit stamped 2,000 ms ago, or 2,000 ms ahead, counts as
    // recent, while one 6,000 ms away in either direction does not and no longer holds up the
    // autosave.
    const std::optional<QDateTime> editedAt = record.pendingValuesEditedAt();
    return editedAt && qAbs(editedAt->msecsTo(QDateTime::currentDateTimeUtc())) < autosaveWaitForTextMs;
}

// Orders two values of one field: absent first, then by value.
int compareValues(FieldType type, const QVariant& left, const QVariant& right)
{
    // An absent side decides the order without looking at the type: absent against present gives 0
    // - 1 = -1, present against absent gives 1, and two absent values are equal. The conversions
    // below can therefore rely on both values being there.
    const bool leftValid = left.isValid() && !left.isNull();
    const bool rightValid = right.isValid() && !right.isNull();
    if (!leftValid || !rightValid)
        return int(leftValid) - int(rightValid);
    switch (type) {
    case FieldType::Bool:
        return int(left.toBool()) - int(right.toBool());
    case FieldType::Integer: {
        // Compared instead of subtracted, because the difference of two 64-bit numbers may not fit
        // the int that is returned.
        const qint64 a = left.toLongLong(), b = right.toLongLong();
        return a < b ? -1 : (a > b ? 1 : 0);
    }
    case FieldType::Double: {
        const double a = left.toDouble(), b = right.toDouble();
        return a < b ? -1 : (a > b ? 1 : 0);
    }
    case FieldType::Date: {
        // Dates are compared as instants in milliseconds, so two values that name the same moment
        // in different time zones are equal.
        const qint64 a = left.toDateTime().toMSecsSinceEpoch(), b = right.toDateTime().toMSecsSinceEpoch();
        return a < b ? -1 : (a > b ? 1 : 0);
    }
    case FieldType::Uuid:
        return QString::compare(uuidText(left.toUuid()), uuidText(right.toUuid()));
    case FieldType::Bytes:
        return left.toByteArray() < right.toByteArray() ? -1 : (left.toByteArray() == right.toByteArray() ? 0 : 1);
    case FieldType::Text:
    case FieldType::TextList:
        break;
    }
    return QString::compare(left.toString(), right.toString());
}

// Judges one condition against a value in memory, for records whose stored row cannot decide
// alone. The operators that treat absence specially are settled first; the rest go through
// `compareValues`, so equality here means the same as a tie in sorting.
bool conditionHolds(const FieldSpec& field, const QVariant& value, const FieldCondition& condition)
{
    using Op = FieldCondition::Op;
    const bool present = value.isValid() && !value.isNull();
    switch (condition.op) {
    case Op::IsAbsent:
        return !present;
    case Op::IsPresent:
        return present;
    case Op::ContainsText:
        return present && Text::lowercased(value.toString()).contains(Text::lowercased(condition.value.toString()));
    case Op::In:
        for (const QVariant& candidate : condition.value.toList()) {
            if (present && compareValues(field.type, value, candidate) == 0)
                return true;
        }
        return false;
    default:
        break;
    }
    const bool wantedPresent = condition.value.isValid() && !condition.value.isNull();
    // With an operand missing, no ordering test can hold. Equal holds when both are missing and
    // NotEqual when exactly one is, which is what comparing the two presence flags gives, since
    // the case of both being present has been ruled out by the condition above.
    if (!present || !wantedPresent) {
        if (condition.op == Op::Equal)
            return present == wantedPresent;
        if (condition.op == Op::NotEqual)
            return present != wantedPresent;
        return false;
    }
    const int order = compareValues(field.type, value, condition.value);
    switch (condition.op) {
    case Op::Equal: return order == 0;
    case Op::NotEqual: return order != 0;
    case Op::Less: return order < 0;
    case Op::LessOrEqual: return order <= 0;
    case Op::Greater: return order > 0;
    case Op::GreaterOrEqual: return order >= 0;
    default: return false;
    }
}

// Steps through `statement` (its first column a row id), giving `visit` each row that counts
// while the type may have pending changes (`pending`): with the record whose current values
// count instead of the row's (edited in the context), else null (the row counts as stored).
// Rows deleted in the context are left out. Stops when `visit` returns false.
template <typename Deleted, typename Changed, typename Visit>
void forEachCountedRow(SqliteStatement& statement, bool pending, const QHash<qint64, std::weak_ptr<Record>>& identity,
                       const Deleted& deleted, const Changed& changed, Visit visit)
{
    // A record with pending changes is owned by the changed or deleted list, so its weak entry in
    // `identity` can still be locked. An entry that has expired had nothing unsaved, and its row
    // is taken as stored. Without pending changes the lookup is skipped for the whole pass.
    while (statement.step()) {
        std::shared_ptr<Record> edited;
        if (pending) {
            if (const auto record = identity.value(statement.columnInt(0)).lock()) {
                if (deleted.contains(record.get()))
                    continue;
                if (changed.contains(record.get()))
                    edited = record;
            }
        }
        if (!visit(edited.get()))
            return;
    }
}

}  // namespace

// The records a save on the writer thread writes, each with the context's count of edits when
// its statements were made.
struct DataContext::SaveInFlight {
    // `edit` is the record's `lastEdit` at the moment its statements were built. When the write
    // ends it is compared with the current number to tell whether the record was edited again in
    // the meantime. The shared pointer keeps the record alive until then.
    struct Written {
        std::shared_ptr<Record> record;
        quint64 edit = 0;
    };
    QList<Written> records;
    // A child of the context; `finishSaveInBackground` schedules its deletion, so this pointer is
    // not an owner.
    QFutureWatcher<StoreWriteResult>* watcher = nullptr;
    std::function<void(const QString&)> done;
};

DataContext::DataContext(ModelContainer& container, QObject* parent)
    : QObject(parent), m_container(container)
{
    // Both timers are children of the context and single-shot: each round has to be started again
    // by an edit, a failure or the handler itself, so an idle context with nothing to save causes
    // no wake-ups.
    m_autosaveTimer = new QTimer(this);
    m_autosaveTimer->setSingleShot(true);
    m_autosaveTimer->setInterval(autosaveDelayMs);
    connect(m_autosaveTimer, &QTimer::timeout, this, [this] {
        if (!hasChanges())
            return;
        // A save on the writer thread is not waited for here: its end schedules the next.
        if (m_inFlight)
            return;
        // A long list's text being made on a worker is saved by the work that makes it, without
        // holding the main thread: the autosave waits for it while the edit is recent, then
        // makes it itself, so that no change stays unsaved for long.
        if (std::any_of(m_changed.cbegin(), m_changed.cend(), [](const Pending& pending) { return awaitsRecentText(*pending.record); })) {
            // Looks again after another `autosaveDelayMs`. The loop ends when the text has been
            // made or when the last edit is older than `autosaveWaitForTextMs`; from then on the
            // save below makes the text itself.
            m_autosaveTimer->start();
            return;
        }
        // Written on the store's writer thread, which waits there for the disk: a full-sync
        // commit of a typed note took hundreds of milliseconds while other programs wrote. A
        // save that inserts or deletes records still runs here.
        saveInBackground([this](const QString& failure) {
            // An empty string means success. On failure the changes are still pending and
            // `setSaveError` has already started the retry timer, so this callback just logs and
            // reports.
            if (failure.isEmpty())
                return;
            Log::write(u"❌", u"DataContext", QStringLiteral("Autosave failed: %1").arg(failure));
            emit autosaveFailed(failure);
        });
    });
    // While saving fails (a full disk), the unsaved changes are tried again and again, so they
    // reach the store once there is room, whether or not anything changes meanwhile.
    m_retryTimer = new QTimer(this);
    m_retryTimer->setSingleShot(true);
    m_retryTimer->setInterval(saveRetryIntervalMs);
    connect(m_retryTimer, &QTimer::timeout, this, [this] {
        if (!m_autosaveEnabled || !hasChanges())
            return;
        // A write still running may be carrying these same changes, so the retry comes back after
        // another interval instead of blocking this thread in `save`.
        if (m_inFlight)
            return m_retryTimer->start();
        try {
            // When this throws, `save` has already passed the reason to `setSaveError`, which
            // started this timer again. That is why the handler below has nothing to do.
            save();
            Log::write(u"💾", u"DataContext", QStringLiteral("Saved the changes kept since the last failed save"));
        } catch (const StoreError&) {
            // Tried again later; the failure is known already.
        }
    });
}

void DataContext::setSaveError(const QString& error)
{
    // The timer is handled before the comparison with the old text. A second failure with the same
    // reason emits no signal, but it still has to start the single-shot timer again, or retrying
    // would stop after one attempt.
    if (!error.isEmpty() && m_autosaveEnabled)
        m_retryTimer->start();
    else if (error.isEmpty())
        m_retryTimer->stop();
    if (error == m_saveError)
        return;
    m_saveError = error;
    emit saveErrorChanged();
}

DataContext::~DataContext()
{
    // Saves asked for while the last write ran are written before the records go.
    if (!m_waitingSaves.isEmpty())
        finishBackgroundSaves();
    // A write still running on the writer thread ends before the records it reads go.
    if (m_inFlight) {
        // The finished signal is cut off first, so that it cannot reach a context that is being
        // destroyed. The wait is needed because the write works for this context's store; its
        // result is not looked at and its `done` callback is not called.
        m_inFlight->watcher->disconnect(this);
        m_inFlight->watcher->waitForFinished();
    }
    for (auto& byType : m_identity) {
        for (auto& weak : byType) {
            if (const auto record = weak.lock()) {
                // Held by this loop and the context alone, the record goes with the context:
                // reading its unread values would be work for nobody.
                const long holders = m_retained.contains(record.get()) ? 2 : 1;
                // `lock` above adds one reference and `m_retained` a second. A retained record
                // with a count of 3 therefore has a holder elsewhere, and its unread values are
                // loaded while the database can still be asked; with a count of 2 they are
                // dropped. Detaching tells the record that its context is gone.
                record->detach(record.use_count() > holders ? Record::UnreadValues::load : Record::UnreadValues::drop);
            }
        }
    }
    // New records have no row id yet and so no entry in `m_identity`; the loop above does not
    // reach them.
    for (const auto& record : m_inserted)
        record->detach();
}

// Turning it off stops a save that is due but leaves pending changes in place for an explicit
// `save`. The retry timer may still fire, but its handler checks this flag first.
void DataContext::setAutosaveEnabled(bool enabled)
{
    m_autosaveEnabled = enabled;
    if (!enabled)
        m_autosaveTimer->stop();
}

void DataContext::scheduleAutosave()
{
    if (m_autosaveEnabled && !m_autosaveTimer->isActive())
        m_autosaveTimer->start();
}

bool DataContext::hasChanges() const
{
    return !m_inserted.empty() || !m_changed.isEmpty() || !m_deleted.isEmpty();
}

bool DataContext::hasChanges(const Record& record) const
{
    // The cast is there because the tables are keyed by non-const pointers; the record is not
    // modified. New records are kept in a sequence, so finding one costs a scan, which is left for
    // last.
    Record* const key = const_cast<Record*>(&record);
    return m_changed.contains(key) || m_deleted.contains(key)
           || std::any_of(m_inserted.cbegin(), m_inserted.cend(), [key](const auto& inserted) { return inserted.get() == key; });
}

bool DataContext::isDeleted(const Record& record) const
{
    return m_deleted.contains(const_cast<Record*>(&record));
}

bool DataContext::hasPendingChanges(const RecordType& type) const
{
    // Types are told apart by address, not by name, so the caller has to pass the same
    // `RecordType` object that the records refer to. The answer decides whether a query may trust
    // the stored rows alone.
    for (const auto& record : m_inserted) {
        if (&record->recordType() == &type)
            return true;
    }
    for (const auto& pending : m_changed) {
        if (&pending.record->recordType() == &type)
            return true;
    }
    for (const auto& record : m_deleted) {
        if (&record->recordType() == &type)
            return true;
    }
    return false;
}

// Takes a record, and whatever is linked to it, into the context as unsaved. A null record is
// ignored, and so is one that already belongs here, unless its deletion is pending, which is then
// called off.
void DataContext::insert(const std::shared_ptr<Record>& record)
{
    if (!record)
        return;
    if (record->context() == this) {
        // Inserting a record that was deleted but not yet saved brings it back.
        if (m_deleted.remove(record.get())) {
            for (UndoableEdit* edit : std::as_const(m_openEdits))
                edit->note(UndoableEdit::Change::undeleted, record);
        }
        return;
    }
    // Row id 0 marks a record without a stored row. The record is attached and listed before its
    // relations are visited, which ends the recursion on circular links: when a related record
    // leads back here, this one already belongs to the context.
    record->attach(this, 0);
    m_inserted.push_back(record);
    for (UndoableEdit* edit : std::as_const(m_openEdits))
        edit->note(UndoableEdit::Change::inserted, record);
    // Related records come along, as the store keeps both sides of a relationship together.
    for (int i = 0; i < record->recordType().relationships.size(); ++i) {
        if (record->recordType().relationships[i].isToMany) {
            for (const auto& related : record->relatedRecords(i)) {
                if (related->context() != this)
                    insert(related);
            }
        } else if (const auto related = record->relatedRecord(i); related && related->context() != this) {
            insert(related);
        }
    }
    scheduleAutosave();
}

void DataContext::remove(const std::shared_ptr<Record>& record)
{
    // The set is shared by the whole cascade, so a record reachable by two paths, or through a
    // cycle, is handled once.
    QSet<Record*> visited;
    removeInternal(record, visited);
    scheduleAutosave();
}

void DataContext::removeInternal(const std::shared_ptr<Record>& record, QSet<Record*>& visited)
{
    // Records of another context, and records already detached, are left alone. This also makes a
    // repeated removal of a new record harmless, since the first one detached it.
    if (!record || visited.contains(record.get()) || record->context() != this)
        return;
    visited.insert(record.get());
    const RecordType& type = record->recordType();
    for (int i = 0; i < type.relationships.size(); ++i) {
        const RelationshipSpec& relationship = type.relationships[i];
        if (relationship.isToMany) {
            // A copy of the list, because both branches below alter the relationship while the
            // loop runs.
            const auto related = record->relatedRecords(i);
            for (const auto& other : related) {
                if (relationship.deleteRule == DeleteRule::Cascade)
                    removeInternal(other, visited);
                else
                    record->removeRelated(i, other);  // nullifies the other side
            }
        }
    }
    // A record that was never saved has no row to delete. It leaves the list and the context at
    // once, and a later save knows nothing of it. Open edits note this as `uninserted`, so that
    // undoing puts it back among the new records.
    const auto inserted = std::find(m_inserted.begin(), m_inserted.end(), record);
    if (inserted != m_inserted.end()) {
        m_inserted.erase(inserted);
        record->detach();
        for (UndoableEdit* edit : std::as_const(m_openEdits))
            edit->note(UndoableEdit::Change::uninserted, record);
        return;
    }
    // An edit that deletes notes the unsaved changes the deletion drops, to put them back.
    for (UndoableEdit* edit : std::as_const(m_openEdits))
        edit->note(UndoableEdit::Change::deleted, record);
    // The shared pointer keeps the record alive until the deletion is saved or called off. Its
    // field changes are dropped since no UPDATE is needed for a row about to go; the edits were
    // told just above, while `m_changed` still had the entry for them to copy.
    m_deleted.insert(record.get(), record);
    m_changed.remove(record.get());
}

// Called before the value is replaced, since `noteField` reads the old value from the record.
// Values bound while records are being built from rows are no edits and are not noted.
void DataContext::recordWillChange(Record& record, int field)
{
    // A deleted record is put back whole, not field by field (and so is a record the edit
    // inserts: its fields' notes then find it gone).
    if (m_openEdits.isEmpty() || m_materialising || m_deleted.contains(&record))
        return;
    for (UndoableEdit* edit : std::as_const(m_openEdits))
        edit->noteField(record, field);
}

void DataContext::recordDidChange(Record& record, int field)
{
    // A new record is written whole by its INSERT and a deleted one is not updated, so neither
    // needs a list of changed fields. They just make sure that a save is scheduled.
    if (m_materialising || record.rowId() == 0 || m_deleted.contains(&record))
        return scheduleAutosave();
    // Creates the entry at the first change; later changes add to the same sets, so ten edits of
    // one field lead to one assignment in the UPDATE. `shared_from_this` requires that the record
    // is owned by a shared pointer.
    Pending& pending = m_changed[&record];
    if (!pending.record)
        pending.record = record.shared_from_this();
    pending.fields.insert(field);
    // The counter runs across the whole context, so no two edits share a number. A background
    // write compares it to notice a record that was changed again after its statements were built.
    pending.lastEdit = ++m_edits;
    scheduleAutosave();
}

// Tracks links the way `recordDidChange` tracks fields. The column that stores a link is on the
// to-one side, so a change to a to-many list adds no pending entry here, while a change to a
// to-one link does.
void DataContext::relationshipDidChange(Record& record, int relationship)
{
    if (m_materialising)
        return;
    if (record.context() != this) {
        return;
    }
    if (record.recordType().relationships[relationship].isToMany) {
        // The other side's to-one change carries what is stored; new members join the context.
        for (const auto& related : record.relatedRecords(relationship)) {
            if (related->context() != this)
                insert(related);
        }
        return scheduleAutosave();
    }
    if (const auto related = record.relatedRecord(relationship); related && related->context() != this)
        insert(related);
    // Checked after the related record was inserted: even when this record needs no entry of its
    // own, the other side must have joined the context to be saved. The link of a new record is
    // written by `save` once its row exists.
    if (record.rowId() == 0 || m_deleted.contains(&record))
        return scheduleAutosave();
    Pending& pending = m_changed[&record];
    if (!pending.record)
        pending.record = record.shared_from_this();
    pending.relationships.insert(relationship);
    pending.lastEdit = ++m_edits;
    scheduleAutosave();
}

// Fetches a single value that was left out when the row was read. Deferred fields are in their own
// column of the record's table; the others are bytes in the shared `_external` table, found by
// type name, row id and field name. A failed read is logged and answered like a missing value, so
// callers get no exception.
QVariant DataContext::loadExternalValue(const Record& record, int field)
{
    if (record.rowId() == 0)
        return {};
    const FieldSpec& spec = record.recordType().fields[field];
    if (isDeferred(spec)) {
        try {
            auto statement = m_container.database().prepare(QStringLiteral("SELECT %1 FROM %2 WHERE \"_rowid\" = ?")
                                                                .arg(ModelContainer::columnName(spec.name),
                                                                     ModelContainer::tableName(record.recordType())));
            statement.bindInt(1, record.rowId());
            if (statement.step())
                return fromSql(spec, statement, 0);
        } catch (const SqliteError& error) {
            Log::write(u"❌", u"DataContext", QStringLiteral("Failed to read a stored text: %1").arg(QString::fromUtf8(error.what())));
        }
        // Reached when the row is gone or the read failed. A deferred field then gets the initial
        // value from its specification, whereas a missing external value is answered by an invalid
        // variant.
        return spec.initialValue();
    }
    try {
        auto statement = m_container.database().prepare(
            QStringLiteral("SELECT data FROM \"_external\" WHERE type = ? AND row = ? AND field = ?"));
        statement.bindText(1, record.recordType().name);
        statement.bindInt(2, record.rowId());
        statement.bindText(3, record.recordType().fields[field].name);
        if (statement.step())
            return statement.columnBlob(0);
    } catch (const SqliteError& error) {
        Log::write(u"❌", u"DataContext", QStringLiteral("Failed to read stored bytes: %1").arg(QString::fromUtf8(error.what())));
    }
    return {};
}

// Fixes the column order that `bindRow` reads by position: the row id, then the fields as
// declared, then one column for each to-one relationship. A type with three fields and two to-one
// links has the row id at 0, fields at 1 to 3 and link columns at 4 and 5.
QString DataContext::selectColumns(const RecordType& type) const
{
    QStringList columns{QStringLiteral("\"_rowid\"")};
    // A deferred field keeps its place in the row without being read.
    for (const FieldSpec& field : type.fields)
        columns.append(isDeferred(field) ? QStringLiteral("NULL") : ModelContainer::columnName(field.name));
    for (const RelationshipSpec& relationship : type.relationships) {
        if (!relationship.isToMany)
            columns.append(ModelContainer::relationshipColumnName(relationship.name));
    }
    return columns.join(u", ");
}

// Fills the record from a row selected with `selectColumns`. `column` has to advance for every
// field, including deferred ones, whose place holds a NULL. The keys are handed back in the order
// of the to-one relationships, with an invalid variant for an empty link, as
// `resolveRelationships` takes them one after another.
void DataContext::bindRow(Record& record, SqliteStatement& row, int firstColumn, QVariantList& foreignKeys)
{
    const RecordType& type = record.recordType();
    int column = firstColumn;
    for (int i = 0; i < type.fields.size(); ++i, ++column) {
        const FieldSpec& field = type.fields[i];
        // The column of an external field holds a marker, not the bytes: NULL means there is no
        // value, anything else means that it can be fetched later by `loadExternalValue`.
        if (isExternal(field)) {
            if (row.isNull(column))
                record.bindStoredValue(i, QVariant());
            else
                record.markExternalPresent(i);
        } else if (isDeferred(field)) {
            record.markExternalUnloaded(i);
        } else {
            record.bindStoredValue(i, fromSql(field, row, column));
        }
    }
    for (const RelationshipSpec& relationship : type.relationships) {
        if (relationship.isToMany)
            continue;
        foreignKeys.append(row.isNull(column) ? QVariant() : QVariant(row.columnInt(column)));
        ++column;
    }
}

// Turns the current row into a record, or hands back the one that already stands for it. In that
// case the row's values are ignored, so unsaved edits survive a fetch and all callers share one
// object per row.
std::shared_ptr<Record> DataContext::materialise(const RecordType& type, qint64 rowId, SqliteStatement& row)
{
    auto& byRow = m_identity[&type];
    if (const auto existing = byRow.value(rowId).lock())
        return existing;
    std::shared_ptr<Record> record = type.create();
    QVariantList foreignKeys;
    bindRow(*record, row, 1, foreignKeys);
    record->attach(this, rowId);
    // Entered in the table before the relationships are resolved. A related record that links back
    // finds this one there instead of building it again, which would not end for two records that
    // refer to each other.
    byRow.insert(rowId, record);
    noteIdentityEntry();
    if (!type.relationships.isEmpty()) {
        // The identity table holds weak references, so a record without relationships goes when
        // its last user lets go. One with relationships is also held here, until it is forgotten
        // or the context ends, so its links stay in place.
        m_retained.insert(record.get(), record);
        resolveRelationships(record, foreignKeys);
    }
    return record;
}

QList<std::shared_ptr<Record>> DataContext::materialiseRows(const RecordType& type, const QList<qint64>& rows)
{
    // Records in memory are taken as they are; the others are read in parts of a few hundred
    // rows, then everything is returned in the order of `rows`.
    constexpr qsizetype rowsPerRead = 500;
    QList<std::shared_ptr<Record>> records(rows.size());
    QList<qsizetype> missing;
    {
        const auto& byRow = m_identity[&type];
        for (qsizetype i = 0; i < rows.size(); ++i) {
            if (auto existing = byRow.value(rows[i]).lock())
                records[i] = std::move(existing);
            else
                missing.append(i);
        }
    }
    const QString select = QStringLiteral("SELECT %1 FROM %2 WHERE \"_rowid\" IN (").arg(selectColumns(type), ModelContainer::tableName(type));
    for (qsizetype first = 0; first < missing.size(); first += rowsPerRead) {
        // The last part takes what is left: 1,200 missing rows are read as 500, 500 and 200. The
        // statement is prepared anew for each part because the number of placeholders may differ.
        const qsizetype count = std::min(rowsPerRead, missing.size() - first);
        QString marks;
        marks.reserve(count * 2);
        for (qsizetype k = 0; k < count; ++k)
            marks += k == 0 ? QStringLiteral("?") : QStringLiteral(",?");
        auto statement = m_container.database().prepare(select + marks + u')');
        QHash<qint64, qsizetype> positionOf;
        for (qsizetype k = 0; k < count; ++k) {
            const qsizetype position = missing[first + k];
            statement.bindInt(int(k + 1), rows[position]);
            positionOf.insert(rows[position], position);
        }
        while (statement.step()) {
            const qint64 rowId = statement.columnInt(0);
            // `IN` returns rows in no promised order, so the position is looked up by row id. A
            // row that was already built as a relation of an earlier one comes back from
            // `materialise` as the existing record.
            records[positionOf.value(rowId)] = materialise(type, rowId, statement);
        }
    }
    // A row removed between the two reads (by another connection) is left out.
    records.removeIf([](const std::shared_ptr<Record>& record) { return !record; });
    return records;
}

// Reads known rows with no regard to pending changes: a record whose deletion is not saved yet is
// still returned, and new records cannot be named since they have no row id. Missing rows are
// skipped, so the answer may be shorter than `rows`.
QList<std::shared_ptr<Record>> DataContext::fetchRows(const RecordType& type, const QList<qint64>& rows)
{
    if (!m_container.schema().type(type.name))
        throw StoreError(StoreError::InvalidQuery, QStringLiteral("%1 is not a record type of this store").arg(type.name));
    try {
        return materialiseRows(type, rows);
    } catch (const SqliteError& error) {
        throw StoreError(StoreError::FetchFailed, QString::fromUtf8(error.what()));
    }
}

// A record appears in one of the three lists at most: removal takes it out of the new or changed
// ones, and edits to a new or deleted record do not enter it among the changed.
SavedRecords DataContext::unsavedRecords(const RecordType& type) const
{
    SavedRecords unsaved;
    for (const auto& record : m_inserted) {
        if (&record->recordType() == &type)
            unsaved.inserted.append(record);
    }
    for (const auto& pending : m_changed) {
        if (&pending.record->recordType() == &type)
            unsaved.changed.append(pending.record);
    }
    for (const auto& record : m_deleted) {
        if (&record->recordType() == &type)
            unsaved.deleted.append(record);
    }
    return unsaved;
}

// Answers null when no such row exists, which callers treat as an empty link. Database errors pass
// through to the caller, which turns them into a `StoreError` at the edge of the class.
std::shared_ptr<Record> DataContext::fetchByRowId(const RecordType& type, qint64 rowId)
{
    if (const auto existing = m_identity[&type].value(rowId).lock())
        return existing;
    auto statement = m_container.database().prepare(
        QStringLiteral("SELECT %1 FROM %2 WHERE \"_rowid\" = ?").arg(selectColumns(type), ModelContainer::tableName(type)));
    statement.bindInt(1, rowId);
    if (!statement.step())
        return nullptr;
    return materialise(type, rowId, statement);
}

// Connects a freshly built record with its relations, loading those that are not in memory, and
// they load theirs in turn. Both sides are bound, since each record keeps its own view of the
// link.
void DataContext::resolveRelationships(const std::shared_ptr<Record>& record, const QVariantList& foreignKeys)
{
    const RecordType& type = record->recordType();
    // The old value is kept because this method nests through `materialise`: an inner call must
    // not clear the flag while the outer one is still binding. While it is set, the change
    // callbacks do not record an edit.
    const bool wasMaterialising = m_materialising;
    m_materialising = true;
    int foreignKey = 0;
    for (int i = 0; i < type.relationships.size(); ++i) {
        const RelationshipSpec& relationship = type.relationships[i];
        const RecordType* destination = m_container.schema().type(relationship.destination);
        if (!destination)
            continue;
        const int inverse = destination->relationshipIndex(relationship.inverse);
        if (!relationship.isToMany) {
            const QVariant key = foreignKeys.value(foreignKey++);
            if (!key.isValid())
                continue;
            if (const auto other = fetchByRowId(*destination, key.toLongLong())) {
                record->bindRelated(i, other);
                if (inverse >= 0)
                    other->bindRelated(inverse, record);
            }
            continue;
        }
        // To-many members are found through the link column on their own table, which is named
        // after the inverse. Without an inverse there is no column to search.
        if (inverse < 0)
            continue;
        auto statement = m_container.database().prepare(
            QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ? ORDER BY \"_rowid\"")
                .arg(selectColumns(*destination), ModelContainer::tableName(*destination),
                     ModelContainer::relationshipColumnName(destination->relationships[inverse].name)));
        statement.bindInt(1, record->rowId());
        while (statement.step()) {
            const auto other = materialise(*destination, statement.columnInt(0), statement);
            record->bindRelated(i, other);
            other->bindRelated(inverse, record);
        }
    }
    m_materialising = wasMaterialising;
}

// All conditions must hold, and the caller's filter runs last, on records that passed them. Field
// names must have been checked beforehand, as `fetch` does, because the index is used without a
// test.
bool DataContext::matches(const Record& record, const FetchDescriptor& descriptor) const
{
    const RecordType& type = record.recordType();
    for (const FieldCondition& condition : descriptor.where) {
        const int field = type.fieldIndex(condition.field);
        if (!conditionHolds(type.fields[field], record.value(field), condition))
            return false;
    }
    return !descriptor.filter || descriptor.filter(record);
}

// Mirrors the ORDER BY for lists that were put together in memory. Fields are looked up once, not
// at each comparison, and the stable sort leaves ties in the order they came in.
void DataContext::sortRecords(QList<std::shared_ptr<Record>>& records, const RecordType& type, const QList<SortKey>& keys) const
{
    if (keys.isEmpty())
        return;
    QList<int> fields;
    for (const SortKey& key : keys)
        fields.append(type.fieldIndex(key.field));
    std::stable_sort(records.begin(), records.end(), [&](const auto& left, const auto& right) {
        for (int k = 0; k < keys.size(); ++k) {
            const FieldType fieldType = type.fields[fields[k]].type;
            const int order = compareValues(fieldType, left->value(fields[k]), right->value(fields[k]));
            if (order != 0)
                return keys[k].ascending ? order < 0 : order > 0;
        }
        return false;
    });
}

// Runs in two stages: SQL selects the row ids, then `materialiseRows` supplies the records. The
// result is final when nothing of this type is unsaved and no condition needs memory; otherwise
// the rows are candidates, which are completed with pending records, tested again, sorted and cut
// to the requested range.
QList<std::shared_ptr<Record>> DataContext::fetch(const RecordType& type, const FetchDescriptor& descriptor)
{
    if (!m_container.schema().type(type.name))
        throw StoreError(StoreError::InvalidQuery, QStringLiteral("%1 is not a record type of this store").arg(type.name));
    for (const FieldCondition& condition : descriptor.where) {
        if (type.fieldIndex(condition.field) < 0)
            throw StoreError(StoreError::InvalidQuery, QStringLiteral("%1 has no field %2").arg(type.name, condition.field));
    }
    for (const SortKey& key : descriptor.sortBy) {
        if (type.fieldIndex(key.field) < 0)
            throw StoreError(StoreError::InvalidQuery, QStringLiteral("%1 has no field %2").arg(type.name, key.field));
    }

    // With nothing pending for this type and no in-memory filter, the database does it all.
    const bool pending = hasPendingChanges(type);
    const bool sqlDoesAll = !pending && !descriptor.filter;

    QStringList clauses;
    QVariantList parameters;
    using Op = FieldCondition::Op;
    for (const FieldCondition& condition : descriptor.where) {
        const FieldSpec& field = type.fields[type.fieldIndex(condition.field)];
        const QString column = ModelContainer::columnName(field.name);
        switch (condition.op) {
        case Op::IsAbsent: clauses.append(column + QStringLiteral(" IS NULL")); break;
        case Op::IsPresent: clauses.append(column + QStringLiteral(" IS NOT NULL")); break;
        // With no clause the SQL answers more rows than match; `hasContains` then makes sure that
        // they go through `matches`.
        case Op::ContainsText: break;  // Unicode case folding runs in memory
        case Op::In: {
            QStringList marks;
            for (const QVariant& candidate : condition.value.toList()) {
                marks.append(QStringLiteral("?"));
                parameters.append(toSql(field, candidate));
            }
            // An empty candidate list can match nothing. The constant 0 is false in SQL and stands
            // in for an `IN ()` without members.
            clauses.append(marks.isEmpty() ? QStringLiteral("0") : column + QStringLiteral(" IN (") + marks.join(u',') + u')');
            break;
        }
        default: {
            const QVariant value = toSql(field, condition.value);
            // A comparison with NULL is never true in SQL, so a missing value needs IS NULL or IS
            // NOT NULL. For the ordering operators the clause becomes 0, as nothing is smaller or
            // larger than a missing value.
            if (!value.isValid()) {
                if (condition.op == Op::Equal)
                    clauses.append(column + QStringLiteral(" IS NULL"));
                else if (condition.op == Op::NotEqual)
                    clauses.append(column + QStringLiteral(" IS NOT NULL"));
                else
                    clauses.append(QStringLiteral("0"));
                break;
            }
            // Indexed by the number of the enum value, so the six comparison operators must come
            // first in `FieldCondition::Op` and in this order. Inserting another one before or
            // among them would select the wrong SQL.
            static const char* const operators[] = {"=", "<>", "<", "<=", ">", ">="};
            clauses.append(column + u' ' + QLatin1String(operators[int(condition.op)]) + QStringLiteral(" ?"));
            parameters.append(value);
            break;
        }
        }
    }
    const bool hasContains = std::any_of(descriptor.where.begin(), descriptor.where.end(),
                                         [](const FieldCondition& c) { return c.op == Op::ContainsText; });

    // The matching rows first, by row alone: the records already in memory are not read again
    // (a row's long texts make reading it costly), the others are read afterwards.
    QString sql = QStringLiteral("SELECT \"_rowid\" FROM %1").arg(ModelContainer::tableName(type));
    if (!clauses.isEmpty())
        sql += QStringLiteral(" WHERE ") + clauses.join(QStringLiteral(" AND "));
    QStringList order;
    for (const SortKey& key : descriptor.sortBy)
        order.append(ModelContainer::columnName(key.field) + (key.ascending ? QStringLiteral(" ASC") : QStringLiteral(" DESC")));
    // The row id settles ties, which makes the order repeatable. Without it, pages read with LIMIT
    // and OFFSET could repeat or miss rows that have equal sort values.
    order.append(QStringLiteral("\"_rowid\" ASC"));
    sql += QStringLiteral(" ORDER BY ") + order.join(QStringLiteral(", "));
    // The range may be cut in SQL only if the rows are final. With a limit of 10 and one of the
    // first ten rows deleted but unsaved, cutting here would leave nine records although an
    // eleventh row could fill the gap.
    if (sqlDoesAll && !hasContains && (descriptor.limit >= 0 || descriptor.offset > 0)) {
        sql += QStringLiteral(" LIMIT ? OFFSET ?");
        // SQLite accepts OFFSET only together with LIMIT, and a negative limit means no limit.
        parameters.append(descriptor.limit >= 0 ? qint64(descriptor.limit) : qint64(-1));
        parameters.append(qint64(descriptor.offset));
    }

    QList<std::shared_ptr<Record>> records;
    try {
        QList<qint64> rows;
        {
            auto statement = m_container.database().prepare(sql);
            for (int i = 0; i < parameters.size(); ++i)
                statement.bind(i + 1, parameters[i]);
            while (statement.step())
                rows.append(statement.columnInt(0));
        }
        records = materialiseRows(type, rows);
    } catch (const SqliteError& error) {
        throw StoreError(StoreError::FetchFailed, QString::fromUtf8(error.what()));
    }
    if (sqlDoesAll && !hasContains)
        return records;

    // Pending changes: records edited since the last save are judged by their current values,
    // inserted ones join, deleted ones leave.
    if (pending) {
        // A changed record may match now although its stored row did not: a name stored as "A" and
        // edited to "B" is not found by SQL when looking for "B". All changed records of the type
        // are therefore added as candidates, and `seen` prevents doubles.
        QSet<Record*> seen;
        for (const auto& record : records)
            seen.insert(record.get());
        for (const auto& changed : m_changed) {
            if (&changed.record->recordType() == &type && !seen.contains(changed.record.get()))
                records.append(changed.record);
        }
        for (const auto& record : m_inserted) {
            if (&record->recordType() == &type)
                records.append(record);
        }
    }
    QList<std::shared_ptr<Record>> kept;
    kept.reserve(records.size());
    for (const auto& record : records) {
        if (!m_deleted.contains(record.get()) && matches(*record, descriptor))
            kept.append(record);
    }
    // The pending records were appended at the end, so the SQL order no longer covers the whole
    // list. With nothing pending, filtering has kept the order and no sort is needed.
    if (pending)
        sortRecords(kept, type, descriptor.sortBy);
    // An offset past the end is pulled back to the size and gives an empty list. With 7 records
    // kept, an offset of 5 and a limit of 10, the count is min(10, 7 - 5) = 2.
    const qsizetype start = std::min(descriptor.offset, kept.size());
    const qsizetype count = descriptor.limit >= 0 ? std::min(descriptor.limit, kept.size() - start) : kept.size() - start;
    return kept.mid(start, count);
}

// Reads selected fields without building records, which spares the cost of whole rows and their
// relations. Rows with unsaved edits are answered from the record in memory, deleted ones are left
// out and new ones added. The values of a row come in the order of `fields`.
QList<QVariantList> DataContext::fetchValues(const RecordType& type, const QStringList& fields, const QList<SortKey>& sortBy)
{
    if (!m_container.schema().type(type.name))
        throw StoreError(StoreError::InvalidQuery, QStringLiteral("%1 is not a record type of this store").arg(type.name));
    QStringList columns{QStringLiteral("\"_rowid\"")};
    QList<int> indexes = valueColumns(type, fields, columns);
    // Sort fields that were not asked for are read too, after the asked ones.
    QList<int> sortColumns;
    for (const SortKey& key : sortBy) {
        const int index = type.fieldIndex(key.field);
        if (index < 0)
            throw StoreError(StoreError::InvalidQuery, QStringLiteral("%1 has no field %2").arg(type.name, key.field));
        // `sortColumns` holds positions within a row of values, not field indexes. Asking for one
        // field and sorting by another gives `indexes` two entries and a sort position of 1; the
        // extra value is cut off before returning.
        int position = int(indexes.indexOf(index));
        if (position < 0) {
            position = int(indexes.size());
            indexes.append(index);
            columns.append(ModelContainer::columnName(key.field));
        }
        sortColumns.append(position);
    }

    QStringList order;
    for (const SortKey& key : sortBy)
        order.append(ModelContainer::columnName(key.field) + (key.ascending ? QStringLiteral(" ASC") : QStringLiteral(" DESC")));
    order.append(QStringLiteral("\"_rowid\" ASC"));
    const QString sql = QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
                            .arg(columns.join(u", "), ModelContainer::tableName(type), order.join(QStringLiteral(", ")));

    const bool pending = hasPendingChanges(type);
    // `value` gives a copy, or an empty table when the type has no records in memory, without
    // adding an entry as `[]` would.
    const auto& identity = m_identity.value(&type);
    const auto valuesOf = [&](const Record& record) {
        QVariantList values;
        values.reserve(indexes.size());
        for (int index : indexes)
            values.append(record.value(index));
        return values;
    };
    QList<QVariantList> rows;
    try {
        auto statement = m_container.database().prepare(sql);
        // A record with unsaved edits (or deleted) in this context counts as it is now.
        forEachCountedRow(statement, pending, identity, m_deleted, m_changed, [&](const Record* edited) {
            if (edited) {
                rows.append(valuesOf(*edited));
                return true;
            }
            QVariantList values;
            values.reserve(indexes.size());
            for (int i = 0; i < indexes.size(); ++i)
                values.append(fromSql(type.fields[indexes[i]], statement, i + 1));
            rows.append(std::move(values));
            return true;
        });
    } catch (const SqliteError& error) {
        throw StoreError(StoreError::FetchFailed, QString::fromUtf8(error.what()));
    }
    if (pending) {
        for (const auto& record : m_inserted) {
            if (&record->recordType() == &type)
                rows.append(valuesOf(*record));
        }
        // SQL placed the edited rows by their stored values, and the new ones were appended, so
        // the order is made again from the current values. The sort must come before the extra
        // sort columns are cut off.
        if (!sortBy.isEmpty()) {
            std::stable_sort(rows.begin(), rows.end(), [&](const QVariantList& left, const QVariantList& right) {
                for (int k = 0; k < sortBy.size(); ++k) {
                    const int column = sortColumns[k];
                    const int order = compareValues(type.fields[indexes[column]].type, left[column], right[column]);
                    if (order != 0)
                        return sortBy[k].ascending ? order < 0 : order > 0;
                }
                return false;
            });
        }
    }
    if (indexes.size() > fields.size()) {
        for (QVariantList& values : rows)
            values.erase(values.begin() + fields.size(), values.end());
    }
    return rows;
}

// Looks for the first value that satisfies `holds`. New records are tried before the database is
// read, so a hit among them costs no query, and the pass over the rows stops at the first hit.
bool DataContext::containsValue(const RecordType& type, const QString& field, const std::function<bool(const QVariant&)>& holds)
{
    if (!m_container.schema().type(type.name))
        throw StoreError(StoreError::InvalidQuery, QStringLiteral("%1 is not a record type of this store").arg(type.name));
    QStringList columns{QStringLiteral("\"_rowid\"")};
    const int index = valueColumns(type, {field}, columns).front();
    const bool pending = hasPendingChanges(type);
    if (pending) {
        for (const auto& record : m_inserted) {
            if (&record->recordType() == &type && holds(record->value(index)))
                return true;
        }
    }
    const auto& identity = m_identity.value(&type);
    try {
        auto statement = m_container.database().prepare(
            QStringLiteral("SELECT %1 FROM %2").arg(columns.join(u", "), ModelContainer::tableName(type)));
        bool found = false;
        forEachCountedRow(statement, pending, identity, m_deleted, m_changed, [&](const Record* edited) {
            found = holds(edited ? edited->value(index) : fromSql(type.fields[index], statement, 1));
            return !found;
        });
        return found;
    } catch (const SqliteError& error) {
        throw StoreError(StoreError::FetchFailed, QString::fromUtf8(error.what()));
    }
}

qsizetype DataContext::fetchCount(const RecordType& type, const FetchDescriptor& descriptor)
{
    // Counting in SQL is right only for the plain number of stored rows. Any condition, filter,
    // range or unsaved change of this type goes through `fetch`, which builds the matching
    // records, so such a count costs as much as the query itself.
    if (descriptor.where.isEmpty() && !descriptor.filter && !hasPendingChanges(type) && descriptor.limit < 0 && descriptor.offset == 0) {
        try {
            auto statement = m_container.database().prepare(
                QStringLiteral("SELECT COUNT(*) FROM %1").arg(ModelContainer::tableName(type)));
            statement.step();
            return statement.columnInt(0);
        } catch (const SqliteError& error) {
            throw StoreError(StoreError::FetchFailed, QString::fromUtf8(error.what()));
        }
    }
    return fetch(type, descriptor).size();
}

namespace {

// A field's value as bound into `statement`: a text whose UTF-8 the record has ready is bound as
// that, the rest as `toSql` gives them.
void appendValue(Record& record, int field, StoreStatement& statement)
{
    const FieldSpec& spec = record.recordType().fields[field];
    // Tested with `isNull`, not `isEmpty`: an empty but ready text is still bound as text. Taking
    // the bytes needs a record that may be modified.
    QByteArray utf8 = spec.type == FieldType::Text ? record.takeReadyUtf8(field) : QByteArray();
    if (!utf8.isNull()) {
        // The key is the parameter number, which starts at 1: with two values already in the list,
        // this text becomes parameter 3. The invalid variant appended next keeps the place, so
        // that the values after it are not shifted.
        statement.utf8.insert(int(statement.values.size()) + 1, std::move(utf8));
        statement.values.append(QVariant());
    } else {
        statement.values.append(toSql(spec, record.value(field)));
    }
}

// The statements that store an externally kept field of a stored row: the old bytes out, the
// new ones (when present) in.
void appendExternalWrite(const Record& record, qint64 rowId, int field, QList<StoreStatement>& statements)
{
    const FieldSpec& spec = record.recordType().fields[field];
    const QVariant value = record.value(field);
    // Deleting first makes this work both for a first value and for a replacement. A field that
    // was cleared has an invalid value and ends with the deletion alone.
    statements.append({QStringLiteral("DELETE FROM \"_external\" WHERE type = ? AND row = ? AND field = ?"),
                       {record.recordType().name, rowId, spec.name},
                       {}});
    if (value.isValid()) {
        statements.append({QStringLiteral("INSERT INTO \"_external\" (type, row, field, data) VALUES (?, ?, ?, ?)"),
                           {record.recordType().name, rowId, spec.name, value.toByteArray()},
                           {}});
    }
}

}  // namespace

// Has to run before any statement is built, as the values it produces belong in them. The records
// are copied into a list of their own because a completed value may enter a new field in
// `m_changed`, which must not happen while that table is being walked.
void DataContext::completePendingValues()
{
    // Each may add a changed field.
    QList<std::shared_ptr<Record>> records(m_inserted.cbegin(), m_inserted.cend());
    for (const Pending& pending : std::as_const(m_changed))
        records.append(pending.record);
    for (const auto& record : records)
        record->completePendingValues();
}

QList<StoreStatement> DataContext::linkStatements(const std::shared_ptr<Record>& record, qint64 rowId, const QSet<int>* only,
                                                  const RowOf& rowOf) const
{
    QList<StoreStatement> statements;
    const RecordType& type = record->recordType();
    for (int i = 0; i < type.relationships.size(); ++i) {
        // To-many links have no column in this row. `only` limits the work to the links that
        // changed; null stands for all of them, as for a new record. When `rowOf` has no row to
        // offer, the column is set to NULL.
        if (type.relationships[i].isToMany || (only && !only->contains(i)))
            continue;
        statements.append({QStringLiteral("UPDATE %1 SET %2 = ? WHERE \"_rowid\" = ?")
                               .arg(ModelContainer::tableName(type), ModelContainer::relationshipColumnName(type.relationships[i].name)),
                           {rowOf(record->relatedRecord(i)), rowId},
                           {}});
    }
    return statements;
}

// Builds the UPDATEs of all changed records without running them, so that a blocking save and the
// writer thread can use the same statements. The two differ in `rowOf`, which knows the rows
// assigned during a running transaction in one case and the stored rows in the other.
QList<StoreStatement> DataContext::changeStatements(const RowOf& rowOf) const
{
    QList<StoreStatement> statements;
    for (const Pending& pending : m_changed) {
        Record& record = *pending.record;
        const RecordType& type = record.recordType();
        QStringList assignments;
        StoreStatement update;
        for (int field : pending.fields) {
            const FieldSpec& spec = type.fields[field];
            assignments.append(ModelContainer::columnName(spec.name) + QStringLiteral(" = ?"));
            if (isExternal(spec)) {
                // The record's own column gets the marker 1, or NULL when there is no value; the
                // bytes go to `_external` by separate statements.
                update.values.append(record.isValuePresent(field) ? QVariant(qint64(1)) : QVariant());
                appendExternalWrite(record, record.rowId(), field, statements);
            } else {
                appendValue(record, field, update);
            }
        }
        if (!assignments.isEmpty()) {
            update.sql = QStringLiteral("UPDATE %1 SET %2 WHERE \"_rowid\" = ?").arg(ModelContainer::tableName(type), assignments.join(u", "));
            // The row id belongs to the WHERE and must come last. Two changed fields give three
            // values: the two in the order of their assignments, then the id. The set has no fixed
            // order, but names and values are added in the same pass.
            update.values.append(record.rowId());
            statements.append(std::move(update));
        }
        if (!pending.relationships.isEmpty())
            statements.append(linkStatements(pending.record, record.rowId(), &pending.relationships, rowOf));
    }
    return statements;
}

// Writes all pending changes in one transaction and blocks until it is committed. Throws a
// `StoreError` on failure, with the pending lists left as they were, so that the call can be
// repeated. The state in memory is brought up to date after the commit, and the signals come last.
void DataContext::save(Announcement announcement)
{
    // One write at a time: those running or waiting on the writer thread end first.
    finishBackgroundSaves();
    m_autosaveTimer->stop();
    // Asked after the background writes have ended, since they may have stored everything. With
    // nothing left to save, an earlier error no longer applies and is cleared.
    if (!hasChanges()) {
        setSaveError(QString());
        return;
    }
    completePendingValues();
    SqliteDatabase& database = m_container.database();
    QSet<QString> changedTypes;
    QHash<QString, SavedRecords> saved;
    QHash<Record*, qint64> assignedRows;

    // New rows are kept in `assignedRows` during the transaction, while the records still say 0.
    // If the transaction fails, no record claims a row that does not exist.
    const RowOf rowOf = [&](const std::shared_ptr<Record>& record) -> QVariant {
        if (!record)
            return {};
        if (record->rowId() != 0)
            return record->rowId();
        return assignedRows.contains(record.get()) ? QVariant(assignedRows.value(record.get())) : QVariant();
    };
    const auto runAll = [&](const QList<StoreStatement>& statements) {
        for (const StoreStatement& statement : statements)
            statement.run(database);
    };

    try {
        SqliteDatabase::Transaction transaction(database);
        // New rows first, so that links between new records can name their rows.
        {
            // One statement per type, bound again for each of its new rows: preparing it for
            // every row made a save of thousands of new records (an address book's people) spend
            // a third of its time parsing the same text.
            std::unordered_map<const RecordType*, SqliteStatement> inserts;
            for (const auto& record : m_inserted) {
                const RecordType& type = record->recordType();
                StoreStatement insert;
                for (int i = 0; i < type.fields.size(); ++i) {
                    if (isExternal(type.fields[i]))
                        insert.values.append(record->isValuePresent(i) ? QVariant(qint64(1)) : QVariant());
                    else
                        appendValue(*record, i, insert);
                }
                auto prepared = inserts.find(&type);
                if (prepared == inserts.end()) {
                    QStringList columns, marks;
                    for (const FieldSpec& field : type.fields) {
                        columns.append(ModelContainer::columnName(field.name));
                        marks.append(QStringLiteral("?"));
                    }
                    const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                            .arg(ModelContainer::tableName(type), columns.join(u", "), marks.join(u", "));
                    prepared = inserts.emplace(&type, database.prepare(sql)).first;
                } else {
                    prepared->second.reset();
                }
                insert.bind(prepared->second);
                prepared->second.run();
                // Read before the external values are stored, because their INSERT into
                // `_external` would replace the last row id that SQLite reports.
                const qint64 rowId = database.lastInsertRowId();
                assignedRows.insert(record.get(), rowId);
                QList<StoreStatement> externals;
                for (int i = 0; i < type.fields.size(); ++i) {
                    if (isExternal(type.fields[i]) && record->isValuePresent(i))
                        appendExternalWrite(*record, rowId, i, externals);
                }
                runAll(externals);
                changedTypes.insert(type.name);
                saved[type.name].inserted.append(record);
            }
        }
        // Links are set in a second pass, when all new rows are known. If a child is inserted as
        // row 7 and its parent as row 8, the child's INSERT could not name the parent yet; the
        // UPDATE here sets its link to 8.
        for (const auto& record : m_inserted)
            runAll(linkStatements(record, assignedRows.value(record.get()), nullptr, rowOf));

        runAll(changeStatements(rowOf));
        for (const Pending& pending : std::as_const(m_changed)) {
            changedTypes.insert(pending.record->recordType().name);
            saved[pending.record->recordType().name].changed.append(pending.record);
        }

        for (const auto& record : m_deleted) {
            const RecordType& type = record->recordType();
            // A deleted record's values stay readable after the save: the ones not read yet are
            // read while they are still stored.
            for (int i = 0; i < type.fields.size(); ++i) {
                // Asking for the value is enough to load it; the result is not needed here.
                if (!record->isExternalLoaded(i))
                    record->value(i);
            }
            auto statement = database.prepare(QStringLiteral("DELETE FROM %1 WHERE \"_rowid\" = ?").arg(ModelContainer::tableName(type)));
            statement.bindInt(1, record->rowId());
            statement.run();
            auto external = database.prepare(QStringLiteral("DELETE FROM \"_external\" WHERE type = ? AND row = ?"));
            external.bindText(1, type.name);
            external.bindInt(2, record->rowId());
            external.run();
            // Rows of other records that pointed here are no longer linked.
            for (const RelationshipSpec& relationship : type.relationships) {
                const RecordType* destination = m_container.schema().type(relationship.destination);
                const int inverse = destination ? destination->relationshipIndex(relationship.inverse) : -1;
                // If the other side is to-many, the link was a column of the deleted row and went
                // with it. Otherwise rows of the other table still hold this row id and are set to
                // NULL.
                if (inverse < 0 || destination->relationships[inverse].isToMany)
                    continue;
                auto unlink = database.prepare(QStringLiteral("UPDATE %1 SET %2 = NULL WHERE %2 = ?")
                                                   .arg(ModelContainer::tableName(*destination),
                                                        ModelContainer::relationshipColumnName(relationship.inverse)));
                unlink.bindInt(1, record->rowId());
                unlink.run();
            }
            changedTypes.insert(type.name);
            saved[type.name].deleted.append(record);
        }
        transaction.commit();
    } catch (const SqliteError& error) {
        // Why, in words a person can be shown ("the disk is full"): the statement that failed is
        // no help to the person the text is shown to.
        setSaveError(error.reason());
        emit saveFailed(error.reason());
        throw StoreError(StoreError::SaveFailed, error.reason());
    }
    setSaveError(QString());

    // Committed: the context now matches the store.
    for (const auto& record : m_inserted) {
        // The commit has succeeded, so the new records can take their row ids and enter the
        // identity table, where later fetches will find them instead of building a second object.
        const qint64 rowId = assignedRows.value(record.get());
        record->setRowId(rowId);
        m_identity[&record->recordType()].insert(rowId, record);
        noteIdentityEntry();
        if (!record->recordType().relationships.isEmpty())
            m_retained.insert(record.get(), record);
    }
    m_inserted.clear();
    m_changed.clear();
    // The copy keeps the records alive while `forget` removes the context's own references to
    // them.
    const auto deleted = m_deleted;
    m_deleted.clear();
    for (const auto& record : deleted)
        forget(*record);
    announceSave(changedTypes, saved, announcement);
}

SavedRecords SavedRecords::combined(const QList<SavedRecords>& saves)
{
    // Remembers the latest state of each record over all saves, while `order` keeps the sequence
    // of first appearance. If A is inserted, then A and B are changed, then A is deleted, the
    // result has A as deleted and B as changed. Insertions are merged into `changed`, so
    // `inserted` stays empty.
    QHash<Record*, std::pair<std::shared_ptr<Record>, bool>> last;  // deleted?
    QList<Record*> order;
    const auto note = [&](const std::shared_ptr<Record>& record, bool deleted) {
        if (!last.contains(record.get()))
            order.append(record.get());
        last.insert(record.get(), {record, deleted});
    };
    for (const SavedRecords& records : saves) {
        for (const auto& record : records.deleted)
            note(record, true);
        for (const auto* list : {&records.inserted, &records.changed}) {
            for (const auto& record : *list)
                note(record, false);
        }
    }
    SavedRecords result;
    for (Record* record : std::as_const(order)) {
        const auto& [kept, deleted] = last.value(record);
        (deleted ? result.deleted : result.changed).append(kept);
    }
    return result;
}

void DataContext::announceSave(const QSet<QString>& changedTypes, const QHash<QString, SavedRecords>& saved, Announcement announcement)
{
    // `recordsSaved` and `didSave` are emitted for quiet saves too; what is put off is
    // `recordsChanged`. After a quiet save of type A, an announced save of type B reports B, and A
    // waits for `announceSavedChanges` or an announced save of its own.
    for (const QString& typeName : changedTypes)
        emit recordsSaved(typeName, saved.value(typeName));
    if (announcement == Announcement::later) {
        m_unannounced.unite(changedTypes);
    } else {
        // The types announced now need no later announcement; the quiet saves of others wait
        // for whoever made them.
        m_unannounced.subtract(changedTypes);
        announce(changedTypes);
    }
    emit didSave();
}

// Saves without blocking where it can. `done` may be empty; it gets an empty text on success and
// the reason on failure, and it may run before this call returns, when the save had to be done
// here.
void DataContext::saveInBackground(std::function<void(const QString& failure)> done)
{
    // Edits follow the write that runs, once it ended, without holding this thread meanwhile
    // (completing a task of a long backlog while the last completion's list is written).
    if (m_inFlight && m_inserted.empty() && m_deleted.isEmpty()) {
        // Queued requests carry no data, just their callback: the edits stay in `m_changed` and
        // are picked up together when the running write ends. New or deleted records need a
        // blocking save, so with those the running write is waited for instead.
        m_waitingSaves.append(std::move(done));
        return;
    }
    finishBackgroundSaves();
    startSaveInBackground(std::move(done));
}

void DataContext::startSaveInBackground(std::function<void(const QString& failure)> done)
{
    // New records need the row ids given out during the transaction and deleted ones have values
    // to be read first, which `save` does on this thread. With nothing to write, `save` returns at
    // once and `done` still hears of success.
    if (!m_inserted.empty() || !m_deleted.isEmpty() || m_changed.isEmpty()) {
        QString failure;
        try {
            save();
        } catch (const StoreError& error) {
            failure = error.description();
        }
        if (done)
            done(failure);
        return;
    }
    m_autosaveTimer->stop();
    auto flight = std::make_unique<SaveInFlight>();
    // Must come before the statements are made and the edit numbers taken, because completing a
    // value can add a changed field and give the record a new number.
    completePendingValues();
    QList<StoreStatement> statements = changeStatements([](const std::shared_ptr<Record>& record) {
        return record && record->rowId() != 0 ? QVariant(record->rowId()) : QVariant();
    });
    // `m_changed` is not emptied here. The records count as unsaved until the write has committed,
    // so queries keep using their values in memory and a failure needs no repair.
    for (const Pending& pending : std::as_const(m_changed))
        flight->records.append({pending.record, pending.lastEdit});
    flight->done = std::move(done);
    flight->watcher = new QFutureWatcher<StoreWriteResult>(this);
    connect(flight->watcher, &QFutureWatcherBase::finished, this, [this] { finishSaveInBackground(); });
    flight->watcher->setFuture(m_container.writeInBackground(std::move(statements)));
    m_inFlight = std::move(flight);
}

bool DataContext::isSavingInBackground() const
{
    return m_inFlight != nullptr || !m_waitingSaves.isEmpty();
}

void DataContext::finishBackgroundSaves()
{
    // A loop, because finishing one write starts the requests that waited, and these may form
    // another write. On return none is running, which `save` and `rollback` depend on.
    while (m_inFlight)
        finishSaveInBackground();
}

void DataContext::startWaitingSaves()
{
    if (m_inFlight || m_waitingSaves.isEmpty())
        return;
    // All waiting requests become one write: with three callers queued, the changes are stored
    // once and the three callbacks get the same answer. The list is emptied before the save
    // starts, so a request made by one of the callbacks goes into a fresh list and is not lost.
    startSaveInBackground([waiting = std::exchange(m_waitingSaves, {})](const QString& failure) {
        for (const auto& done : waiting) {
            if (done)
                done(failure);
        }
    });
}

// Completes the running write, whether called by the watcher's signal or directly by someone who
// cannot wait for the event loop. In the second case it blocks until the writer thread is done.
void DataContext::finishSaveInBackground()
{
    if (!m_inFlight)
        return;
    // Taken out of the member first, so that a callback that asks for another save finds no write
    // running, and a second call returns at once.
    const std::unique_ptr<SaveInFlight> flight = std::move(m_inFlight);
    flight->watcher->disconnect(this);
    // Deleted later, not now, because this may be running inside the watcher's own finished
    // signal.
    flight->watcher->deleteLater();
    flight->watcher->waitForFinished();
    const StoreWriteResult result = flight->watcher->result();
    if (!result.committed) {
        // The changes stay pending, as after a failed save. Its caller hears of it first (and
        // undoes the edit that failed, where it does), so that the saves that waited try what is
        // left, not the undone edit with them.
        setSaveError(result.reason);
        if (flight->done)
            flight->done(result.reason);
        emit saveFailed(result.reason);
        startWaitingSaves();
        return;
    }
    setSaveError(QString());
    // Committed. A record edited while it was written keeps its changes for the next save; one
    // deleted meanwhile is the delete's to save.
    QSet<QString> changedTypes;
    QHash<QString, SavedRecords> saved;
    for (const auto& [record, edit] : flight->records) {
        // If the record was written at edit 12 and edited again as number 15, the numbers differ
        // and the entry stays for the next save. It may then write a field that is already stored,
        // which does no harm.
        if (const auto pending = m_changed.find(record.get()); pending != m_changed.end() && pending->lastEdit == edit)
            m_changed.erase(pending);
        if (m_deleted.contains(record.get()) || record->context() != this)
            continue;
        changedTypes.insert(record->recordType().name);
        saved[record->recordType().name].changed.append(record);
    }
    announceSave(changedTypes, saved, Announcement::now);
    // The saves that waited follow at once, in order, before this one's caller hears of it.
    startWaitingSaves();
    if (flight->done)
        flight->done(QString());
    // Covers edits made during the write, whose autosave timer may have fired and returned because
    // a write was running.
    if (hasChanges())
        scheduleAutosave();
}

void DataContext::announceSavedChanges()
{
    // The collected types are taken out before the signals go out, so that a quiet save made by a
    // listener is gathered for the next announcement.
    announce(std::exchange(m_unannounced, {}));
}

void DataContext::announce(const QSet<QString>& types)
{
    // In a stable order, as the types were declared to the store.
    for (const RecordType* type : m_container.schema().types) {
        if (types.contains(type->name))
            emit recordsChanged(type->name);
    }
}

void DataContext::noteIdentityEntry()
{
    // Dropping costs a pass over the table: made after as many new entries as it held after the
    // last pass (and a few hundred at least), it costs a constant per entry.
    constexpr qsizetype fewestBetweenDrops = 512;
    // If the last pass kept 2,000 entries, the next follows after 2,000 new ones; if it kept 100,
    // the minimum of 512 applies. Call this after the entry has been inserted, as the pass may
    // change the tables.
    if (++m_identityEntriesSinceDrop >= std::max(fewestBetweenDrops, m_identityEntriesAtDrop))
        dropGoneIdentities();
}

qsizetype DataContext::identityEntryCount() const
{
    // Counts entries whose record is already gone as well, until the next pass drops them.
    qsizetype entries = 0;
    for (const auto& byRow : m_identity)
        entries += byRow.size();
    return entries;
}

void DataContext::dropGoneIdentities()
{
    qsizetype kept = 0;
    for (auto& byRow : m_identity) {
        byRow.removeIf([](const auto& entry) { return entry.value().expired(); });
        kept += byRow.size();
    }
    m_identityEntriesAtDrop = kept;
    m_identityEntriesSinceDrop = 0;
}

// The row id must still be set, as it is the key of the identity entry. The caller has to hold the
// record: `m_retained` may have the last other reference, and the record is still used after that
// is removed.
void DataContext::forget(Record& record)
{
    m_identity[&record.recordType()].remove(record.rowId());
    m_retained.remove(&record);
    record.detach();
}

void DataContext::reloadStoredValues(const std::shared_ptr<Record>& record)
{
    const RecordType& type = record->recordType();
    auto statement = m_container.database().prepare(
        QStringLiteral("SELECT %1 FROM %2 WHERE \"_rowid\" = ?").arg(selectColumns(type), ModelContainer::tableName(type)));
    statement.bindInt(1, record->rowId());
    // A row that is gone leaves the record with the values it has.
    if (!statement.step())
        return;
    QVariantList foreignKeys;
    bindRow(*record, statement, 1, foreignKeys);
}

void DataContext::rollback()
{
    // What the writer thread committed, or was asked to write, is saved, not rolled back.
    finishBackgroundSaves();
    m_autosaveTimer->stop();
    setSaveError(QString());
    // The pending lists are copied and emptied before anything is read, so if reading fails the
    // context has no changes left to save, and the caller gets a `StoreError`. New records are
    // detached, since no row stands behind them.
    const auto inserted = m_inserted;
    m_inserted.clear();
    for (const auto& record : inserted)
        record->detach();
    const auto changed = m_changed;
    m_changed.clear();
    m_deleted.clear();
    try {
        for (const Pending& pending : changed)
            reloadStoredValues(pending.record);
    } catch (const SqliteError& error) {
        throw StoreError(StoreError::FetchFailed, QString::fromUtf8(error.what()));
    }
}

// --- Undoable edits ---------------------------------------------------------------------------

DataContext::UndoableEdit::UndoableEdit(DataContext& context) : m_context(&context)
{
    // Recording begins with construction and lasts until `close`.
    reopen();
}

DataContext::UndoableEdit::~UndoableEdit()
{
    close();
}

void DataContext::UndoableEdit::reopen()
{
    if (m_isOpen || m_isUndone || !m_context)
        return;
    m_isOpen = true;
    // The context keeps a bare pointer to the edit, which is why the destructor closes it. An edit
    // that was undone, or whose context is gone, is not opened again.
    m_context->m_openEdits.append(this);
}

void DataContext::UndoableEdit::close()
{
    if (!m_isOpen)
        return;
    m_isOpen = false;
    if (!m_context)
        return;
    m_context->m_openEdits.removeOne(this);
    // Takes what the edit leaves in each field, for `undo` to compare with. A field that is not
    // loaded is skipped, so that closing reads nothing from the store; such a field has no `after`
    // value.
    for (FieldNote& note : m_fields) {
        if (!note.after && note.record->isExternalLoaded(note.field))
            note.after = note.record->value(note.field);
    }
}

void DataContext::UndoableEdit::completePendingValues()
{
    // A closed edit is opened for the duration, so that values made late are noted as part of it.
    // `noteField` resets `after` for a field it already knows, and closing again takes the
    // finished value.
    const bool wasOpen = m_isOpen;
    reopen();
    QSet<Record*> completed;
    // Indexed: completing a record notes its fields, which may add to the list.
    for (size_t at = 0; at < m_fields.size(); ++at) {
        // A copy of the pointer, as a reference into `m_fields` could become invalid when
        // completing the record adds a note.
        const std::shared_ptr<Record> record = m_fields[at].record;
        if (!completed.contains(record.get())) {
            completed.insert(record.get());
            record->completePendingValues();
        }
    }
    if (!wasOpen)
        close();
}

void DataContext::UndoableEdit::noteField(Record& record, int field)
{
    const std::pair<const Record*, int> key(&record, field);
    // The first note of a field holds the value from before the edit and is kept. If the edit sets
    // a field from "A" to "B" and then to "C", undoing leads back to "A".
    if (const auto noted = m_notedFields.constFind(key); noted != m_notedFields.cend()) {
        // Changed again by the edit, once reopened: what it leaves is taken when it closes.
        m_fields[*noted].after.reset();
        return;
    }
    m_notedFields.insert(key, m_fields.size());
    FieldNote note;
    note.record = record.shared_from_this();
    note.field = field;
    note.wasLoaded = record.isExternalLoaded(field);
    note.wasPresent = record.isValuePresent(field);
    // The old value is kept only if it is in memory; otherwise the flags are enough to mark it as
    // unread again, and the store is not asked.
    if (note.wasLoaded)
        note.before = record.value(field);
    const auto pending = m_context->m_changed.constFind(&record);
    // Tells whether the field had an unsaved change before this edit. After undoing, such a field
    // must stay pending, or the earlier change would not be saved.
    note.wasPending = pending != m_context->m_changed.cend() && pending->fields.contains(field);
    m_fields.push_back(std::move(note));
}

void DataContext::UndoableEdit::note(Change change, const std::shared_ptr<Record>& record)
{
    RecordNote note;
    note.change = change;
    note.record = record;
    if (change == Change::deleted) {
        const auto pending = m_context->m_changed.constFind(record.get());
        if (pending != m_context->m_changed.cend()) {
            note.hadChanges = true;
            note.changedFields = pending->fields;
            note.changedRelationships = pending->relationships;
            note.lastEdit = pending->lastEdit;
        }
    }
    m_records.push_back(std::move(note));
}

// Takes back what the edit did and is still unsaved, once per edit. Records are handled first, so
// that one brought back belongs to the context again when its fields are restored.
void DataContext::UndoableEdit::undo(const QString& description)
{
    close();
    if (m_isUndone || !m_context)
        return;
    m_isUndone = true;
    DataContext& context = *m_context;
    // What the writer thread committed is saved, not undone.
    context.finishSaveInBackground();
    // Insertions and deletions in the reverse of the order they were made in.
    for (auto note = m_records.rbegin(); note != m_records.rend(); ++note) {
        const std::shared_ptr<Record>& record = note->record;
        switch (note->change) {
        case Change::inserted: {
            // Not found means that the record has been saved or removed since, and its insertion
            // stays as it is.
            const auto at = std::find(context.m_inserted.begin(), context.m_inserted.end(), record);
            if (at != context.m_inserted.end()) {
                context.m_inserted.erase(at);
                record->detach();
            }
            break;
        }
        case Change::uninserted:
            if (!record->context()) {
                record->attach(&context, 0);
                context.m_inserted.push_back(record);
            }
            break;
        case Change::deleted:
            // Succeeds only while the deletion is unsaved. The record then gets back the pending
            // changes that `removeInternal` dropped, with their edit number.
            if (context.m_deleted.remove(record.get()) && note->hadChanges)
                context.m_changed.insert(record.get(), Pending{record, note->changedFields, note->changedRelationships, note->lastEdit});
            break;
        case Change::undeleted:
            if (record->context() == &context && record->rowId() != 0) {
                QSet<Record*> visited;
                context.removeInternal(record, visited);
            }
            break;
        }
    }
    for (const FieldNote& note : m_fields) {
        Record& record = *note.record;
        if (record.context() != &context || context.m_deleted.contains(&record))
            continue;
        // Changed again since the edit: the newer value stays.
        if (note.after && !(record.isExternalLoaded(note.field) && record.value(note.field) == *note.after))
            continue;
        if (note.wasLoaded)
            record.bindStoredValue(note.field, note.before);
        else if (note.wasPresent)
            record.markExternalPresent(note.field);
        else
            record.markExternalUnloaded(note.field);
        if (note.wasPending)
            continue;
        const auto pending = context.m_changed.find(&record);
        if (pending == context.m_changed.end())
            continue;
        // The field was clean before the edit, so it has no reason to be written any more. The
        // record leaves the pending list when neither fields nor links remain, and with it goes
        // the need to save.
        pending->fields.remove(note.field);
        if (pending->fields.isEmpty() && pending->relationships.isEmpty())
            context.m_changed.erase(pending);
    }
    // If the undone edit was all that could not be saved, the error is over, and clearing it also
    // stops the retry timer.
    if (!context.hasChanges())
        context.setSaveError(QString());
    emit context.editUndone(description);
}

}  // namespace tanvo
