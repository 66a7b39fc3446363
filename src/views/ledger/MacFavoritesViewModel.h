#pragma once

// The state of the Favorites section: the starred meetings (newest start first, then newest
// created), the search over their title, summary, client and tags, the counts of the header badge
// and the footer, the selected meeting shown in the detail pane, and the unfavourite action.
//
// The list is a query of the starred meetings only, run again after a save that touches a
// starred meeting or one that was listed. It reads the columns the rows and the search show, not
// whole meetings: over a large store on a worker (BackgroundRead), whose rows come in on a later
// turn; the page shows its loading state until the first read is in, and keeps its rows while a
// later one runs. A newer read drops an older one, and the saves made while one runs are taken
// in once its rows are. A selected meeting that is deleted elsewhere is dropped from the
// selection; one unstarred elsewhere stays selected. Main thread only.

#include "views/meetings/MacMeetingListRows.h"

#include <QFutureWatcher>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>

namespace tanvo {

class DataContext;
class MacAudioCaptureService;
class Meeting;
struct SavedRecords;

class MacFavoritesViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(int favoriteCount READ favoriteCount NOTIFY favoritesChanged)
    Q_PROPERTY(QString footerText READ footerText NOTIFY favoritesChanged)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    // "rows", "noMatches" (the search hides every favourite), "empty" (no favourite at all) or
    // "loading" (the first read still runs on a worker).
    Q_PROPERTY(QString listState READ listState NOTIFY listStateChanged)
    Q_PROPERTY(MacMeetingListRows* rows READ rows CONSTANT)
    Q_PROPERTY(QString selectedMeetingID READ selectedMeetingID NOTIFY selectionChanged)
    Q_PROPERTY(bool hasSelection READ hasSelection NOTIFY selectionChanged)

public:
    // Over the shared store and capture service.
    explicit MacFavoritesViewModel(QObject* parent = nullptr);
    MacFavoritesViewModel(DataContext& context, MacAudioCaptureService& capture, QObject* parent = nullptr);
    ~MacFavoritesViewModel() override;

    int favoriteCount() const { return int(m_favorites.size()); }
    // "0 favorites", "1 favorite", "2 favorites"; "Loading…" until the first read is in.
    QString footerText() const;
    QString searchText() const { return m_searchText; }
    void setSearchText(const QString& text);
    QString listState() const { return m_listState; }
    MacMeetingListRows* rows() { return &m_rows; }
    // True while the first read runs on a worker (no rows meanwhile).
    bool isLoading() const { return m_isLoading; }
    // The meetings the search keeps, in the query's order.
    QList<QUuid> filteredFavoriteIDs() const;

    QString selectedMeetingID() const;
    bool hasSelection() const { return m_selectedID.has_value(); }
    Q_INVOKABLE void select(const QString& meetingID);
    // Unstars the meeting and saves (a failed save is dropped); the selection is cleared when it
    // is that meeting.
    Q_INVOKABLE void unfavorite(const QString& meetingID);

signals:
    void favoritesChanged();
    void searchTextChanged();
    void listStateChanged();
    void selectionChanged();

private:
    struct Favorite {
        MeetingListItemPointer item;
        // Title, summary, client name and tags, lower-cased, in the order they are searched.
        QStringList searchTexts;
    };

    // `shown`: the row's item so far (see MeetingListItem::fromMeeting).
    static Favorite favoriteOf(const Meeting& meeting, const MeetingListItem* shown = nullptr);
    // One row of the worker's read (the list item's fields, the summary, then the filled
    // flags); nothing for a meeting that is not starred. Any thread.
    static std::optional<Favorite> favoriteOfValues(const QVariantList& values);
    void reload();
    void readOnWorker();
    void readDone();
    // Drops a read under way (its result is freed on a worker).
    void dropRead();
    void setFavorites(QList<Favorite> favorites);
    void applySaved(const SavedRecords& records);
    void refreshRows(MacMeetingListRows::UpdateKind kind);
    void updateCaptureState();
    void setSelected(const std::optional<QUuid>& id);

    QPointer<DataContext> m_context;
    MacAudioCaptureService& m_capture;
    QList<Favorite> m_favorites;
    // The read under way on a worker, if any, and the saves made since it began.
    QFutureWatcher<QList<Favorite>> m_reading;
    QList<SavedRecords> m_savedWhileReading;
    bool m_isLoading = false;
    QString m_searchText;
    QString m_listState = QStringLiteral("empty");
    MacMeetingListRows m_rows;
    std::optional<QUuid> m_selectedID;
};

}  // namespace tanvo
