#include "store/ModelContainer.h"

#include "models/Record.h"
#include "platform/Log.h"
#include "platform/SqliteDatabase.h"
#include "store/DataContext.h"
#include "store/StoreError.h"

#include <QDir>
#include <QFileInfo>
#include <QFuture>
#include <QPromise>
#include <QSet>
#include <QThreadPool>

namespace tanvo {
namespace {

QString quoted(const QString& identifier)
{
    QString escaped = identifier;
    escaped.replace(u'"', QStringLiteral("\"\""));
    return u'"' + escaped + u'"';
}

QString sqlType(FieldType type)
{
    switch (type) {
    case FieldType::Bool:
    case FieldType::Integer:
        return QStringLiteral("INTEGER");
    case FieldType::Double:
    case FieldType::Date:
        return QStringLiteral("REAL");
    case FieldType::Bytes:
        return QStringLiteral("BLOB");
    case FieldType::Uuid:
    case FieldType::Text:
    case FieldType::TextList:
        return QStringLiteral("TEXT");
    }
    return QStringLiteral("TEXT");
}

// The literal default of a column added to an existing table, so old rows read the declared
// default. Generated defaults (fresh identifiers, the current time) have none.
QString sqlDefault(const FieldSpec& field)
{
    if (field.makeDefault || !field.defaultValue.isValid() || field.options & ExternalStorage)
        return {};
    switch (field.type) {
    case FieldType::Bool:
        return field.defaultValue.toBool() ? QStringLiteral(" DEFAULT 1") : QStringLiteral(" DEFAULT 0");
    case FieldType::Integer:
        return QStringLiteral(" DEFAULT %1").arg(field.defaultValue.toLongLong());
    case FieldType::Double:
        return QStringLiteral(" DEFAULT %1").arg(field.defaultValue.toDouble(), 0, 'g', 17);
    case FieldType::Text: {
        QString text = field.defaultValue.toString();
        text.replace(u'\'', QStringLiteral("''"));
        return QStringLiteral(" DEFAULT '%1'").arg(text);
    }
    default:
        return {};
    }
}

}  // namespace

const RecordType* StoreSchema::type(QStringView name) const
{
    for (const RecordType* candidate : types) {
        if (candidate->name == name)
            return candidate;
    }
    return nullptr;
}

QString ModelContainer::tableName(const RecordType& type) { return quoted(type.name); }
QString ModelContainer::columnName(const QString& field) { return quoted(field); }
QString ModelContainer::relationshipColumnName(const QString& relationship) { return quoted(QStringLiteral("_rel_") + relationship); }

ModelContainer::ModelContainer(const QString& path, StoreSchema schema)
    : m_path(path), m_schema(std::move(schema))
{
    try {
        QDir().mkpath(QFileInfo(path).absolutePath());
        m_database = std::make_unique<SqliteDatabase>(path);
        m_database->execute(QStringLiteral("PRAGMA journal_mode=WAL"));
        m_database->execute(QStringLiteral("PRAGMA synchronous=FULL"));
        // A save of megabytes leaves the log long: folding it back into the file (a copy of
        // every page and two waits for the disk) runs on a worker, not inside the save.
        m_database->checkpointOnWorker();
        m_database->execute(QStringLiteral("PRAGMA foreign_keys=OFF"));
        createTables();
    } catch (const SqliteError& error) {
        throw StoreError(error.isDamage() ? StoreError::Damaged : StoreError::OpenFailed, QString::fromUtf8(error.what()));
    }
    m_mainContext = std::make_unique<DataContext>(*this);
}

ModelContainer::~ModelContainer()
{
    m_mainContext.reset();
    waitForBackgroundWrites();
    m_writerDatabase.reset();
    // Fold the write-ahead log back into the file, so the next open reads one file.
    checkpoint();
}

void StoreStatement::bind(SqliteStatement& statement) const
{
    for (int i = 0; i < values.size(); ++i) {
        if (const auto text = utf8.constFind(i + 1); text != utf8.constEnd())
            statement.bindUtf8Text(i + 1, *text);
        else
            statement.bind(i + 1, values[i]);
    }
}

void StoreStatement::run(SqliteDatabase& database) const
{
    auto statement = database.prepare(sql);
    bind(statement);
    statement.run();
}

QFuture<StoreWriteResult> ModelContainer::writeInBackground(QList<StoreStatement> statements)
{
    if (!m_writer) {
        m_writer = std::make_unique<QThreadPool>();
        m_writer->setMaxThreadCount(1);
        m_writer->setExpiryTimeout(30'000);
    }
    const bool full = m_commitSync == CommitSync::full;
    // The future comes from a promise the writer thread keeps, not from a task of the pool: a
    // thread that waits on the future of a task still queued runs it itself, and that would run
    // this write on the waiting thread over the writer's connection, beside the write the writer
    // thread runs, ahead of those asked before it.
    auto promise = std::make_shared<QPromise<StoreWriteResult>>();
    QFuture<StoreWriteResult> future = promise->future();
    promise->start();
    m_writer->start([this, full, promise, statements = std::move(statements)] {
        StoreWriteResult result;
        try {
            if (!m_writerDatabase) {
                auto database = std::make_unique<SqliteDatabase>(m_path);
                database->execute(QStringLiteral("PRAGMA foreign_keys=OFF"));
                database->checkpointOnWorker();
                m_writerDatabase = std::move(database);
            }
            m_writerDatabase->execute(full ? QStringLiteral("PRAGMA synchronous=FULL") : QStringLiteral("PRAGMA synchronous=NORMAL"));
            SqliteDatabase::Transaction transaction(*m_writerDatabase);
            QList<QVariantList> rows;
            for (const StoreStatement& statement : statements) {
                auto prepared = m_writerDatabase->prepare(statement.sql);
                statement.bind(prepared);
                while (prepared.step()) {
                    QVariantList row;
                    for (int column = 0; column < prepared.columnCount(); ++column)
                        row.append(prepared.columnValue(column));
                    rows.append(std::move(row));
                }
            }
            transaction.commit();
            result.committed = true;
            result.rows = std::move(rows);
        } catch (const SqliteError& error) {
            result.reason = error.reason();
        } catch (const std::exception& error) {
            // The future must end whatever failed: its waiters would wait for ever.
            result.reason = QString::fromUtf8(error.what());
        }
        promise->addResult(std::move(result));
        promise->finish();
    });
    return future;
}

void ModelContainer::waitForBackgroundWrites()
{
    if (m_writer)
        m_writer->waitForDone();
}

void ModelContainer::setCommitSync(CommitSync sync)
{
    m_commitSync = sync;
    try {
        m_database->execute(sync == CommitSync::full ? QStringLiteral("PRAGMA synchronous=FULL")
                                                     : QStringLiteral("PRAGMA synchronous=NORMAL"));
    } catch (const SqliteError& error) {
        throw StoreError(StoreError::SaveFailed, QString::fromUtf8(error.what()));
    }
}

ModelContainer::DeferredCommits::DeferredCommits(ModelContainer& container, bool deferred)
    : m_container(container), m_deferred(deferred)
{
    if (m_deferred)
        m_container.setCommitSync(CommitSync::deferred);
}

ModelContainer::DeferredCommits::~DeferredCommits()
{
    if (!m_deferred)
        return;
    try {
        m_container.setCommitSync(CommitSync::full);
    } catch (const StoreError& error) {
        Log::write(u"⚠️", u"ModelContainer", error.description());
    }
}

QFuture<bool> ModelContainer::syncToDiskInBackground()
{
    // A checkpoint syncs the log before it copies it into the file: what was committed into
    // the log without waiting for the disk is on it then.
    return m_database->checkpointOnWorkerNow();
}

bool ModelContainer::isLogLong() const
{
    return m_database && m_database->isLogLong();
}

QFuture<bool> ModelContainer::shortenLogInBackground()
{
    return m_database->shortenLogOnWorker();
}

bool ModelContainer::checkpoint()
{
    if (!m_database)
        return false;
    // What the writer thread wrote is in the log too.
    waitForBackgroundWrites();
    if (m_writerDatabase)
        m_writerDatabase->waitForWorkerCheckpoint();
    return m_database->checkpoint();
}

DataContext& ModelContainer::mainContext()
{
    return *m_mainContext;
}

void ModelContainer::createTables()
{
    SqliteDatabase::Transaction transaction(*m_database);
    m_database->execute(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS \"_meta\" (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL);"
        "CREATE TABLE IF NOT EXISTS \"_external\" (type TEXT NOT NULL, row INTEGER NOT NULL, field TEXT NOT NULL,"
        " data BLOB NOT NULL, PRIMARY KEY (type, row, field)) WITHOUT ROWID"));

    for (const RecordType* type : m_schema.types) {
        QStringList columns{QStringLiteral("\"_rowid\" INTEGER PRIMARY KEY AUTOINCREMENT")};
        QList<QPair<QString, QString>> wanted;  // column, definition
        for (const FieldSpec& field : type->fields) {
            const QString definition = field.options & ExternalStorage ? QStringLiteral("INTEGER") : sqlType(field.type);
            wanted.append({field.name, definition + sqlDefault(field)});
        }
        for (const RelationshipSpec& relationship : type->relationships) {
            if (!relationship.isToMany)
                wanted.append({QStringLiteral("_rel_") + relationship.name, QStringLiteral("INTEGER")});
        }
        for (const auto& [column, definition] : wanted)
            columns.append(quoted(column) + u' ' + definition);
        m_database->execute(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2)").arg(tableName(*type), columns.join(u", ")));

        // A store written by an older build may lack newer columns: add them, never drop any.
        QSet<QString> existing;
        auto info = m_database->prepare(QStringLiteral("PRAGMA table_info(%1)").arg(tableName(*type)));
        while (info.step())
            existing.insert(info.columnText(1));
        for (const auto& [column, definition] : wanted) {
            if (!existing.contains(column))
                m_database->execute(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3").arg(tableName(*type), quoted(column), definition));
        }
        // Lists are ordered by their times: an index per time field keeps a sort from copying
        // whole rows (transcripts included) through the sorter. Fields declared indexed are the
        // ones fetches filter on.
        for (const FieldSpec& field : type->fields) {
            if (field.type != FieldType::Date && !(field.options & Indexed))
                continue;
            m_database->execute(QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3)")
                                    .arg(quoted(QStringLiteral("_index_") + type->name + QStringLiteral("_") + field.name),
                                         tableName(*type), quoted(field.name)));
        }
        if (type->fieldIndex(u"id") >= 0) {
            m_database->execute(QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (\"id\")")
                                    .arg(quoted(QStringLiteral("_index_") + type->name + QStringLiteral("_id")), tableName(*type)));
        }
        for (const RelationshipSpec& relationship : type->relationships) {
            if (relationship.isToMany)
                continue;
            m_database->execute(QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3)")
                                    .arg(quoted(QStringLiteral("_index_") + type->name + QStringLiteral("_") + relationship.name), tableName(*type),
                                         relationshipColumnName(relationship.name)));
        }
    }

    auto version = m_database->prepare(QStringLiteral("INSERT OR REPLACE INTO \"_meta\" (key, value) VALUES ('schemaVersion', ?)"));
    version.bindText(1, m_schema.version);
    version.run();
    transaction.commit();
}

}  // namespace tanvo
