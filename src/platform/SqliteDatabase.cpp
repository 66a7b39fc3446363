#include "platform/SqliteDatabase.h"

#include "platform/Log.h"

#include <QFile>
#include <QFileInfo>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <QtEndian>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

namespace tanvo {
namespace {

[[noreturn]] void raise(sqlite3* database, int code, const QString& context)
{
    const QString message = database ? QString::fromUtf8(sqlite3_errmsg(database))
                                     : QString::fromUtf8(sqlite3_errstr(code));
    throw SqliteError(QStringLiteral("%1 (%2)").arg(message, context), code, message);
}

// The length the database header gives the file, when the header is there and vouches for it;
// a file whose write-ahead log still holds pages is left to SQLite's own recovery.
std::optional<qint64> headerFileLength(const QString& path)
{
    const QFileInfo wal(path + QStringLiteral("-wal"));
    if (wal.exists() && wal.size() > 0)
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray header = file.read(100);
    if (header.size() < 100 || !header.startsWith(QByteArrayLiteral("SQLite format 3\0")))
        return std::nullopt;
    const auto u32 = [&](int offset) { return qFromBigEndian<quint32>(header.constData() + offset); };
    const quint32 pageSize = qFromBigEndian<quint16>(header.constData() + 16) == 1 ? 65536u
                                                                                    : qFromBigEndian<quint16>(header.constData() + 16);
    // The page count is valid only while the change counter matches "version valid for".
    if (u32(28) == 0 || u32(24) != u32(92))
        return std::nullopt;
    return qint64(u32(28)) * pageSize;
}

}  // namespace

SqliteError::SqliteError(const QString& message, int code, const QString& reason)
    : std::runtime_error(message.toStdString()),
      m_code(code),
      m_reason((code & 0xff) == SQLITE_FULL ? QStringLiteral("the disk is full") : reason.isEmpty() ? message : reason)
{
}

bool SqliteError::isDamage() const
{
    const int primary = m_code & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

SqliteStatement::SqliteStatement(sqlite3* database, const QString& sql)
    : m_database(database), m_sql(sql)
{
    const QByteArray utf8 = sql.toUtf8();
    const int code = sqlite3_prepare_v2(database, utf8.constData(), int(utf8.size()), &m_statement, nullptr);
    if (code != SQLITE_OK)
        raise(database, code, sql);
}

SqliteStatement::~SqliteStatement()
{
    if (m_statement)
        sqlite3_finalize(m_statement);
}

SqliteStatement::SqliteStatement(SqliteStatement&& other) noexcept
    : m_database(other.m_database), m_statement(other.m_statement), m_sql(std::move(other.m_sql)),
      m_boundBytes(std::move(other.m_boundBytes))
{
    other.m_statement = nullptr;
}

void SqliteStatement::bind(int index, const QVariant& value)
{
    if (!value.isValid() || value.isNull()) {
        bindNull(index);
        return;
    }
    switch (value.typeId()) {
    case QMetaType::QByteArray:
        bindBlob(index, value.toByteArray());
        break;
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        bindInt(index, value.toLongLong());
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        bindDouble(index, value.toDouble());
        break;
    default:
        bindText(index, value.toString());
        break;
    }
}

void SqliteStatement::bindText(int index, const QString& text)
{
    bindUtf8Text(index, text.toUtf8());
}

void SqliteStatement::bindUtf8Text(int index, const QByteArray& utf8)
{
    m_boundBytes.append(utf8);
    const QByteArray& bound = m_boundBytes.constLast();
    const int code = sqlite3_bind_text(m_statement, index, bound.isNull() ? "" : bound.constData(), int(bound.size()), SQLITE_STATIC);
    if (code != SQLITE_OK)
        raise(m_database, code, m_sql);
}

void SqliteStatement::bindBlob(int index, const QByteArray& bytes)
{
    // An empty but present blob must stay distinct from NULL.
    static const char empty = 0;
    m_boundBytes.append(bytes);
    const int code = sqlite3_bind_blob(m_statement, index, bytes.isEmpty() ? &empty : m_boundBytes.constLast().constData(),
                                       int(bytes.size()), SQLITE_STATIC);
    if (code != SQLITE_OK)
        raise(m_database, code, m_sql);
}

void SqliteStatement::bindInt(int index, qint64 value)
{
    const int code = sqlite3_bind_int64(m_statement, index, value);
    if (code != SQLITE_OK)
        raise(m_database, code, m_sql);
}

void SqliteStatement::bindDouble(int index, double value)
{
    const int code = sqlite3_bind_double(m_statement, index, value);
    if (code != SQLITE_OK)
        raise(m_database, code, m_sql);
}

void SqliteStatement::bindNull(int index)
{
    const int code = sqlite3_bind_null(m_statement, index);
    if (code != SQLITE_OK)
        raise(m_database, code, m_sql);
}

bool SqliteStatement::step()
{
    const int code = sqlite3_step(m_statement);
    if (code == SQLITE_ROW)
        return true;
    if (code == SQLITE_DONE)
        return false;
    raise(m_database, code, m_sql);
}

void SqliteStatement::run()
{
    while (step()) {
    }
}

void SqliteStatement::reset()
{
    sqlite3_reset(m_statement);
    sqlite3_clear_bindings(m_statement);
    m_boundBytes.clear();
}

int SqliteStatement::columnCount() const { return sqlite3_column_count(m_statement); }
bool SqliteStatement::isNull(int column) const { return sqlite3_column_type(m_statement, column) == SQLITE_NULL; }
qint64 SqliteStatement::columnInt(int column) const { return sqlite3_column_int64(m_statement, column); }
double SqliteStatement::columnDouble(int column) const { return sqlite3_column_double(m_statement, column); }

QString SqliteStatement::columnText(int column) const
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
    return QString::fromUtf8(text, sqlite3_column_bytes(m_statement, column));
}

std::string_view SqliteStatement::columnUtf8(int column) const
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
    if (!text)
        return {};
    return std::string_view(text, std::size_t(sqlite3_column_bytes(m_statement, column)));
}

