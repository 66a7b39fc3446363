// A keyed list updated in place: each case turns one list of keys into another and checks the
// rows that come out, that the model's signals stay consistent (QAbstractItemModelTester), and
// which row signals the view got — a save that adds, removes or moves a few rows of a long list
// touches just those rows, and a change of too many rows resets. To add a case, give the keys
// before and after and the signals expected.

#include "views/shared/KeyedListModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace tanvo;

namespace {

struct Entry {
    QString name;
    int version = 0;
    QString key() const { return name; }
    bool sameContent(const Entry& other) const { return version == other.version; }
};

class Model : public KeyedListModel<Entry> {
public:
    QVariant data(const QModelIndex& index, int role) const override
    {
        return role == Qt::DisplayRole && index.isValid() ? QVariant(m_entries[index.row()].name) : QVariant();
    }
    QStringList keys() const
    {
        QStringList keys;
        for (const Entry& entry : m_entries)
            keys.append(entry.name);
        return keys;
    }
};

QList<Entry> entriesOf(const QStringList& keys)
{
    QList<Entry> entries;
    for (const QString& key : keys)
        entries.append({key, 0});
    return entries;
}

// "r0" … "r<count-1>".
QStringList numbered(int count)
{
    QStringList keys;
    for (int i = 0; i < count; ++i)
        keys.append(QStringLiteral("r%1").arg(i));
    return keys;
}

QStringList moved(QStringList keys, int from, int to)
{
    keys.move(from, to);
    return keys;
}

QStringList inserted(QStringList keys, int at, const QString& key)
{
    keys.insert(at, key);
    return keys;
}

QStringList removed(QStringList keys, int at, int count = 1)
{
    keys.remove(at, count);
    return keys;
}

QStringList reversed(QStringList keys)
{
    std::reverse(keys.begin(), keys.end());
    return keys;
}

struct Case {
    const char* name;
    QStringList before;
    QStringList after;
    int inserts;
    int removes;
    int moves;
    bool resets;
};

}  // namespace

TEST(KeyedListModel, ChangesOnlyTheRowsBetweenTheUnchangedStartAndEnd)
{
    const QStringList rows = numbered(2000);
    const QStringList abc{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    const Case cases[] = {
        {"a new row at the top", rows, inserted(rows, 0, QStringLiteral("new")), 1, 0, 0, false},
        {"a new row in the middle", rows, inserted(rows, 1000, QStringLiteral("new")), 1, 0, 0, false},
        {"a new row at the end", rows, inserted(rows, 2000, QStringLiteral("new")), 1, 0, 0, false},
        {"a row removed in the middle", rows, removed(rows, 700), 0, 1, 0, false},
        {"the first and last rows removed", rows, removed(removed(rows, 1999), 0), 0, 2, 0, false},
        {"a run of rows removed", rows, removed(rows, 10, 30), 0, 1, 0, false},
        {"a row moved to the top", rows, moved(rows, 1500, 0), 0, 0, 1, false},
        {"a row moved down near its place", rows, moved(rows, 1200, 1201), 0, 0, 1, false},
        // Rows are brought to their places from the top, one move each: a row sent far down
        // takes a move per row it passes, so the list is reset.
        {"the top row moved to the end", rows, moved(rows, 0, 1999), 0, 0, 0, true},
        {"two neighbours swapped", abc, QStringList{QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("c")}, 0, 0, 1, false},
        {"the middle one removed", abc, QStringList{QStringLiteral("a"), QStringLiteral("c")}, 0, 1, 0, false},
        {"every row removed", abc, QStringList(), 0, 1, 0, false},
        {"one row for another at the same place", abc,
         QStringList{QStringLiteral("a"), QStringLiteral("x"), QStringLiteral("c")}, 1, 1, 0, false},
        {"the whole order turned round", rows, reversed(rows), 0, 0, 0, true},
    };
    for (const Case& change : cases) {
        SCOPED_TRACE(change.name);
        Model model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        model.setEntries(entriesOf(change.before), Model::UpdateKind::newQuery);
        QSignalSpy inserts(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removes(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy moves(&model, &QAbstractItemModel::rowsMoved);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        model.setEntries(entriesOf(change.after), Model::UpdateKind::sameQuery);
        EXPECT_EQ(model.keys(), change.after);
        EXPECT_EQ(resets.size(), change.resets ? 1 : 0);
        if (change.resets)
            continue;
        EXPECT_EQ(inserts.size(), change.inserts);
        EXPECT_EQ(removes.size(), change.removes);
        EXPECT_EQ(moves.size(), change.moves);
    }
}

TEST(KeyedListModel, RowsWhoseContentChangedAreAnnouncedInPlace)
{
    Model model;
    model.setEntries(entriesOf(numbered(50)), Model::UpdateKind::newQuery);
    QList<Entry> next = entriesOf(inserted(numbered(50), 0, QStringLiteral("new")));
    next[20].version = 1;
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy inserts(&model, &QAbstractItemModel::rowsInserted);
    model.setEntries(next, Model::UpdateKind::sameQuery);
    ASSERT_EQ(inserts.size(), 1);
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes.first().first().toModelIndex().row(), 20);
    EXPECT_EQ(model.entries()[20].version, 1);
}
