#pragma once

// The rows of the client and contact list columns: section headers and person rows in one flat
// list, so a collapsed section keeps its header with its count. Rows change in place when the
// records or the search change, so delegates keep hover and scroll position.

#include "views/shared/KeyedListModel.h"

#include <QColor>
#include <QQmlEngine>

namespace tanvo {

struct PeopleListEntry {
    bool isHeader = false;
    // Header rows.
    QString letter;
    int count = 0;
    bool isExpanded = true;
    // Person rows.
    QString id;
    QString displayName;
    QString subtitle;
    // The client row's "Last …" line, the contact row's company line; empty when absent.
    QString thirdLine;
    qint64 meetingCount = 0;
    bool isFavorite = false;
    QString initials;
    QColor avatarColor;
    bool isSelected = false;
    bool hasEmail = false;

    QString key() const { return isHeader ? QStringLiteral("section:") + letter : id; }
    bool sameContent(const PeopleListEntry& other) const;
};

class PeopleListRows : public KeyedListModel<PeopleListEntry> {
    Q_OBJECT
    QML_ANONYMOUS

public:
    enum Role {
        IsHeaderRole = Qt::UserRole + 1,
        LetterRole,
        CountRole,
        IsExpandedRole,
        RecordIDRole,
        DisplayNameRole,
        SubtitleRole,
        ThirdLineRole,
        MeetingCountRole,
        BadgeUnitRole,
        IsFavoriteRole,
        InitialsRole,
        AvatarColorRole,
        IsSelectedRole,
        HasEmailRole,
    };

    using KeyedListModel::KeyedListModel;

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    // The header of the section a row belongs to (the nearest header at or above it): a map of
    // "letter", "count" and "isExpanded"; empty when there is none (the unsectioned orders).
    Q_INVOKABLE QVariantMap headerOfRow(int row) const;
};

}  // namespace tanvo
