#pragma once

// The rows of the note list as the view draws them, one per listed note, in list order. A change
// of the notes moves, inserts, removes and updates just the rows it touches; a new search or
// filter resets the rows.

#include "views/meetings/MeetingListDerivation.h"
#include "views/shared/KeyedListModel.h"

#include <QDateTime>
#include <QQmlEngine>
#include <QStringList>
#include <QUuid>

#include <optional>

namespace tanvo {

class MosswickNote;
class StoreFileReader;

// What the list knows of a note: what its row shows, and what the search, the filters and the
// order read. Plain values, so that a worker can make them.
struct NoteListEntry {
    QUuid id;
    // The note's row in the store: the order of notes changed at the same moment.
    qint64 rowId = 0;
    QString title;  // as stored
    QString content;
    bool isFavorite = false;
    bool hasRecording = false;
    QDateTime updatedAt;
    std::optional<double> audioDuration;
    QString clientName;
    QString projectName;
    QStringList tags;
    std::optional<QUuid> clientId;
    std::optional<QUuid> projectId;

    static NoteListEntry of(const MosswickNote& note);
    // Every saved note's entry, as `of` makes it, in list order (`listsBefore`), read with
    // `reader` over one snapshot of the store. Any thread; throws StoreError.
    static QList<NoteListEntry> readSaved(StoreFileReader& reader);
    // The list's order: most recently updated first, then by storage order.
    static bool listsBefore(const NoteListEntry& left, const NoteListEntry& right);
    // `MosswickNote::searchText` of the note.
    QString searchText() const;
    QString key() const;
    bool sameContent(const NoteListEntry& other) const;
    bool operator==(const NoteListEntry&) const = default;
};

class MacNoteListRows : public KeyedListModel<NoteListEntry> {
    Q_OBJECT
    QML_ANONYMOUS

public:
    enum Role {
        NoteIDRole = Qt::UserRole + 1,
        TitleRole,
        PreviewRole,
        IsFavoriteRole,
        HasRecordingRole,
        RelativeDateRole,
        DurationTextRole,
        ClientNameRole,
        ProjectNameRole,
        TagsRole,
        IsSelectedRole,
        FavoriteActionTitleRole,
        FavoriteActionSymbolRole,
    };

    explicit MacNoteListRows(QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setSelectedNoteID(const std::optional<QUuid>& id);
    void setCalendar(const ListCalendar& calendar) { m_calendar = calendar; }
    // The row of a note, or -1.
    int rowOfNote(const QUuid& id) const;

private:
    void noteRowChanged(const std::optional<QUuid>& id, const QList<int>& roles);

    std::optional<QUuid> m_selectedID;
    ListCalendar m_calendar = ListCalendar::current();
};

}  // namespace tanvo
