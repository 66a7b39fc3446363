/*
 * Turns the meeting and its related ones into the text and rows the tab displays. followMeeting
 * decides between load, which asks the continuity service again and keeps the previous meeting,
 * the series count and the copies, and refresh, which works only from those kept results. The
 * getters compute their text on demand from that shared state, and refresh pushes the row lists
 * and signals a change when a value differs. Code that alters the state must therefore end in
 * refresh. mergeDuplicates blocks followMeeting while the calendar service runs, then drops the
 * kept meetings before anything reads them.
 */
#include "views/meetingdetail/MacMeetingContinuityTabViewModel.h"

#include "analysis/MeetingContinuityService.h"
#include "integrations/CalendarService.h"
#include "models/Meeting.h"
#include "platform/AppNotificationCenter.h"
#include "platform/DateFormat.h"
#include "platform/Ids.h"
#include "store/DataContext.h"

#include <cmath>

namespace tanvo {

namespace {

// The keys must match the role names given in itemModel. A missing assignee becomes empty text.
QList<QVariantMap> itemRows(const QList<ActionItem>& items)
{
    QList<QVariantMap> rows;
    for (const ActionItem& item : items) {
        rows.append({{QStringLiteral("rowID"), uuidText(item.id)},
                     {QStringLiteral("description"), item.description},
                     {QStringLiteral("assignee"), item.assignee.value_or(QString())}});
    }
    return rows;
}

QList<QVariantMap> decisionRows(const QList<Decision>& decisions)
{
    QList<QVariantMap> rows;
    for (const Decision& decision : decisions) {
        rows.append({{QStringLiteral("rowID"), uuidText(decision.id)},
                     {QStringLiteral("description"), decision.description},
                     {QStringLiteral("madeBy"), decision.madeBy.value_or(QString())}});
    }
    return rows;
}

// Rows sharing an id would reset the list: a repeated id gets its position added.
QList<QVariantMap> uniqueRows(QList<QVariantMap> rows)
{
    // The first holder of an id keeps it, so its row stays stable; ids a, b, a become a, b, a#2,
    // where 2 is the zero-based position.
    QSet<QString> seen;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        QString id = rows[i].value(QStringLiteral("rowID")).toString();
        if (seen.contains(id))
            id += u'#' + QString::number(i);
        seen.insert(id);
        rows[i].insert(QStringLiteral("rowID"), id);
    }
    return rows;
}

QStringList topicTitles(const Meeting& meeting)
{
    QStringList titles;
    for (const KeyTopic& topic : meeting.keyTopics())
        titles.append(topic.title);
    return titles;
}

// The parent owns the returned model, so nothing here deletes it.
DetailRowsModel* itemModel(QObject* parent)
{
    return new DetailRowsModel({QStringLiteral("rowID"), QStringLiteral("description"), QStringLiteral("assignee")}, parent);
}

DetailRowsModel* decisionModel(QObject* parent)
{
    return new DetailRowsModel({QStringLiteral("rowID"), QStringLiteral("description"), QStringLiteral("madeBy")}, parent);
}

}  // namespace

// The models are created once and keep their addresses, as their CONSTANT properties require;
// later updates replace only their rows.
MacMeetingContinuityTabViewModel::MacMeetingContinuityTabViewModel(QObject* parent)
    : MeetingSubTabModel(parent),
      m_resolved(itemModel(this)),
      m_stillOpen(itemModel(this)),
      m_newItems(itemModel(this)),
      m_newDecisions(decisionModel(this)),
      m_openItems(itemModel(this)),
      m_priorDecisions(decisionModel(this))
{
}

MacMeetingContinuityTabViewModel::~MacMeetingContinuityTabViewModel() = default;

void MacMeetingContinuityTabViewModel::followMeeting()
{
    const auto& record = meeting();
    // Changes reported during a merge are ignored, since the kept previous meeting and copies may
    // be among those being removed. mergeDuplicates reloads or refreshes once the call returns.
    if (m_isMerging)
        return;
    if (!record) {
        // The meeting went (merged away, deleted): nothing of it is read again.
        m_loadedID.reset();
        m_previous.reset();
        m_duplicates.clear();
        m_seriesCount = 1;
        refresh();
        return;
    }
    // A new meeting, or the same one edited: load again. Other changes only redraw.
    if (m_loadedID != record->id() || m_loadedUpdatedAt != record->updatedAt())
        load();
    else
        refresh();
}

