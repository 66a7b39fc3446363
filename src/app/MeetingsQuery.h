#pragma once

#include <QDateTime>
#include <QFutureWatcher>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUuid>

#include <optional>
#include <utility>

namespace tanvo {

class DataContext;
struct SavedRecords;

// A live query of all meetings for the shell's panels: what they read of each meeting, kept in
// step with every save that changed meetings, once the save is announced or `quietSaveDelayMs`
// after a quiet one (the saved meetings alone are read again, so a save costs the shell next to
// nothing however many meetings there are; an import's quiet saves are taken in together). A context whose store
// has no meetings table (or no context at all) gives an empty list. A large store is read on
// workers (decoding thousands of action item lists held the window at start): the list is
// empty until `meetingsChanged` tells the first read is in, with the saves made meanwhile.
class MeetingsQuery : public QObject {
    Q_OBJECT

public:
    enum class Order { updatedAtNewestFirst, createdAtNewestFirst };

    struct Summary {
        QString title;
        QDateTime createdAt;
        QDateTime updatedAt;
        // Open (not completed) action items; a list that is not a JSON array of action items
        // counts as none.
        int openActionItemCount = 0;
        QUuid uuid;
        // `uuid` as upper-case text, made when asked for: kept for every meeting, the texts
        // took some six megabytes at 50,000 meetings.
        QString id() const;
    };

    // How long a quiet save (DataContext::Announcement::later) waits to be taken in, with the
    // others made meanwhile, unless an announcement comes first.
    static constexpr int quietSaveDelayMs = 250;

    // `context` nullptr: the shared store's main context.
    explicit MeetingsQuery(Order order, DataContext* context = nullptr, QObject* parent = nullptr);
    ~MeetingsQuery() override;

    // The one query over the shared store's main context that the shell's panels share when
    // they are given none (newest updated first), made on first use; it reads the meetings
    // once for all of them.
    static MeetingsQuery& shared();

    const QList<Summary>& meetings() const { return m_meetings; }
    // Whether the first read of a large store is still running, or done and not yet taken in.
    bool isLoading() const { return m_isLoading; }
    // Reads every meeting again.
    void refresh();

signals:
    void meetingsChanged();

private:
    void note(const SavedRecords& records);
    void applyPending();
    // Takes in the pending saves; whether the list changed (and `meetingsChanged` was emitted).
    bool apply();
    void loaded();

    Order m_order;
    QPointer<DataContext> m_context;
    QList<Summary> m_meetings;
    QFutureWatcher<QList<Summary>> m_loading;
    // Until the read's result is taken in, not only while its worker runs: between the two, a
    // quiet save taken in would be overwritten by the result.
    bool m_isLoading = false;
    // What the saves not yet taken in left of each meeting they wrote (nothing: deleted), in
    // their order: saves made while the first read runs, or not yet announced.
    QList<std::pair<QUuid, std::optional<Summary>>> m_pending;
    QTimer m_applyLater;
};

// The number of open (not completed) action items over the meetings.
int countOpenActionItems(const QList<MeetingsQuery::Summary>& meetings);

}  // namespace tanvo

// Moved as bytes in its list: a saved meeting taken out of tens of thousands moved each one
// after it field by field.
Q_DECLARE_TYPEINFO(tanvo::MeetingsQuery::Summary, Q_RELOCATABLE_TYPE);
