#pragma once

// A store file with no room left, as a full disk leaves it: SQLite refuses to grow the file past
// the pages it has (its `max_page_count`), and a table of filler takes every free page, so a save
// that needs one more page fails as on a full disk (SQLITE_FULL). An update that
// fits in the page its row already has still succeeds, as it may on a full disk: a test's edit
// that must fail needs more room than a page (a pasted text, a long answer). `makeRoom` frees
// the filler's pages and lets the file grow again.
//
// The page limit holds the connection it is set on: made over a store's container, it holds the
// connection of the store's writer thread too (its saves on that thread, `saveInBackground`),
// as a full disk holds every writer.

#include "platform/SqliteDatabase.h"
#include "store/ModelContainer.h"

#include <QFuture>

namespace tanvo::test {

class FullStore {
public:
    explicit FullStore(ModelContainer& container) : FullStore(container.database())
    {
        m_container = &container;
        limitWriterThread(m_pageLimit);
    }
    explicit FullStore(SqliteDatabase& database) : m_database(database)
    {
        m_database.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS test_filler (bytes BLOB)"));
        auto pages = m_database.prepare(QStringLiteral("PRAGMA page_count"));
        pages.step();
        m_pageLimit = pages.columnInt(0);
        m_database.execute(QStringLiteral("PRAGMA max_page_count = %1").arg(m_pageLimit));
        // Smaller and smaller pieces, until not even the least fits.
        for (int bytes = 4096; bytes >= 16; bytes /= 2) {
            try {
                for (;;)
                    m_database.execute(QStringLiteral("INSERT INTO test_filler VALUES (zeroblob(%1))").arg(bytes));
            } catch (const SqliteError&) {
            }
        }
    }
    ~FullStore() { makeRoom(); }
    FullStore(const FullStore&) = delete;
    FullStore& operator=(const FullStore&) = delete;

    void makeRoom()
    {
        if (m_hasRoom)
            return;
        m_hasRoom = true;
        m_database.execute(QStringLiteral("PRAGMA max_page_count = %1; DROP TABLE test_filler").arg(noLimit));
        limitWriterThread(noLimit);
    }

private:
    static constexpr qint64 noLimit = 1073741823;

    // Sets the writer thread's page limit, once the writes asked of it before have run.
    void limitWriterThread(qint64 pages)
    {
        if (!m_container)
            return;
        QFuture<StoreWriteResult> limit =
            m_container->writeInBackground({StoreStatement{QStringLiteral("PRAGMA max_page_count = %1").arg(pages), {}, {}}});
        limit.waitForFinished();
    }

    SqliteDatabase& m_database;
    ModelContainer* m_container = nullptr;
    qint64 m_pageLimit = 0;
    bool m_hasRoom = false;
};

}  // namespace tanvo::test
