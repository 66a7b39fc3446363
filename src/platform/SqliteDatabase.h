#pragma once

#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QString>
#include <QVariant>

#include <memory>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace tanvo {

// The one owner of the sqlite3 C API. Errors throw `SqliteError` with SQLite's message and the
// statement that failed. A database object is used from one thread at a time.
class SqliteError : public std::runtime_error {
public:
    // `reason`: SQLite's message alone, without the statement or file (empty: the message).
    SqliteError(const QString& message, int code, const QString& reason = {});
    int code() const { return m_code; }
    // What failed in words a person can be shown: "the disk is full" where SQLite found no room
    // to grow the file, otherwise SQLite's message ("attempt to write a readonly database").
    const QString& reason() const { return m_reason; }
    // The file is not a database or its content is damaged (truncated, garbage, a torn page),
    // as opposed to a failure around it (permissions, a full disk, a lock).
    bool isDamage() const;

private:
    int m_code;
    QString m_reason;
};

class SqliteStatement {
public:
    SqliteStatement(sqlite3* database, const QString& sql);
    ~SqliteStatement();
    SqliteStatement(SqliteStatement&& other) noexcept;
    SqliteStatement& operator=(SqliteStatement&&) = delete;
    SqliteStatement(const SqliteStatement&) = delete;

    // Parameters are numbered from 1. A null QVariant binds NULL; QByteArray binds a blob;
    // bool and integers bind integers; double binds a real; everything else binds text.
    void bind(int index, const QVariant& value);
    void bindText(int index, const QString& text);
    // Binds text given as its UTF-8 (valid UTF-8, as `QString::toUtf8` gives).
    void bindUtf8Text(int index, const QByteArray& utf8);
    void bindBlob(int index, const QByteArray& bytes);
    void bindInt(int index, qint64 value);
    void bindDouble(int index, double value);
    void bindNull(int index);

    // Advances to the next row; false when done.
    bool step();
    // Runs to completion, ignoring rows.
    void run();
    void reset();

    int columnCount() const;
    bool isNull(int column) const;
    qint64 columnInt(int column) const;
    double columnDouble(int column) const;
    QString columnText(int column) const;
    // The column's text as SQLite holds it (UTF-8), without a copy: valid until the statement
    // moves to another row.
    std::string_view columnUtf8(int column) const;
    QByteArray columnBlob(int column) const;
    // The column's value by its storage class (NULL gives an invalid QVariant).
    QVariant columnValue(int column) const;

private:
    sqlite3* m_database;
    sqlite3_stmt* m_statement = nullptr;
    QString m_sql;
    // The bytes of texts and blobs bound, which SQLite reads in place until the statement is
    // reset or finalised: a value of megabytes is not copied once more for SQLite.
    QList<QByteArray> m_boundBytes;
};

class SqliteDatabase {
public:
    enum class Mode { ReadWriteCreate, ReadOnly };

    // Opens (or creates) the file; throws SqliteError when it cannot be opened, also when an
    // existing file is shorter than its header says (SQLite itself would only fail on the first
    // read of a missing page, long after the start).
    explicit SqliteDatabase(const QString& path, Mode mode = Mode::ReadWriteCreate);
    ~SqliteDatabase();
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;

    const QString& path() const { return m_path; }
    sqlite3* handle() const { return m_database; }

    // Runs one or more statements without parameters.
    void execute(const QString& sql);
    SqliteStatement prepare(const QString& sql);
    qint64 lastInsertRowId() const;
    int changes() const;
    // A full checkpoint of a database in WAL mode that also empties the log file: the database
    // file alone then holds everything committed. False (with a log line) when it could not
    // complete, a reader holding part of the log; a database not in WAL mode has nothing to do.
    // A checkpoint running on the worker (`checkpointOnWorker`) is waited for first.
    bool checkpoint();

    // From now on the write-ahead log is folded back into the file on a worker of its own, over
    // a connection of its own, once a commit leaves the log at `logPages` pages or more (SQLite's
    // own threshold), instead of inside that commit on this connection's thread. A commit still
    // returns once it is in the log as its synchronous setting says, so a saved record is as
    // durable as before and this connection reads it at once; only copying the log's pages into
    // the file and the disk's waits for that leave the committing thread. For a database in WAL
    // mode.
    //
    // A log file longer than `logSizeLimit` bytes is emptied on the worker once all of it is in
    // the file and no commit came for a while (it tries again later, less and less often, while
    // a write under way or a reader still on the log stand in the way: it waits for neither). A
    // long run of commits keeps it from being emptied: work that commits again and again waits
    // between two of them for `shortenLogOnWorker` once `isLogLong`.
    static constexpr qint64 defaultLogSizeLimit = 16 << 20;
    void checkpointOnWorker(int logPages = 1000, qint64 logSizeLimit = defaultLogSizeLimit);
    // Waits until no checkpoint runs or is queued on the worker (one waiting to be tried again
    // is dropped: the caller checkpoints itself).
    void waitForWorkerCheckpoint();
    // Runs a checkpoint on the worker (see `checkpointOnWorker`, started here when it was not)
    // after the ones asked before it, whatever the log's length. It waits for the disk as a full
    // commit does, so once it gave true every commit made before it was asked, those under a
    // synchronous setting that does not wait for the disk included, is on the disk. The calling
    // thread is not held.
    QFuture<bool> checkpointOnWorkerNow();
    // Whether the write-ahead log file is longer than the limit `checkpointOnWorker` was given
    // (false before it was called).
    bool isLogLong() const;
    // Runs a checkpoint on the worker (started here when it was not) after the ones asked before
    // it, and empties a log longer than its limit, unless a write under way or a reader still on
    // the log stand in the way (neither is waited for; the worker tries again later). True once
    // the log is no longer than its limit. The calling thread is not held.
    QFuture<bool> shortenLogOnWorker();

    // A transaction that rolls back unless committed.
    class Transaction {
    public:
        explicit Transaction(SqliteDatabase& database);
        ~Transaction();
        void commit();

    private:
        SqliteDatabase& m_database;
        bool m_done = false;
    };

private:
    class WorkerCheckpoints;

    sqlite3* m_database = nullptr;
    QString m_path;
    std::unique_ptr<WorkerCheckpoints> m_workerCheckpoints;
};

}  // namespace tanvo
