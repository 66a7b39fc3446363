/*
 * Turns follow-up suggestions into the texts, colours and symbol names that the list's headers and
 * cards show. The FollowUpPresentation functions are pure: each works from its arguments alone,
 * and FollowUpRows::data calls them anew at each request, so nothing derived is stored beside an
 * entry. An entry is either a header or a suggestion, and kind decides which of its fields count.
 * key and sameContent give an entry its identity and tell whether it would look different.
 * meetingsChanged is the one path here that alters entries in place, and it announces just the
 * roles it touched.
 */
#include "views/ledger/FollowUpRows.h"

#include "models/Meeting.h"
#include "platform/DateFormat.h"
#include "platform/Dates.h"
#include "platform/Ids.h"
#include "views/shared/FollowUpDateText.h"
#include "platform/Text.h"

#include <QVariantMap>

namespace tanvo {

namespace FollowUpPresentation {

using Reason = FollowUpSuggestion::SuggestionReason;
using Priority = FollowUpSuggestion::Priority;

namespace {
// The platform's standard colours.
constexpr auto red = "#FF3B30";
constexpr auto orange = "#FF9500";
constexpr auto blue = "#007AFF";
}  // namespace

// The switch has no default, so a compiler that checks enum switches can point out a priority
// added later.
QString priorityColor(Priority priority)
{
    switch (priority) {
    case Priority::high: return QString::fromLatin1(red);
    case Priority::medium: return QString::fromLatin1(orange);
    case Priority::low: return QString::fromLatin1(blue);
    }
    // Reached only by a value outside the enum, which gets the colour of low.
    return QString::fromLatin1(blue);
}

QString reasonIcon(Reason reason)
{
    switch (reason) {
    case Reason::pendingActionItems: return QStringLiteral("checklist");
    case Reason::overdueDeadlines: return QStringLiteral("exclamationmark.triangle");
    case Reason::upcomingDeadlines: return QStringLiteral("calendar.badge.clock");
    case Reason::recurringFollowUp: return QStringLiteral("arrow.triangle.2.circlepath");
    case Reason::noRecentActivity: return QStringLiteral("clock.badge.questionmark");
    }
    // A value outside the enum gives an empty name, as it gives an empty sentence in reasonText.
    return {};
}

QString reasonText(Reason reason)
{
    switch (reason) {
    case Reason::pendingActionItems: return QStringLiteral("Has unresolved action items that need follow-up");
    case Reason::overdueDeadlines: return QStringLiteral("Has overdue deadlines that need attention");
    case Reason::upcomingDeadlines: return QStringLiteral("Has deadlines approaching soon");
    case Reason::recurringFollowUp: return QStringLiteral("Part of a recurring meeting series");
    case Reason::noRecentActivity: return QStringLiteral("No updates in a while, consider checking in");
    }
    return {};
}

QString displayTitle(const QString& title)
{
    return title.isEmpty() ? QStringLiteral("Untitled Meeting") : title;
}

// A count of zero adds no badge rather than a "0" one: 0 items and 2 deadlines give a single red
// "2 deadlines", and 0 and 0 give an empty list.
QVariantList badges(qsizetype relatedItems, qsizetype relatedDeadlines)
{
    QVariantList list;
    const auto counted = [](qsizetype count, const QString& word) { return Text::countedNoun(count, word); };
    if (relatedItems > 0)
        list.append(QVariantMap{{QStringLiteral("label"), counted(relatedItems, QStringLiteral("action"))},
                                {QStringLiteral("icon"), QStringLiteral("checklist")},
                                {QStringLiteral("color"), QString::fromLatin1(orange)}});
    if (relatedDeadlines > 0)
        list.append(QVariantMap{{QStringLiteral("label"), counted(relatedDeadlines, QStringLiteral("deadline"))},
                                {QStringLiteral("icon"), QStringLiteral("calendar.badge.exclamationmark")},
                                {QStringLiteral("color"), QString::fromLatin1(red)}});
    return list;
}

// With no suggestions the second number is ignored. A count of 1 with 1 high gives "1 suggestion •
// 1 high priority"; with 0 high the part from the bullet on is left out.
QString summaryText(qsizetype count, qsizetype highPriority)
{
    if (count == 0)
        return QStringLiteral("No suggestions right now");
    QString text = QString::number(count) + (count == 1 ? QStringLiteral(" suggestion") : QStringLiteral(" suggestions"));
    if (highPriority > 0)
        text += QStringLiteral(" \u2022 ") + QString::number(highPriority) + QStringLiteral(" high priority");
    return text;
}

}  // namespace FollowUpPresentation

// The prefix keeps a header's key apart from the id text of a suggestion. Headers are told apart
// by label alone, so two with the same label would share a key.
QString FollowUpListEntry::key() const
{
    return kind == Kind::header ? QStringLiteral("section:") + label : uuidText(suggestion.id);
}

bool FollowUpListEntry::sameContent(const FollowUpListEntry& other) const
{
    if (kind != other.kind)
        return false;
    // A header's count is part of its content: going from 3 cards to 2 makes it differ although
    // its key stays the same.
    if (kind == Kind::header)
        return label == other.label && count == other.count;
    // A suggestion is a value: the same id shows the same, unless its meeting's title or date
    // changed since.
    return suggestion.id == other.suggestion.id && suggestion.meeting == other.suggestion.meeting;
}

FollowUpRows::FollowUpRows(QObject* parent) : KeyedListModel(parent) {}

QHash<int, QByteArray> FollowUpRows::roleNames() const
{
    return {
        {KindRole, "kind"},
        {LabelRole, "label"},
        {ColorRole, "tint"},
        {CountRole, "count"},
        {SuggestionIDRole, "suggestionID"},
        {TitleRole, "title"},
        {ReasonIconRole, "reasonIcon"},
        {ReasonTextRole, "reasonText"},
        {BadgesRole, "badges"},
        {SuggestedDateTextRole, "suggestedDateText"},
        {MeetingDateTextRole, "meetingDateText"},
    };
}

// Answers in two steps: first the roles that both kinds of entry have, then those of a suggestion
// alone.
QVariant FollowUpRows::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_entries.size())
        return {};
    const FollowUpListEntry& entry = m_entries[index.row()];
    const bool isHeader = entry.kind == FollowUpListEntry::Kind::header;
    switch (role) {
    case KindRole: return isHeader ? QStringLiteral("header") : QStringLiteral("row");
    case LabelRole: return entry.label;
    case CountRole: return int(entry.count);
    case ColorRole: return isHeader ? entry.color : FollowUpPresentation::priorityColor(entry.suggestion.priority);
    case BadgesRole:
        return isHeader ? QVariantList()
                        : FollowUpPresentation::badges(entry.suggestion.relatedItems.size(), entry.suggestion.relatedDeadlines.size());
    default: break;
    }
    // The remaining roles belong to suggestions. A header answers them with an empty string and
    // not an invalid value, which QML would see as undefined.
    if (isHeader)
        return QString();
    const FollowUpSuggestion& suggestion = entry.suggestion;
    switch (role) {
    case SuggestionIDRole: return uuidText(suggestion.id);
    // A suggestion without a meeting passes an empty title and so also shows "Untitled Meeting".
    case TitleRole: return FollowUpPresentation::displayTitle(suggestion.meeting ? suggestion.meeting->title() : QString());
    case ReasonIconRole: return FollowUpPresentation::reasonIcon(suggestion.reason);
    case ReasonTextRole: return FollowUpPresentation::reasonText(suggestion.reason);
    case SuggestedDateTextRole:
        // The current time is read at each call, so the text is worked out against the moment the
        // view asks and not the moment the entry was made.
        return suggestion.suggestedDate ? followUpDateText(*suggestion.suggestedDate, Dates::now()) : QString();
    case MeetingDateTextRole: return suggestion.meeting ? DateFormat::abbreviatedDate(suggestion.meeting->date()) : QString();
    default: return {};
    }
}

// Replaces the meeting held by each row whose meeting is in the hash, looked up by the meeting's
// id. The loop goes on after a match, because several suggestions may belong to one meeting.
void FollowUpRows::meetingsChanged(const QHash<QUuid, FollowUpMeeting>& shown)
{
    if (shown.isEmpty())
        return;
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        // A reference, so that the assignment below writes into the stored entry.
        auto& meeting = m_entries[i].suggestion.meeting;
        if (m_entries[i].kind != FollowUpListEntry::Kind::row || !meeting)
            continue;
        if (const auto found = shown.constFind(meeting->id()); found != shown.constEnd()) {
            meeting = *found;
            // Reason, badges and suggested date come from the suggestion itself, which is
            // untouched, so only the two roles read from the meeting are announced.
            rowChanged(int(i), {TitleRole, MeetingDateTextRole});
        }
    }
}

}  // namespace tanvo
