#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

namespace tanvo {

class DataContext;
struct SavedRecords;

// A live query of all meetings for the shell's panels: what they read of each meeting, kept in
// step with every save that changed meetings (the saved meetings alone are read again, so a
// save costs the shell next to nothing however many meetings there are). A context whose store
// has no meetings table (or no context at all) gives an empty list.
class MeetingsQuery : public QObject {
    Q_OBJECT

public:
    enum class Order { updatedAtNewestFirst, createdAtNewestFirst };

    struct Summary {
        QString id;  // upper-case UUID text
        QString title;
        QDateTime createdAt;
        QDateTime updatedAt;
        // Open (not completed) action items; a list that is not a JSON array of action items
        // counts as none.
        int openActionItemCount = 0;
    };

    // `context` nullptr: the shared store's main context.
    explicit MeetingsQuery(Order order, DataContext* context = nullptr, QObject* parent = nullptr);

    const QList<Summary>& meetings() const { return m_meetings; }
    // Reads every meeting again.
    void refresh();

signals:
    void meetingsChanged();

private:
    void apply(const SavedRecords& records);

    Order m_order;
    DataContext* m_context = nullptr;
    QList<Summary> m_meetings;
};

// The number of open (not completed) action items over the meetings.
int countOpenActionItems(const QList<MeetingsQuery::Summary>& meetings);

}  // namespace tanvo
