#pragma once

// The follow-ups page's list as the view draws it: for each priority section that is shown its
// header (coloured dot, label, count), then one card per suggestion, with what the card shows
// worked out here (reason symbol and sentence, priority colour, count badges, suggested date).

#include "analysis/FollowUpService.h"
#include "views/shared/KeyedListModel.h"

#include <QQmlEngine>
#include <QVariantList>

namespace tanvo {

namespace FollowUpPresentation {

// "#RRGGBB" of the platform's red, orange and blue for high, medium and low.
QString priorityColor(FollowUpSuggestion::Priority priority);
QString reasonIcon(FollowUpSuggestion::SuggestionReason reason);
// "Has unresolved action items that need follow-up", ...
QString reasonText(FollowUpSuggestion::SuggestionReason reason);
// The meeting's title, or "Untitled Meeting" when it is empty (blanks are shown as they are).
QString displayTitle(const QString& title);
// Up to two badges, actions first: "1 action" / "3 actions" (orange), "1 deadline" /
// "2 deadlines" (red). Each: "label", "icon", "color".
QVariantList badges(qsizetype relatedItems, qsizetype relatedDeadlines);
// "3 suggestions • 2 high priority", "1 suggestion", "No suggestions right now".
QString summaryText(qsizetype count, qsizetype highPriority);

}  // namespace FollowUpPresentation

struct FollowUpListEntry {
    enum class Kind { header, row };
    Kind kind = Kind::row;
    // Header.
    QString label;
    QString color;
    qsizetype count = 0;
    // Row.
    FollowUpSuggestion suggestion;

    QString key() const;
    bool sameContent(const FollowUpListEntry& other) const;
};

class FollowUpRows : public KeyedListModel<FollowUpListEntry> {
    Q_OBJECT
    QML_ANONYMOUS

public:
    enum Role {
        KindRole = Qt::UserRole + 1,  // "header" or "row"
        LabelRole,                    // header
        ColorRole,                    // header: the section's; row: the priority's
        CountRole,                    // header
        SuggestionIDRole,
        TitleRole,
        ReasonIconRole,
        ReasonTextRole,
        BadgesRole,
        SuggestedDateTextRole,        // empty without a suggested date
        MeetingDateTextRole,          // the meeting's own date ("Mar 3, 2026"), which tells apart
                                      // the meetings of a series that share a title
    };

    explicit FollowUpRows(QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Meetings were saved: their rows show these titles and dates.
    void meetingsChanged(const QHash<QUuid, FollowUpMeeting>& shown);
};

}  // namespace tanvo
