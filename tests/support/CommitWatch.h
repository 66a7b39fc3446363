#pragma once

// Watches a context's saves: whether each one's commit waited for the disk (its connection's
// `synchronous` at FULL) or left the disk to a worker. With an edit given, it makes that edit of
// the user's as each save ends, so that the next save carries it, and counts the saves that
// carried one without waiting for the disk (none may).

#include "platform/SqliteDatabase.h"
#include "store/DataContext.h"

#include <QObject>

#include <functional>

namespace tanvo::test {

class CommitWatch {
public:
    CommitWatch(DataContext& context, SqliteDatabase& database, std::function<void()> edit = {})
    {
        m_connection = QObject::connect(&context, &DataContext::didSave, [this, &database, edit = std::move(edit)] {
            auto statement = database.prepare(QStringLiteral("PRAGMA synchronous"));
            statement.step();
            const bool full = statement.columnInt(0) == 2;
            ++(full ? fullSaves : deferredSaves);
            editsDeferred += m_carriesEdit && !full ? 1 : 0;
            m_carriesEdit = bool(edit);
            if (edit)
                edit();
        });
    }
    ~CommitWatch() { QObject::disconnect(m_connection); }
    CommitWatch(const CommitWatch&) = delete;
    CommitWatch& operator=(const CommitWatch&) = delete;

    int fullSaves = 0;
    int deferredSaves = 0;
    int editsDeferred = 0;

private:
    QMetaObject::Connection m_connection;
    bool m_carriesEdit = false;
};

}  // namespace tanvo::test
