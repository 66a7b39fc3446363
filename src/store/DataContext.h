#pragma once

#include "models/Record.h"
#include "store/FetchDescriptor.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QTimer;

namespace tanvo {

class ModelContainer;
struct StoreStatement;

// What one save wrote of one record type.
struct SavedRecords {
    QList<std::shared_ptr<Record>> inserted;
    QList<std::shared_ptr<Record>> changed;
    // No longer in the context; their stored values stay readable.
    QList<std::shared_ptr<Record>> deleted;

    // Several saves as one: each record once, in the order the saves first wrote it, as deleted
    // when its last save deleted it and as changed otherwise (a record inserted by one save and
    // changed by the next is changed).
    static SavedRecords combined(const QList<SavedRecords>& saves);
};

// A data context over one store, used on the main thread. It hands out one object per stored row
// (fetching a row that is already in memory returns that object, unsaved edits included), tracks
// inserted, changed and deleted records, and writes all of them in one transaction on `save`.
// Fetches see pending changes: inserted records are included, deleted ones left out, and
// conditions are evaluated on the records' current values. After each save `recordsChanged` is
// emitted once per record type that changed, which live queries re-run on.
//
// Errors of the store throw `StoreError`; a failed save rolls its transaction back and keeps
// the pending changes, so the caller can retry or `rollback`.
class DataContext : public QObject, public RecordContext {
    Q_OBJECT

public:
    explicit DataContext(ModelContainer& container, QObject* parent = nullptr);
    ~DataContext() override;

    ModelContainer& container() const { return m_container; }

    void insert(const std::shared_ptr<Record>& record);
    // Deletes the record on the next save, following the delete rules of its relationships.
    void remove(const std::shared_ptr<Record>& record);

    QList<std::shared_ptr<Record>> fetch(const RecordType& type, const FetchDescriptor& descriptor = {});
    template <typename T>
    QList<std::shared_ptr<T>> fetch(const FetchDescriptor& descriptor = {})
    {
        QList<std::shared_ptr<T>> typed;
        const auto records = fetch(T::schema(), descriptor);
        typed.reserve(records.size());
        for (const auto& record : records)
            typed.append(std::static_pointer_cast<T>(record));
        return typed;
    }
    qsizetype fetchCount(const RecordType& type, const FetchDescriptor& descriptor = {});
    // The stored records of `rows` (store row identifiers, `Record::rowId`) in that order, those
    // in memory as they are (unsaved edits included), the others read: for an index that knows
    // which rows it wants. A row no longer stored is left out; a deleted record that is not yet
    // saved is not (the caller asks for the rows it knows to be wanted). Throws `StoreError`.
    QList<std::shared_ptr<Record>> fetchRows(const RecordType& type, const QList<qint64>& rows);
    // What the next save would write of `type`: the records inserted (in the order inserted),
    // changed and deleted since the last save.
    SavedRecords unsavedRecords(const RecordType& type) const;

    // The values of `fields` of every record of `type`, one list per record in the order of
    // `fields`, ordered by `sortBy` (then by storage order), without materialising records: for
    // lists that read a few fields of many records. Values are those a record would hold; pending
    // changes count as in `fetch` (unsaved edits give their current values, inserted records are
    // included, deleted ones left out). Externally stored fields cannot be read this way. Throws
    // `StoreError` for an unknown type or field.
    QList<QVariantList> fetchValues(const RecordType& type, const QStringList& fields, const QList<SortKey>& sortBy = {});
    // Whether some record of `type` holds a value of `field` for which `holds` is true. The
    // stored values are read one at a time until the first that holds: a question about a long
    // text of thousands of records reads only as many as it must. Pending changes count as in
    // `fetchValues`; the same fields can be asked about, and the same errors thrown.
    bool containsValue(const RecordType& type, const QString& field, const std::function<bool(const QVariant&)>& holds);
    template <typename T>
    qsizetype fetchCount(const FetchDescriptor& descriptor = {}) { return fetchCount(T::schema(), descriptor); }

    // When a save tells the live queries (`recordsChanged`): at once, or when the work that
    // saved calls `announceSavedChanges`. Work that saves many times in a row (a calendar import
    // in slices) saves quietly and announces once at its end, so the views re-run once and not
    // per slice; `recordsSaved` still follows every save.
    enum class Announcement { now, later };
    void save(Announcement announcement = Announcement::now);
    // Saves as `save` does without holding this thread for the write: the statements are made
    // here and run in one transaction on the store's writer thread (`writeInBackground`). Once
    // it ended, on this thread, the context takes the result in as `save` would (the records
    // saved, `recordsSaved`, `recordsChanged` and `didSave` emitted) and then calls `done` with
    // the failure's text, empty once committed; after a failure the changes stay pending, as
    // after a failed `save`. A record edited while it is written stays changed for the next
    // save. Only edits of stored records are written this way: with records inserted or
    // deleted it saves at once, as `save` does, and calls `done` before it returns. Asked for
    // while a write runs there, it does not wait for it here: it follows that write, with the
    // changes pending then, once it ended (saves asked for meanwhile go together, in the order
    // asked). Any other save, a rollback, or the context's end first waits for the writes still
    // running or waiting to run.
    void saveInBackground(std::function<void(const QString& failure)> done);
    // Whether a save is running on the writer thread or waits to.
    bool isSavingInBackground() const;
    // Emits `recordsChanged` for every type that quiet saves wrote and no save has announced
    // since.
    void announceSavedChanges();
    // Discards every unsaved change: inserted records leave the context, changed ones take their
    // stored values again, deleted ones come back.
    void rollback();