QByteArray SqliteStatement::columnBlob(int column) const
{
    const auto* data = static_cast<const char*>(sqlite3_column_blob(m_statement, column));
    const int size = sqlite3_column_bytes(m_statement, column);
    if (!data)
        return QByteArray("", 0);
    return QByteArray(data, size);
}

QVariant SqliteStatement::columnValue(int column) const
{
    switch (sqlite3_column_type(m_statement, column)) {
    case SQLITE_INTEGER:
        return QVariant(columnInt(column));
    case SQLITE_FLOAT:
        return QVariant(columnDouble(column));
    case SQLITE_TEXT:
        return QVariant(columnText(column));
    case SQLITE_BLOB:
        return QVariant(columnBlob(column));
    default:
        return QVariant();
    }
}

namespace {

// SQLite counts every allocation of every connection under one process-wide lock unless told
// not to before it starts; nothing here reads those counts, and parallel reads of the store
// waited on that lock at each row.
void configureSqliteOnce()
{
    static const bool configured = [] {
        sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);  // refused (and harmless) once SQLite has started
        return true;
    }();
    (void)configured;
}

}  // namespace

SqliteDatabase::SqliteDatabase(const QString& path, Mode mode)
    : m_path(path)
{
    configureSqliteOnce();
    const int flags = mode == Mode::ReadOnly ? SQLITE_OPEN_READONLY
                                             : (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    const int code = sqlite3_open_v2(path.toUtf8().constData(), &m_database, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    if (code != SQLITE_OK) {
        const QString message = m_database ? QString::fromUtf8(sqlite3_errmsg(m_database))
                                           : QString::fromUtf8(sqlite3_errstr(code));
        if (m_database)
            sqlite3_close(m_database);
        m_database = nullptr;
        throw SqliteError(QStringLiteral("%1 (%2)").arg(message, path), code, message);
    }
    sqlite3_busy_timeout(m_database, 5000);
    sqlite3_extended_result_codes(m_database, 1);
    if (const auto expected = headerFileLength(path); expected && QFileInfo(path).size() < *expected) {
        sqlite3_close(m_database);
        m_database = nullptr;
        throw SqliteError(QStringLiteral("The database file is truncated: its header gives %1 bytes, the file holds %2 (%3)")
                              .arg(*expected)
                              .arg(QFileInfo(path).size())
                              .arg(path),
                          SQLITE_CORRUPT);
    }
}

// Checkpoints of one database file, run one at a time on a thread of their own over a
// connection opened for each run. A commit that leaves the log long asks for one; asks made while
// one is queued are the same ask, and a commit made while one runs queues the next.
//
// A checkpoint copies the log into the file without holding up writers or readers, but the log
// is written from its start again only by a commit that begins after a checkpoint copied all of
// it, and its file never shrinks by itself: in a long run of commits (an address book of 400,000
// people saved a part at a time) each commit began before the checkpoint the last one asked for
// had ended, and the log grew to many times the store and stayed so. So a log file longer than
// its limit is emptied here once all of it is in the file. Not right after a commit, while more
// may come: emptying holds them up while it cuts the file (the file system's wait) and copies
// what they wrote first (the disk's). But once no commit came for a while, or when work that
// commits again and again asks for it between two commits (`shortenNow`). It waits for nobody: a
// write under way or a reader still on the log make it give up at once, and it is tried again
// later, less and less often.
class SqliteDatabase::WorkerCheckpoints {
public:
    WorkerCheckpoints(const QString& path, int logPages, qint64 logSizeLimit)
        : m_path(path), m_logPath(path + QStringLiteral("-wal")), m_logPages(logPages), m_logSizeLimit(logSizeLimit)
    {
        m_pool.setMaxThreadCount(1);
        m_pool.setExpiryTimeout(30'000);
    }
    ~WorkerCheckpoints()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_isStopping = true;
        }
        m_retryWake.notify_all();
        m_pool.waitForDone();
    }

    // SQLite's hook after each commit, on the committing thread.
    static int afterCommit(void* context, sqlite3*, const char*, int logPages)
    {
        auto* checkpoints = static_cast<WorkerCheckpoints*>(context);
        if (logPages >= checkpoints->m_logPages)
            checkpoints->request();
        return SQLITE_OK;
    }

    bool isLogLong() const { return QFileInfo(m_logPath).size() > m_logSizeLimit; }

    // Waits for the checkpoints running or queued; a wait to empty the log later is dropped.
    void wait()
    {
        {
            const std::lock_guard lock(m_mutex);
            ++m_waitsForAll;
        }
        m_retryWake.notify_all();
        m_pool.waitForDone();
        const std::lock_guard lock(m_mutex);
        --m_waitsForAll;
    }

    // A checkpoint run after those asked before it.
    QFuture<bool> runNow()
    {
        return runOnce(Moment::afterCommit, [](const Outcome& outcome) { return outcome.isDone; });
    }

    // A checkpoint that also empties a long log, run after those asked before it.
    QFuture<bool> shortenNow()
    {
        return runOnce(Moment::quiet, [](const Outcome& outcome) { return outcome.isDone && !outcome.isLogLeftLong; });
    }

private:
    // Whether commits may be coming (one just asked for the run) or none is (none came for a
    // while, or the work that would commit asked for the run and waits for it).
    enum class Moment { afterCommit, quiet };
    struct Outcome {
        bool isDone = false;
        // The log file is longer than its limit still.
        bool isLogLeftLong = false;
    };
    static constexpr std::chrono::milliseconds firstRetryDelay{250};
    static constexpr std::chrono::milliseconds longestRetryDelay{30'000};

    QFuture<bool> runOnce(Moment moment, bool (*answer)(const Outcome&))
    {
        noteQueued();
        return QtConcurrent::run(&m_pool, [this, moment, answer] {
            noteStarted();
            const Outcome outcome = run(moment);
            // Tried again later.
            if (outcome.isLogLeftLong)
                request();
            return answer(outcome);
        });
    }

    void request()
    {
        if (m_queued.exchange(true))
            return;
        noteQueued();
        m_pool.start([this] {
            noteStarted();
            m_queued = false;
            runUntilTheLogIsShort();
        });
    }

    void runUntilTheLogIsShort()
    {
        std::chrono::milliseconds delay = firstRetryDelay;
        Moment moment = Moment::afterCommit;
        while (run(moment).isLogLeftLong && waitToRetry(delay)) {
            // No commit asked for a run meanwhile.
            moment = Moment::quiet;
            delay = std::min(delay * 2, longestRetryDelay);
        }
    }

    // A run waiting to try again gives way to the ones queued behind it.
    void noteQueued()
    {
        {
            const std::lock_guard lock(m_mutex);
            ++m_queuedRuns;
        }
        m_retryWake.notify_all();
    }

    void noteStarted()
    {
        const std::lock_guard lock(m_mutex);
        --m_queuedRuns;
    }

    // False when cut short: the database closes, its checkpoints are waited for, or another run
    // is queued (which runs next).
    bool waitToRetry(std::chrono::milliseconds delay)
    {
        std::unique_lock lock(m_mutex);
        return !m_retryWake.wait_for(lock, delay, [this] { return m_isStopping || m_waitsForAll > 0 || m_queuedRuns > 0; });
    }

    Outcome run(Moment moment) const
    {
        sqlite3* connection = nullptr;
        // Never created here: a file that went away is not made again as an empty one.
        int code = sqlite3_open_v2(m_path.toUtf8().constData(), &connection, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        if (code == SQLITE_OK) {
            sqlite3_busy_timeout(connection, 5000);
            // A read opens the log; the copy waits for the disk as a full commit does.
            code = sqlite3_exec(connection, "PRAGMA synchronous=FULL; SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
        }
        int logFrames = 0;
        int checkpointed = 0;
        if (code == SQLITE_OK)
            code = sqlite3_wal_checkpoint_v2(connection, nullptr, SQLITE_CHECKPOINT_PASSIVE, &logFrames, &checkpointed);
        Outcome outcome;
        outcome.isDone = code == SQLITE_OK;
        // Busy: the other connection's worker is checkpointing the same file.
        outcome.isLogLeftLong = (code == SQLITE_OK || code == SQLITE_BUSY) && isLogLong();
        if (outcome.isLogLeftLong && moment == Moment::quiet && code == SQLITE_OK && checkpointed == logFrames) {
            // All of it is in the file: emptying it copies nothing unless a commit came meanwhile.
            // Busy (a write under way, a reader on the log) is not waited out.
            sqlite3_busy_timeout(connection, 0);
            const int emptied = sqlite3_wal_checkpoint_v2(connection, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
            outcome.isLogLeftLong = emptied != SQLITE_OK;
            if (emptied != SQLITE_OK && emptied != SQLITE_BUSY)
                code = emptied;
        }
        if (code != SQLITE_OK && code != SQLITE_BUSY) {
            Log::write(u"⚠️", u"SqliteDatabase",
                       QStringLiteral("Checkpoint of %1 on the worker failed: %2")
                           .arg(m_path, QString::fromUtf8(connection ? sqlite3_errmsg(connection) : sqlite3_errstr(code))));
        }
        sqlite3_close(connection);
        return outcome;
    }

    const QString m_path;
    const QString m_logPath;
    const int m_logPages;
    const qint64 m_logSizeLimit;
    std::atomic<bool> m_queued{false};
    std::mutex m_mutex;
    std::condition_variable m_retryWake;
    int m_queuedRuns = 0;
    int m_waitsForAll = 0;
    bool m_isStopping = false;
    QThreadPool m_pool;
};

SqliteDatabase::~SqliteDatabase()
{
    // A checkpoint still running reads this file through a connection of its own.
    if (m_workerCheckpoints) {
        sqlite3_wal_hook(m_database, nullptr, nullptr);
        m_workerCheckpoints.reset();
    }
    if (m_database)
        sqlite3_close_v2(m_database);
}

void SqliteDatabase::checkpointOnWorker(int logPages, qint64 logSizeLimit)
{
    if (m_workerCheckpoints)
        return;
    m_workerCheckpoints = std::make_unique<WorkerCheckpoints>(m_path, logPages, logSizeLimit);
    // The hook takes the place of SQLite's own checkpoint after a commit.
    sqlite3_wal_hook(m_database, &WorkerCheckpoints::afterCommit, m_workerCheckpoints.get());
}

void SqliteDatabase::waitForWorkerCheckpoint()
{
    if (m_workerCheckpoints)
        m_workerCheckpoints->wait();
}

QFuture<bool> SqliteDatabase::checkpointOnWorkerNow()
{
    checkpointOnWorker();
    return m_workerCheckpoints->runNow();
}

bool SqliteDatabase::isLogLong() const
{
    return m_workerCheckpoints && m_workerCheckpoints->isLogLong();
}

QFuture<bool> SqliteDatabase::shortenLogOnWorker()
{
    checkpointOnWorker();
    return m_workerCheckpoints->shortenNow();
}

void SqliteDatabase::execute(const QString& sql)
{
    char* error = nullptr;
    const int code = sqlite3_exec(m_database, sql.toUtf8().constData(), nullptr, nullptr, &error);
    if (code != SQLITE_OK) {
        const QString message = error ? QString::fromUtf8(error) : QString::fromUtf8(sqlite3_errstr(code));
        sqlite3_free(error);
        throw SqliteError(QStringLiteral("%1 (%2)").arg(message, sql), code, message);
    }
}

SqliteStatement SqliteDatabase::prepare(const QString& sql)
{
    return SqliteStatement(m_database, sql);
}

bool SqliteDatabase::checkpoint()
{
    waitForWorkerCheckpoint();
    int logFrames = 0;
    int checkpointed = 0;
    const int code = sqlite3_wal_checkpoint_v2(m_database, nullptr, SQLITE_CHECKPOINT_TRUNCATE, &logFrames, &checkpointed);
    if (code == SQLITE_OK)
        return true;
    Log::write(u"⚠️", u"SqliteDatabase",
               QStringLiteral("Checkpoint of %1 incomplete (%2 of %3 log frames): %4")
                   .arg(m_path)
                   .arg(checkpointed)
                   .arg(logFrames)
                   .arg(QString::fromUtf8(sqlite3_errmsg(m_database))));
    return false;
}

qint64 SqliteDatabase::lastInsertRowId() const { return sqlite3_last_insert_rowid(m_database); }
int SqliteDatabase::changes() const { return sqlite3_changes(m_database); }

SqliteDatabase::Transaction::Transaction(SqliteDatabase& database)
    : m_database(database)
{
    m_database.execute(QStringLiteral("BEGIN IMMEDIATE"));
}

SqliteDatabase::Transaction::~Transaction()
{
    if (!m_done) {
        try {
            m_database.execute(QStringLiteral("ROLLBACK"));
        } catch (const SqliteError&) {
        }
    }
}

void SqliteDatabase::Transaction::commit()
{
    m_database.execute(QStringLiteral("COMMIT"));
    m_done = true;
}

}  // namespace tanvo
