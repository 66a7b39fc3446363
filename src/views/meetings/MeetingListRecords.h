#pragma once

// The Meetings section's live query: every stored meeting as a list item, newest created first.
// It loads with one read of the fields the list shows (no record is materialised, no transcript
// or summary read; thousands of meetings, or a store of megabytes, are read on a worker,
// `isLoading` meanwhile; each meeting's action items are counted there), then
// follows each save through the records it wrote, so a change costs the changed meetings only.
// A save announced at once is taken in at once; quiet saves (work that saves in slices, such as
// the contacts' rebuild filling addresses into thousands of meetings) are taken in together when
// they are announced or `quietSaveDelayMs` after the first of them.
// It also answers the search through the transcripts and summaries (MeetingTextSearch): for a
// large store on a worker, whose result comes with `searchFinished`; a newer search drops the
// result of an older one, and saves made while a search runs are judged as they come.
// A store without a meetings table reads as empty. Main thread only.

#include "store/DataContext.h"
#include "views/meetings/MeetingListDerivation.h"

#include <QFutureWatcher>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QUuid>

#include <atomic>
#include <memory>

namespace tanvo {

class DataContext;

class MeetingListRecords : public QObject {
    Q_OBJECT

public:
    // How long quiet saves wait to be taken in, with the others made meanwhile, unless an
    // announcement comes first.
    static constexpr int quietSaveDelayMs = 250;

    // `collapsedGroups`: the date groups the list opens collapsed (a bit per group, as
    // `1u << group`), whose rows do not count towards a first part's rows.
    explicit MeetingListRecords(DataContext& context, unsigned collapsedGroups = 0, QObject* parent = nullptr);
    ~MeetingListRecords() override;

    // Creation time, newest first; ties in storage order.
    const QList<MeetingListItemPointer>& items() const { return m_items; }
    MeetingListItemPointer item(const QUuid& id) const;
    // Reads every meeting again.
    void reload();
    // True while the first read of many meetings runs on a worker (no items meanwhile, or those
    // of its first part), and until the saves made meanwhile are taken in (the read's items
    // shown meanwhile).
    bool isLoading() const { return m_isLoading; }
    // True while the items are only those of the first sections of the list, read before the
    // others (MeetingList::firstSectionsMeetings, as the store was when the read began): the
    // sections they make open the whole list under every sort but "Oldest first". Every meeting
    // comes with the whole read.
    bool isPartial() const { return m_isPartial; }
    // The meetings a first part of the list holds at least (in whole sections).
    static constexpr qsizetype firstPartMinimumMeetings = 100;

    // Searches the transcripts and summaries for `text` (nothing for an empty text). Over a
    // small store the result is in at once; over a large one `searchFinished` tells when it
    // is. Until then `searchedText` and `textMatches` keep the last search's result.
    void search(const QString& text);
    // The text of the last finished search and the meetings whose transcript or summary holds it.
    const QString& searchedText() const { return m_searchedText; }
    const QSet<QUuid>& textMatches() const { return m_textMatches; }
    bool isSearching() const { return m_pendingSearch != nullptr; }

signals:
    // After the items changed; `removed` are the meetings deleted by that change.
    void itemsChanged(const QList<QUuid>& removed);
    // The search for the text last asked for is in.
    void searchFinished();

private:
    // A search on a worker: what it looks for, how it is stopped, and the meetings saved since
    // it began, judged on the main thread (true: its text is in them).
    struct PendingSearch {
        QString text;
        QByteArray foldedQuery;
        std::shared_ptr<std::atomic<bool>> cancelled = std::make_shared<std::atomic<bool>>(false);
        QHash<QUuid, bool> savedSince;
        // A child of the records, deleted later: it may be the sender of the call that ends it.
        QFutureWatcher<QSet<QUuid>>* watcher = nullptr;
    };

    void apply(const SavedRecords& records);
    // Takes in the saves not yet taken in, as one.
    void applyPending();
    qsizetype indexOf(const QUuid& id) const;
    void insertInOrder(const MeetingListItemPointer& item);
    void loaded();
    void firstPartLoaded();
    // Lets go of the first read, done or not, without waiting for it.
    void dropFirstRead();
    void cancelSearch();
    void searchDone();

    QPointer<DataContext> m_context;
    QList<MeetingListItemPointer> m_items;
    // A first read of thousands of meetings: read on a worker, and the saves made meanwhile,
    // applied once its items are in.
    QFutureWatcher<QList<MeetingListItemPointer>> m_loading;
    // The first sections' meetings of that read, shown until all of them are in.
    QFutureWatcher<QList<MeetingListItemPointer>> m_loadingFirstPart;
    bool m_isPartial = false;
    unsigned m_collapsedGroups = 0;
    // Until the read's items are taken in, not only while its worker runs: a save applied between
    // the two would be overwritten by them.
    bool m_isLoading = false;
    // The read's items are in, the saves made meanwhile are taken in on the next turn.
    bool m_takingInSaves = false;
    // The saves not yet taken in: made while the first read runs, or quiet and not yet announced.
    QList<SavedRecords> m_pending;
    QTimer m_applyLater;

    QString m_searchedText;
    QByteArray m_searchedFolded;
    QSet<QUuid> m_textMatches;
    std::unique_ptr<PendingSearch> m_pendingSearch;
};

}  // namespace tanvo
