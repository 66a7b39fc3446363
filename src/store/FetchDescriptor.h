#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include <functional>

namespace tanvo {

class Record;

// A condition on one stored field, run by the store in SQL. Field names are checked against the
// record type's field list and values are bound as parameters, so no caller text ever becomes
// part of a statement.
struct FieldCondition {
    enum class Op {
        Equal,
        NotEqual,
        Less,
        LessOrEqual,
        Greater,
        GreaterOrEqual,
        IsAbsent,      // an optional field holds nothing
        IsPresent,
        ContainsText,  // case-insensitive substring of a text field
        In,            // the value is a QVariantList of candidates
    };

    QString field;
    Op op = Op::Equal;
    QVariant value;  // in the field's own type (QUuid, QString, bool, qint64, double, QDateTime)
};

struct SortKey {
    QString field;
    bool ascending = true;
};

// What to fetch: SQL conditions (all must hold), then an optional in-memory filter over the
// materialised records, then order, offset and limit (applied after the filter).
struct FetchDescriptor {
    QList<FieldCondition> where;
    std::function<bool(const Record&)> filter;
    QList<SortKey> sortBy;
    qsizetype offset = 0;
    qsizetype limit = -1;  // no limit

    static FetchDescriptor all() { return {}; }
    FetchDescriptor& whereEqual(const QString& field, const QVariant& value)
    {
        where.append({field, FieldCondition::Op::Equal, value});
        return *this;
    }
    FetchDescriptor& orderBy(const QString& field, bool isAscending = true)
    {
        sortBy.append({field, isAscending});
        return *this;
    }
    FetchDescriptor& limitTo(qsizetype count)
    {
        limit = count;
        return *this;
    }
};

}  // namespace tanvo