void MacMeetingContinuityTabViewModel::load()
{
    // A copy of the pointer rather than a reference, so the same meeting stays in use through the
    // service calls. Without a meeting, the results of the last load are left as they were.
    const auto record = meeting();
    if (!record)
        return;
    MeetingContinuityService& service = MeetingContinuityService::shared();
    // The service is given this tab's context before it is asked anything, so the lookups below
    // run against the same store.
    service.setModelContext(context());
    // The id and the edit time are the pair followMeeting compares; while both still match, a
    // change notice only redraws.
    m_loadedID = record->id();
    m_loadedUpdatedAt = record->updatedAt();
    m_previous = service.previousMeeting(*record);
    m_seriesCount = int(service.priorInstances(record).size());
    m_duplicates = service.duplicateInstances(*record);
    refresh();
}

// MARK: - Derived values

bool MacMeetingContinuityTabViewModel::isPreMeeting() const
{
    // Needs a previous meeting, so a first instance is never a pre-meeting. Either audio or a
    // transcript is enough to count as recorded.
    return m_previous && meeting() && !meeting()->hasAudio() && meeting()->transcript().isEmpty();
}

QString MacMeetingContinuityTabViewModel::body() const
{
    // A previous meeting decides the page even when copies exist; copies matter only without one.
    if (m_previous)
        return isPreMeeting() ? QStringLiteral("brief") : QStringLiteral("comparison");
    return m_duplicates.isEmpty() ? QStringLiteral("firstInstance") : QString();
}

std::optional<int> MacMeetingContinuityTabViewModel::dayCount() const
{
    if (!m_previous || !meeting())
        return std::nullopt;
    return MeetingContinuityService::daysSincePrevious(*meeting(), *m_previous);
}

QString MacMeetingContinuityTabViewModel::previousDateText() const
{
    // Converted to local time first, so a meeting near midnight shows the user's own calendar day.
    return m_previous ? DateFormat::abbreviatedDate(MeetingContinuityService::meetingDate(*m_previous).toLocalTime()) : QString();
}

QString MacMeetingContinuityTabViewModel::dayPhrase(int days)
{
    return QString::number(days) + QStringLiteral(" day") + (days == 1 ? QString() : QStringLiteral("s")) + QStringLiteral(" ago");
}

QString MacMeetingContinuityTabViewModel::headerSubtitle() const
{
    // Copies take precedence over every other subtitle. The list holds only the other copies, so
    // the shown meeting is added: two others read as "3 copies".
    if (!m_duplicates.isEmpty())
        return QString::number(m_duplicates.size() + 1)
               + QStringLiteral(" copies scheduled at the same time — looks like a calendar import duplicate.");
    // The day count can be missing even with a previous meeting. The comparison then shows the
    // date alone, and the brief puts the date where the day phrase would go.
    const auto days = dayCount();
    if (m_previous && !isPreMeeting())
        return QStringLiteral("Compared with ") + previousDateText() + (days ? QStringLiteral(" · ") + dayPhrase(*days) : QString());
    if (m_previous)
        return QStringLiteral("Pre-meeting brief · last instance ") + (days ? dayPhrase(*days) : previousDateText());
    if (m_seriesCount < 2)
        return QStringLiteral("First instance — nothing to compare yet.");
    return QStringLiteral("Part of a recurring series with ") + QString::number(m_seriesCount) + QStringLiteral(" instances.");
}

QString MacMeetingContinuityTabViewModel::duplicatesLine() const
{
    return QString::number(m_duplicates.size() + 1) + QStringLiteral(" copies of this meeting are scheduled at the same time.");
}

QString MacMeetingContinuityTabViewModel::mergeConfirmTitle() const
{
    return QStringLiteral("Merge ") + QString::number(m_duplicates.size() + 1) + QStringLiteral(" copies of this meeting into one?");
}

void MacMeetingContinuityTabViewModel::setShowingMergeConfirm(bool showing)
{
    // Returning on an equal value avoids needless redraws when the dialog writes its state back. A
    // real change reaches the page through the value list in refresh.
    if (showing == m_showingMergeConfirm)
        return;
    m_showingMergeConfirm = showing;
    refresh();
}

