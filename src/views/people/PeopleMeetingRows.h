/*
 * Holds a page's meetings as keyed rows and hands them to QML by role. An entry carries finished
 * texts, so data only picks the field for the role; key tells which meeting a row stands for, and
 * sameContent whether two versions of it would look alike.
 */
#pragma once

// The meeting rows of the client and contact detail pages, already worded by the page.

#include "views/shared/KeyedListModel.h"

#include <QQmlEngine>

namespace tanvo {

struct PeopleMeetingEntry {
    QString id;
    QString title;
    QString dateText;
    bool isFavorite = false;
    int actionItemCount = 0;
    bool hasTranscript = false;
    // Depends on the row's position, not on the meeting: adding a row after the last one changes
    // this entry as well.
    bool isLast = false;

    QString key() const { return id; }
    // The id is left out, so this answers only for two entries with the same key; a new displayed
    // field has to be compared here too.
    bool sameContent(const PeopleMeetingEntry& other) const
    {
        return title == other.title && dateText == other.dateText && isFavorite == other.isFavorite
               && actionItemCount == other.actionItemCount && hasTranscript == other.hasTranscript
               && isLast == other.isLast;
    }
};

class PeopleMeetingRows : public KeyedListModel<PeopleMeetingEntry> {
    Q_OBJECT
    QML_ANONYMOUS

public:
    enum Role { MeetingIDRole = Qt::UserRole + 1, TitleRole, DateTextRole, IsFavoriteRole, ActionItemCountRole,
                HasTranscriptRole, IsLastRole };
    using KeyedListModel::KeyedListModel;

    QVariant data(const QModelIndex& index, int role) const override
    {
        // An index kept past a removal can point beyond the end.
        if (!index.isValid() || index.row() >= m_entries.size())
            return {};
        const PeopleMeetingEntry& entry = m_entries[index.row()];
        switch (role) {
        case MeetingIDRole: return entry.id;
        case TitleRole: return entry.title;
        case DateTextRole: return entry.dateText;
        case IsFavoriteRole: return entry.isFavorite;
        case ActionItemCountRole: return entry.actionItemCount;
        case HasTranscriptRole: return entry.hasTranscript;
        case IsLastRole: return entry.isLast;
        default: return {};
        }
    }
    QHash<int, QByteArray> roleNames() const override
    {
        return {{MeetingIDRole, "meetingID"}, {TitleRole, "title"}, {DateTextRole, "dateText"},
                {IsFavoriteRole, "isFavorite"}, {ActionItemCountRole, "actionItemCount"},
                {HasTranscriptRole, "hasTranscript"}, {IsLastRole, "isLast"}};
    }
};

}  // namespace tanvo
