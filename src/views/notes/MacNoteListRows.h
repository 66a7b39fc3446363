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

// What one row shows of a note, read when the list is derived.
struct NoteListEntry {
    QUuid id;
    QString title;  // as stored
    QString content;
    bool isFavorite = false;
    bool hasRecording = false;
    QDateTime updatedAt;
    std::optional<double> audioDuration;
    QString clientName;
    QString projectName;
    QStringList tags;

    static NoteListEntry of(const MosswickNote& note);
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
