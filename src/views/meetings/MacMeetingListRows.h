#pragma once

// The rows of the meeting list as the view draws them: for each date section its header, then,
// unless the section is collapsed, one row per meeting. A new query (search, filters, sort)
// resets the model; a change of records or of a collapsed section moves, inserts, removes and
// updates just the rows it touches, so delegates keep their place and hover.

#include "views/meetings/MeetingListDerivation.h"
#include "views/meetings/MeetingRowPresentation.h"
#include "views/shared/KeyedListModel.h"

#include <QHashFunctions>
#include <QQmlEngine>
#include <QUuid>

#include <optional>

namespace tanvo {

// A row's key: its meeting, or a header's section. A value, not a text: every save of a meeting
// keys every row of the list again, and a text per row was most of that over tens of thousands.
struct MeetingListKey {
    QUuid meetingID;
    int headerGroup = -1;  // a header's group; -1 for a meeting's row

    friend bool operator==(const MeetingListKey&, const MeetingListKey&) = default;
    friend size_t qHash(const MeetingListKey& key, size_t seed = 0) { return qHashMulti(seed, key.meetingID, key.headerGroup); }
};

struct MeetingListEntry {
    enum class Kind { header, row };
    Kind kind = Kind::row;
    MeetingDateGroup group = MeetingDateGroup::today;
    qsizetype count = 0;       // header: meetings in the section
    bool isExpanded = true;    // header
    MeetingListItemPointer meeting;  // row

    MeetingListKey key() const;
    bool sameContent(const MeetingListEntry& other) const;
};

class MacMeetingListRows : public KeyedListModel<MeetingListEntry> {
    Q_OBJECT
    QML_ANONYMOUS

public:
    enum Role {
        KindRole = Qt::UserRole + 1,
        GroupRole,
        SectionTitleRole,
        SectionSymbolRole,
        SectionAccentRole,
        CountRole,
        IsExpandedRole,
        MeetingIDRole,
        TitleRole,
        IsFavoriteRole,
        IsCalendarImportRole,
        LiveStateRole,  // 0 none, 1 recording, 2 processing
        RelativeDateRole,
        DurationTextRole,
        ParticipantsRole,
        OverflowTextRole,
        BadgesRole,
        TagsRole,
        AccentRole,
        IsSelectedRole,
        FavoriteActionTitleRole,
        FavoriteActionSymbolRole,
    };
    explicit MacMeetingListRows(QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setSelectedMeetingID(const std::optional<QUuid>& id);
    void setCaptureState(bool isCapturing, bool isFinalizingTranscription, const std::optional<QUuid>& activeMeetingID);
    void setCalendar(const ListCalendar& calendar) { m_calendar = calendar; }

    // The row of a meeting, or -1.
    int rowOfMeeting(const QUuid& id) const;

private:
    MeetingRowPresentation::LiveState liveState(const QUuid& meetingID) const;
    void meetingRowChanged(const std::optional<QUuid>& id, const QList<int>& roles);

    std::optional<QUuid> m_selectedID;
    bool m_isCapturing = false;
    bool m_isFinalizing = false;
    std::optional<QUuid> m_activeMeetingID;
    ListCalendar m_calendar = ListCalendar::current();
};

}  // namespace tanvo
