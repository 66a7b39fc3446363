#pragma once

// A store file with no room left, as a full disk leaves it: SQLite refuses to grow the file past
// the pages it has (its `max_page_count`), and a table of filler takes every free page, so a save
// that needs one more page fails as on a full disk (SQLITE_FULL). An update that
// fits in the page its row already has still succeeds, as it may on a full disk: a test's edit
// that must fail needs more room than a page (a pasted text, a long answer). `makeRoom` frees
// the filler's pages and lets the file grow again.

#include "platform/SqliteDatabase.h"

namespace tanvo::test {

class FullStore {
public:
    explicit FullStore(SqliteDatabase& database) : m_database(database)
    {
        m_database.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS test_filler (bytes BLOB)"));
        auto pages = m_database.prepare(QStringLiteral("PRAGMA page_count"));
        pages.step();
        m_database.execute(QStringLiteral("PRAGMA max_page_count = %1").arg(pages.columnInt(0)));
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
        m_database.execute(QStringLiteral("PRAGMA max_page_count = 1073741823; DROP TABLE test_filler"));
    }

private:
    SqliteDatabase& m_database;
    bool m_hasRoom = false;
};

}  // namespace tanvo::test
