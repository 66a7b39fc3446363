#pragma once

// The Meetings section's live query: every stored meeting as a list item, newest created first.
// It loads with one read of the fields the list shows (no record is materialised; thousands of
// meetings are read on a worker, `isLoading` meanwhile), then follows each save through the
// records it wrote, so a change costs the changed meetings only. The
// searched texts of a fresh load are folded on the other cores while the first rows show;
// `ensureSearchable` waits for that. A store without a meetings table reads as empty.
// Main thread only.

#include "store/DataContext.h"
#include "views/meetings/MeetingListDerivation.h"

#include <QFutureWatcher>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QUuid>

namespace tanvo {

class DataContext;

class MeetingListRecords : public QObject {
    Q_OBJECT

public:
    explicit MeetingListRecords(DataContext& context, QObject* parent = nullptr);
    ~MeetingListRecords() override;

    // Creation time, newest first; ties in storage order.
    const QList<MeetingListItemPointer>& items() const { return m_items; }
    MeetingListItemPointer item(const QUuid& id) const;
    // Reads every meeting again.
    void reload();
    // Every item searchable (waits for the folding of a fresh load).
    void ensureSearchable();
    bool isSearchable() const { return !m_foldingPending; }
    // True while the first read of many meetings runs on a worker (no items meanwhile).
    bool isLoading() const { return m_loading.isRunning(); }

signals:
    // After the items changed; `removed` are the meetings deleted by that change.
    void itemsChanged(const QList<QUuid>& removed);

private:
    void apply(const SavedRecords& records);
    qsizetype indexOf(const QUuid& id) const;
    void insertInOrder(const MeetingListItemPointer& item);
    void installFolded();
    void loaded();

    QPointer<DataContext> m_context;
    QList<MeetingListItemPointer> m_items;
    // The background folding of the last load: the items it started from and their folded copies.
    QList<MeetingListItemPointer> m_foldingSource;
    QFutureWatcher<MeetingListItemPointer> m_folding;
    QList<MeetingListItemPointer> m_foldingResult;
    bool m_foldingPending = false;
    // A first read of thousands of meetings: read and folded on a worker, and the saves made
    // meanwhile, applied once its items are in.
    QFutureWatcher<QList<MeetingListItemPointer>> m_loading;
    QList<SavedRecords> m_savedWhileLoading;
};

}  // namespace tanvo