QString MacMeetingContinuityTabViewModel::sinceLastText() const
{
    const auto days = dayCount();
    return days ? QString::number(*days) + u'd' : QStringLiteral("—");
}

QString MacMeetingContinuityTabViewModel::durationDeltaText(double seconds)
{
    // Converting NaN or infinity to an integer is undefined, so those values stop here.
    if (!std::isfinite(seconds))
        return QStringLiteral("—");
    // The sign is taken apart from the magnitude so that the typographic minus can be used and
    // rounding goes toward zero both ways.
    const QString sign = seconds < 0 ? QStringLiteral("\u2212") : QStringLiteral("+");
    const double magnitude = std::fabs(seconds);
    // Whole minutes only, the rest is cut off: 119 gives "+1m", -90 gives "−1m", and 45 has no
    // full minute and falls through to "+45s".
    const qint64 minutes = qint64(magnitude / 60);
    if (minutes != 0)
        return sign + QString::number(minutes) + u'm';
    return sign + QString::number(qint64(magnitude)) + u's';
}

QString MacMeetingContinuityTabViewModel::durationDeltaText() const
{
    if (!m_previous || !meeting())
        return {};
    const auto delta = MeetingContinuityService::durationDelta(*meeting(), *m_previous);
    return delta ? durationDeltaText(*delta) : QString();
}

QStringList MacMeetingContinuityTabViewModel::joinedNames() const
{
    // The comparison helpers take the shown meeting first and the previous one second. Both have
    // the same type, so swapped arguments would still compile.
    return m_previous && meeting() ? MeetingContinuityService::joinedParticipants(*meeting(), *m_previous) : QStringList();
}

QStringList MacMeetingContinuityTabViewModel::missingNames() const
{
    return m_previous && meeting() ? MeetingContinuityService::droppedParticipants(*meeting(), *m_previous) : QStringList();
}

QString MacMeetingContinuityTabViewModel::continuingText() const
{
    if (!m_previous || !meeting())
        return {};
    // Works on sets, so a name repeated within a meeting counts once. The intersection alters only
    // the temporary set.
    const qsizetype count = MeetingContinuityService::participantSet(*meeting())
                                .intersect(MeetingContinuityService::participantSet(*m_previous))
                                .size();
    if (count < 1)
        return {};
    return QString::number(count) + QStringLiteral(" continuing attendee") + (count == 1 ? QString() : QStringLiteral("s"));
}

QStringList MacMeetingContinuityTabViewModel::newTopics() const
{
    return m_previous && meeting() ? MeetingContinuityService::newTopics(*meeting(), *m_previous) : QStringList();
}

QStringList MacMeetingContinuityTabViewModel::droppedTopics() const
{
    return m_previous && meeting() ? MeetingContinuityService::droppedTopics(*meeting(), *m_previous) : QStringList();
}

QString MacMeetingContinuityTabViewModel::briefIntroText() const
{
    if (!m_previous)
        return {};
    const auto days = dayCount();
    return QStringLiteral("This meeting hasn't been recorded yet. Here's what carried over from the previous instance ")
           + (days ? dayPhrase(*days) : previousDateText()) + QStringLiteral(" so you walk in prepared.");
}

QStringList MacMeetingContinuityTabViewModel::priorTopics() const
{
    return m_previous ? topicTitles(*m_previous) : QStringList();
}

QStringList MacMeetingContinuityTabViewModel::priorAttendees() const
{
    return m_previous ? m_previous->participants() : QStringList();
}