    // One edit that a failed save can undo alone, leaving every other unsaved change of the
    // context pending for a later save (one failed save fails them all: they are written in one
    // transaction). Made before the edit; while it is open (from its making to `close`, and
    // again from `reopen` to `close`) the context notes what the edit replaces: the value each
    // field of a stored record held before its first change, each record inserted and each
    // record deleted. `undo` puts those back. A field changed again after the edit closed keeps
    // its newer value: a later edit's change is not undone with this one. Changes of to-one
    // relationships are not noted. Several edits may be open at once; each notes what it sees.
    // Main thread; once its context is gone it does nothing.
    class UndoableEdit {
    public:
        explicit UndoableEdit(DataContext& context);
        ~UndoableEdit();
        UndoableEdit(const UndoableEdit&) = delete;
        UndoableEdit& operator=(const UndoableEdit&) = delete;

        // Stops noting; what was noted is kept for `undo`.
        void close();
        // Notes again: for a change the edit makes later (a long list's text, once a worker
        // encoded it).
        void reopen();
        // Stores, as part of the edit, what its records keep to be worked out later (a long
        // list's text), which a save would store first.
        void completePendingValues();
        // Puts back what the edit replaced (once; it closes the edit first). Without anything
        // else left unsaved, the context's save error clears. `description` says what was
        // undone and why, in the user's words ("Couldn't save the action item: the disk is
        // full. The change was undone."), for whoever tells of the context's undone edits
        // (`editUndone`); it may be empty.
        void undo(const QString& description = {});

    private:
        friend class DataContext;
        struct FieldNote {
            std::shared_ptr<Record> record;
            int field = 0;
            // The value before the edit, when it was loaded (an externally stored value not yet
            // read is put back as unread, present or absent as it was).
            QVariant before;
            bool wasLoaded = true;
            bool wasPresent = true;
            // Whether the field held an unsaved change already.
            bool wasPending = false;
            // The value the edit left, taken when it closed.
            std::optional<QVariant> after;
        };
        enum class Change { inserted, uninserted, deleted, undeleted };
        struct RecordNote {
            Change change;
            std::shared_ptr<Record> record;
            // A deleted record's unsaved changes, which the deletion dropped.
            bool hadChanges = false;
            QSet<int> changedFields;
            QSet<int> changedRelationships;
            quint64 lastEdit = 0;
        };

        void noteField(Record& record, int field);
        void note(Change change, const std::shared_ptr<Record>& record);

        QPointer<DataContext> m_context;
        bool m_isOpen = false;
        bool m_isUndone = false;
        std::vector<FieldNote> m_fields;
        // Where each noted field's note is in `m_fields`.
        QHash<std::pair<const Record*, int>, size_t> m_notedFields;
        std::vector<RecordNote> m_records;
    };
    bool hasChanges() const;
    // Whether records of `type` are inserted, changed or deleted and not yet saved.
    bool hasChanges(const RecordType& type) const { return hasPendingChanges(type); }
    // Whether `record` is inserted, changed or deleted and not yet saved.
    bool hasChanges(const Record& record) const;
    bool isDeleted(const Record& record) const;
    // How many rows the context knows the objects of, entries of records gone and not yet
    // dropped included (for the tests): records nobody holds any more leave it by and by.
    qsizetype identityEntryCount() const;

    // With autosave on, pending changes are also saved shortly after they are made (edits of
    // stored records alone on the writer thread, as `saveInBackground` does; a failure is told by
    // `autosaveFailed` and `saveError`), and after a failed save they are tried again every
    // `saveRetryIntervalMs` until a save succeeds.
    void setAutosaveEnabled(bool enabled);
    bool isAutosaveEnabled() const { return m_autosaveEnabled; }
    static constexpr int saveRetryIntervalMs = 2000;
    // Why the last save failed, in words a person can be shown ("the disk is full");
    // empty once a save succeeded or nothing is left to save. Pending changes stay in the
    // context meanwhile.
    const QString& saveError() const { return m_saveError; }

