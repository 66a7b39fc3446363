#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

#include <memory>

class QThreadPool;
template <typename T>
class QFuture;

namespace tanvo {

class DataContext;
class SqliteDatabase;
class SqliteStatement;
struct RecordType;

// One statement of a write made before it runs: its SQL, its values in parameter order (as
// `SqliteStatement::bind` takes them), and the texts given as their UTF-8, by parameter number
// (their place in `values` holds nothing).
struct StoreStatement {
    QString sql;
    QVariantList values;
    QHash<int, QByteArray> utf8;

    // Runs it on `database`; throws SqliteError.
    void run(SqliteDatabase& database) const;
    // Binds its values to `statement`, a statement prepared from `sql` (and reset, when it ran).
    void bind(SqliteStatement& statement) const;
};

// How a write on the store's writer thread ended.
struct StoreWriteResult {
    bool committed = false;
    // When not committed: why, in words a person can be shown ("the disk is full").
    QString reason;
    // When committed: the rows the statements gave back (a RETURNING clause), in order, each as
    // its columns' values by their storage class.
    QList<QVariantList> rows;
};

// The schema of a store: its record types, in order, and a version.
struct StoreSchema {
    QList<const RecordType*> types;
    QString version = QStringLiteral("1.0.0");

    const RecordType* type(QStringView name) const;
};

// One persistent object store: a SQLite file with one table per record type (one column per
// stored field, in declaration order), a side table for externally stored bytes and a table of
// store metadata. Opening creates missing tables and columns; nothing is ever dropped. The file
// runs in WAL mode with full synchronous commits, so a crash or kill at any moment leaves the
// last committed save intact (a caller may defer the disk's wait for records it can make again:
// `setCommitSync`). The log is folded back into the file on a worker, never inside a save, and
// kept short there (`isLogLong`).
class ModelContainer {
public:
    // Opens or creates the store at `path`; throws StoreError when it cannot be opened.
    ModelContainer(const QString& path, StoreSchema schema);
    ~ModelContainer();
    ModelContainer(const ModelContainer&) = delete;
    ModelContainer& operator=(const ModelContainer&) = delete;

    const StoreSchema& schema() const { return m_schema; }
    const QString& path() const { return m_path; }
    // The context the whole application works in (main thread).
    DataContext& mainContext();

    // Folds the write-ahead log back into the store file and empties the log, so the store file
    // alone holds every saved record (a copy of it is a whole backup). False, with a log line,
    // when a reader kept part of the log from being folded in.
    bool checkpoint();

    // How the commits from now on wait for the disk. `full`, the store's own setting: a commit
    // returns once it is on the disk. `deferred`: a commit returns once it is in the write-ahead
    // log, and reaches the disk with the next full commit or checkpoint. The file stays
    // consistent either way, and an application crash or kill loses nothing; a power loss or
    // system crash may take the last deferred commits with it. Only for saves of records that
    // are made again from others (the search index, the contacts and addresses the contacts
    // rebuild fills in from meetings), never for the user's own.
    enum class CommitSync { full, deferred };
    void setCommitSync(CommitSync sync);

    // Brings every commit made so far to the disk, the deferred ones included, on a worker: the
    // thread that asks is not held. True once they are there; false (with a log line) when the
    // log could not be read.
    QFuture<bool> syncToDiskInBackground();

    // Whether the write-ahead log is longer than its limit (16 MB). The log is emptied on a
    // worker once no commit came for a while; a long run of commits keeps it growing meanwhile,
    // so work that commits again and again (an import saved a part at a time) waits between two
    // commits for `shortenLogInBackground` when the log is long.
    bool isLogLong() const;
    // Empties a long write-ahead log on a worker once all of it is in the store file; true once
    // the log is short. A write under way or a reader still on the log keep it from being emptied
    // (they are not waited for). The thread that asks is not held.
    QFuture<bool> shortenLogInBackground();

    // The commits deferred for as long as it lives (when `deferred`), then full again.
    class DeferredCommits {
    public:
        DeferredCommits(ModelContainer& container, bool deferred);
        ~DeferredCommits();
        DeferredCommits(const DeferredCommits&) = delete;
        DeferredCommits& operator=(const DeferredCommits&) = delete;

    private:
        ModelContainer& m_container;
        bool m_deferred;
    };

    // Runs `statements` in order in one transaction on the store's writer thread, over a
    // connection of its own, and commits as the commits of this container do (`setCommitSync`):
    // the thread that asks is not held by the write nor by the disk. Writes run one at a time, in
    // the order asked, all of them on that thread: a thread that waits on the future waits for
    // the writes before it too. The main connection reads what they committed once they
    // finished. The result holds the rows the statements returned.
    QFuture<StoreWriteResult> writeInBackground(QList<StoreStatement> statements);
    // Waits until no write asked of the writer thread runs or waits.
    void waitForBackgroundWrites();

    // For DataContext.
    SqliteDatabase& database() { return *m_database; }
    static QString tableName(const RecordType& type);
    static QString columnName(const QString& field);
    static QString relationshipColumnName(const QString& relationship);

private:
    void createTables();

    QString m_path;
    StoreSchema m_schema;
    std::unique_ptr<SqliteDatabase> m_database;
    CommitSync m_commitSync = CommitSync::full;
    // The writer thread and its connection, made at its first write and used on that thread
    // alone (one write at a time).
    std::unique_ptr<QThreadPool> m_writer;
    std::unique_ptr<SqliteDatabase> m_writerDatabase;
    std::unique_ptr<DataContext> m_mainContext;
};

}  // namespace tanvo