void MacMeetingContinuityTabViewModel::refresh()
{
    const auto& record = meeting();
    // Also true for a pre-meeting: the comparison lists are filled then too, and body() selects
    // which page is shown.
    const bool comparing = m_previous && record;
    m_resolved->setRows(comparing ? uniqueRows(itemRows(MeetingContinuityService::resolvedItems(*record, *m_previous))) : QList<QVariantMap>());
    m_stillOpen->setRows(comparing ? uniqueRows(itemRows(MeetingContinuityService::stillOpenItems(*record, *m_previous))) : QList<QVariantMap>());
    m_newItems->setRows(comparing ? uniqueRows(itemRows(MeetingContinuityService::newActionItems(*record, *m_previous))) : QList<QVariantMap>());
    m_newDecisions->setRows(comparing ? uniqueRows(decisionRows(MeetingContinuityService::newDecisions(*record, *m_previous))) : QList<QVariantMap>());
    // Needs only the previous meeting: of three items with one completed, two are listed.
    QList<ActionItem> open;
    if (m_previous) {
        for (const ActionItem& item : m_previous->actionItems()) {
            if (!item.isCompleted)
                open.append(item);
        }
    }
    m_openItems->setRows(uniqueRows(itemRows(open)));
    m_priorDecisions->setRows(m_previous ? uniqueRows(decisionRows(m_previous->decisions())) : QList<QVariantMap>());

    // Every value behind a property notified by changed must be in this list or follow from one
    // that is, or the page misses its updates. The two copy-count texts, for example, are covered
    // by the subtitle, which contains the same count.
    const QVariantList values{headerSubtitle(), hasPrevious(), m_seriesCount, body(), hasDuplicates(), m_showingMergeConfirm,
                              m_mergeBanner, sinceLastText(), durationDeltaText(), joinedNames(), missingNames(),
                              continuingText(), newTopics(), droppedTopics(), briefIntroText(), priorTopics(), priorAttendees()};
    if (values != m_lastValues) {
        // Stored before the signal, so a refresh triggered by a listener compares with the new
        // values and does not signal again for the same ones.
        m_lastValues = values;
        emit changed();
    }
}

// MARK: - Actions

void MacMeetingContinuityTabViewModel::openMeeting(const QUuid& id)
{
    // Only posts a request with the id as text; this model's own state does not change here.
    AppNotificationCenter::shared().post(QString::fromLatin1(AppNotificationCenter::macNavigateToMeeting),
                                         {{QStringLiteral("meetingID"), uuidText(id)}});
}

void MacMeetingContinuityTabViewModel::openPrevious()
{
    if (m_previous)
        openMeeting(m_previous->id());
}

void MacMeetingContinuityTabViewModel::openOtherCopy()
{
    // Taking the first element of an empty list is undefined, hence the check.
    if (!m_duplicates.isEmpty())
        openMeeting(m_duplicates.first()->id());
}

void MacMeetingContinuityTabViewModel::mergeDuplicates()
{
    const auto record = meeting();
    // Cleared before any exit, and each path below ends in a refresh, so the dialog closes whether
    // or not a merge happens.
    m_showingMergeConfirm = false;
    // One merge at a time: a second confirmation while one runs does nothing.
    if (!record || m_duplicates.isEmpty() || m_isMerging) {
        refresh();
        return;
    }
    // A separate list, because the shown meeting must be merged too but must not enter the list of
    // other copies.
    QList<std::shared_ptr<Meeting>> copies = m_duplicates;
    copies.append(record);
    // Read before the merge, which may delete the shown meeting.
    const QUuid shownID = record->id();
    CalendarService& calendar = CalendarService::shared();
    // The service works in the tab's context. Handing it a context queues the service's own
    // clean-up pass; it is handed over only when it differs, so no second pass follows this one.
    if (calendar.modelContext() != context())
        calendar.setModelContext(context());
    // Nothing may return between setting and clearing this flag; left set, it would block both
    // following the meeting and later merges.
    m_isMerging = true;
    const auto result = calendar.mergeDuplicateMeetings(copies);
    m_isMerging = false;
    // The copies handed over may be gone now: none of them is read again.
    m_duplicates.clear();
    m_previous.reset();
    // Without a result the earlier banner text stays, and the code below still looks everything up
    // again.
    if (result) {
        m_mergeBanner = QStringLiteral("Merged ") + QString::number(result->removedCount)
                        + (result->removedCount == 1 ? QStringLiteral(" duplicate copy") : QStringLiteral(" duplicate copies"))
                        + QStringLiteral(". Future calendar syncs will keep them collapsed automatically.");
        // No load on this path, since the shown meeting may be gone: refresh publishes the banner
        // and the emptied state, then the kept copy is opened.
        if (result->canonicalID != shownID) {
            // The meeting on screen was merged into another copy: show the kept one.
            refresh();
            openMeeting(result->canonicalID);
            return;
        }
    }
    // A load needs a meeting that still belongs to a context. Otherwise refresh shows the state
    // already cleared above.
    if (meeting() && meeting()->context())
        load();
    else
        refresh();
}

}  // namespace tanvo
