#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

namespace tanvo {

class DataContext;

// A live query of all meetings for the shell's panels: what they read of each meeting, re-run
// after every save that changed meetings. A context whose store has no meetings table (or no
// context at all) gives an empty list.
class MeetingsQuery : public QObject {
    Q_OBJECT

public:
    enum class Order { updatedAtNewestFirst, createdAtNewestFirst };

    struct Summary {
        QString id;  // upper-case UUID text
        QString title;
        QDateTime createdAt;
        QDateTime updatedAt;
        QString actionItemsJSON;
    };

    // `context` nullptr: the shared store's main context.
    explicit MeetingsQuery(Order order, DataContext* context = nullptr, QObject* parent = nullptr);

    const QList<Summary>& meetings() const { return m_meetings; }
    void refresh();

signals:
    void meetingsChanged();

private:
    Order m_order;
    DataContext* m_context = nullptr;
    QList<Summary> m_meetings;
};

// The number of open (not completed) action items over the meetings' action-item texts; a text
// that is not a JSON array of action items counts as none.
int countOpenActionItems(const QList<MeetingsQuery::Summary>& meetings);

}  // namespace tanvo