    // RecordContext
    void recordWillChange(Record& record, int field) override;
    void recordDidChange(Record& record, int field) override;
    void relationshipDidChange(Record& record, int relationship) override;
    QVariant loadExternalValue(const Record& record, int field) override;

signals:
    // After a successful save, once per record type with inserted, changed or deleted records:
    // first `recordsSaved` with the records themselves (for lists that update the rows of just
    // those records), then `recordsChanged`.
    void recordsSaved(const QString& typeName, const tanvo::SavedRecords& records);
    void recordsChanged(const QString& typeName);
    void didSave();
    // An autosave failed (explicit saves throw instead).
    void autosaveFailed(const QString& message);
    // After every failed save (explicit or automatic, on this thread or the writer thread), also
    // one that fails for the reason the last gave, which `saveErrorChanged` does not announce: a
    // view whose record joined the unsaved changes since looks again. A save on the writer thread
    // emits it after its caller's `done` (an edit the caller undid is undone by then); `save`
    // emits it before it throws, and an undo that follows emits `editUndone`.
    void saveFailed(const QString& reason);
    // An undoable edit was put back (`UndoableEdit::undo`), with the description its maker gave.
    void editUndone(const QString& description);
    void saveErrorChanged();

private:
    struct Pending {
        std::shared_ptr<Record> record;
        QSet<int> fields;          // changed stored fields
        QSet<int> relationships;   // changed to-one relationships
        quint64 lastEdit = 0;      // the context's count of edits at the latest one
    };
    // A save running on the writer thread.
    struct SaveInFlight;
    using RowOf = std::function<QVariant(const std::shared_ptr<Record>&)>;

    void completePendingValues();
    // The statements that store the changed records' fields and links; `rowOf` names the row of
    // a related record.
    QList<StoreStatement> changeStatements(const RowOf& rowOf) const;
    QList<StoreStatement> linkStatements(const std::shared_ptr<Record>& record, qint64 rowId, const QSet<int>* only,
                                         const RowOf& rowOf) const;
    void announceSave(const QSet<QString>& changedTypes, const QHash<QString, SavedRecords>& saved, Announcement announcement);
    // Waits for the save running on the writer thread, if any, and takes its result in; then
    // starts the saves that waited for it.
    void finishSaveInBackground();
    // Waits until no save runs on the writer thread or waits to: those waiting run in turn.
    void finishBackgroundSaves();
    // `saveInBackground` with no write running.
    void startSaveInBackground(std::function<void(const QString& failure)> done);
    void startWaitingSaves();

    std::shared_ptr<Record> materialise(const RecordType& type, qint64 rowId, class SqliteStatement& row);
    std::shared_ptr<Record> fetchByRowId(const RecordType& type, qint64 rowId);
    QList<std::shared_ptr<Record>> materialiseRows(const RecordType& type, const QList<qint64>& rows);
    void resolveRelationships(const std::shared_ptr<Record>& record, const QVariantList& foreignKeys);
    bool matches(const Record& record, const FetchDescriptor& descriptor) const;
    void sortRecords(QList<std::shared_ptr<Record>>& records, const RecordType& type, const QList<SortKey>& keys) const;
    bool hasPendingChanges(const RecordType& type) const;
    void removeInternal(const std::shared_ptr<Record>& record, QSet<Record*>& visited);
    void reloadStoredValues(const std::shared_ptr<Record>& record);
    void scheduleAutosave();
    void setSaveError(const QString& error);
    void forget(Record& record);
    // Notes one more entry of the identity table; now and then (after as many entries as the
    // table held at the last time) the entries of records that are gone are dropped.
    void noteIdentityEntry();
    void dropGoneIdentities();
    void announce(const QSet<QString>& types);
    QString selectColumns(const RecordType& type) const;
    void bindRow(Record& record, class SqliteStatement& row, int firstColumn, QVariantList& foreignKeys);

    ModelContainer& m_container;
    // One entry per row handed out. An entry outlives its record until it is dropped: the
    // record's own block (made with its control block in one allocation) is freed only then, so
    // a walk that fetched every meeting once would otherwise keep tens of megabytes of them.
    QHash<const RecordType*, QHash<qint64, std::weak_ptr<Record>>> m_identity;
    qsizetype m_identityEntriesSinceDrop = 0;
    qsizetype m_identityEntriesAtDrop = 0;
    // Records of types with relationships are kept alive by the context, so both sides of a
    // relationship stay reachable from either one.
    QHash<Record*, std::shared_ptr<Record>> m_retained;
    std::vector<std::shared_ptr<Record>> m_inserted;
    QHash<Record*, Pending> m_changed;
    QHash<Record*, std::shared_ptr<Record>> m_deleted;
    bool m_autosaveEnabled = false;
    QTimer* m_autosaveTimer = nullptr;
    QTimer* m_retryTimer = nullptr;
    QString m_saveError;
    bool m_materialising = false;
    // Types written by quiet saves and not yet announced.
    QSet<QString> m_unannounced;
    quint64 m_edits = 0;
    std::unique_ptr<SaveInFlight> m_inFlight;
    // The callers of the saves asked for while the write in flight runs, in the order asked.
    QList<std::function<void(const QString&)>> m_waitingSaves;
    // The undoable edits open now, each noting what the context's changes replace.
    QList<UndoableEdit*> m_openEdits;
};

}  // namespace tanvo
