#pragma once

// One day's events on the week card, as a list model whose row texts are made when a view asks
// for them: a week of 100,000 events keeps a small record per row, not the texts of every row.
// Roles: "rowId", "entryId", "title", "timeText", "attendeeCount" (empty below two),
// "statusSymbol", "statusColor", "statusText".
//
// A new list of rows keeps the views of the rows that stay (they take their new place and values
// with row signals); rows that are new wait, and `addWaiting` brings them in, in their order, as
// many at a time as the caller allows (a view that makes every row's item at once makes only so
// many per turn).

#include "integrations/CalendarStore.h"
#include "views/today/WeekAtAGlance.h"

#include <QAbstractListModel>
#include <QList>

#include <memory>

namespace tanvo {

class WeekEventRows : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    struct Row {
        QString rowId;
        QString entryId;
        qsizetype event = 0;  // in the list given with the rows
        int attendeeCount = 0;  // named attendees
        today::PrepStatus status = today::PrepStatus::blocked;
    };
    using Events = std::shared_ptr<const QList<CalendarEvent>>;

    explicit WeekEventRows(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return int(m_rows.size()); }

    // The rows to show, in order, of `events`.
    void setRows(Events events, const QList<Row>& rows);
    // Brings in up to `budget` waiting rows; returns how many.
    int addWaiting(int budget);
    bool hasWaiting() const { return m_nextWaiting < m_waiting.size(); }
    // The texts of a shown row by role name, for tests and look-ups.
    QVariant value(int row, const QByteArray& role) const;

signals:
    void countChanged();

private:
    QVariant roleValue(const Row& row, const QList<CalendarEvent>& events, int role) const;

    Events m_events;
    QList<Row> m_rows;
    // The wanted rows, and the positions in it of the rows still to come, in order.
    QList<Row> m_target;
    QList<qsizetype> m_waiting;
    qsizetype m_nextWaiting = 0;
};

}  // namespace tanvo
