/*
 * Holds the preparation brief of a meeting and turns it into row models and plain values for the
 * view. `loadPrep()` awaits the intelligence service and stores either a brief or an error text,
 * and `refresh()` then rebuilds the rows and emits `changed` only if a listed value differs. The
 * user's own context text lives in the detail model; once that reports a save, the brief is
 * dropped and the next `appear()` loads again. Code that changes state here has to end in
 * `refresh()`, or the view will not learn of it.
 */
#include "views/meetingdetail/MacSmartPrepViewModel.h"

#include "analysis/MeetingContinuityService.h"
#include "models/Meeting.h"
#include "models/VectorDocument.h"
#include "platform/AppNotificationCenter.h"
#include "platform/DateFormat.h"
#include "platform/Dates.h"
#include "platform/Ids.h"
#include "platform/Text.h"
#include "store/DataContext.h"
#include "views/meetingdetail/MacAttendeesTabViewModel.h"

#include <QPointer>

#include <algorithm>

namespace tanvo {

namespace {

// Titles that anchor nothing: a meeting named only like this has no meaningful title.
const QStringList genericMeetingTitles{QStringLiteral("new event"), QStringLiteral("untitled"), QStringLiteral("untitled meeting"),
                                       QStringLiteral("meeting"),   QStringLiteral("call"),     QStringLiteral("sync"),
                                       QStringLiteral("standup"),   QStringLiteral("huddle"),   QStringLiteral("event")};

// Whether `title` (trimmed) is one of the generic titles. Lowercasing never halves a text's
// length, so a title over twice the longest generic one is none of them and is not lowercased:
// a title of a million characters would cost tens of milliseconds on every refresh.
bool isGenericTitle(const QString& title)
{
    // "untitled meeting" is the longest entry with 16 characters, so titles up to 32 are
    // lowercased and compared, and one of 33 is rejected by length alone. The list must not be
    // empty, since `std::ranges::max` needs at least one element.
    static const qsizetype longest = std::ranges::max(genericMeetingTitles, {}, &QString::size).size();
    return title.size() <= 2 * longest && genericMeetingTitles.contains(Text::lowercased(title));
}

// Never returns an empty text, so a failed load always has something to show.
QString errorText(const std::exception& error)
{
    const QString text = QString::fromUtf8(error.what());
    return text.isEmpty() ? QStringLiteral("Unknown error") : text;
}

}  // namespace

// The role names given to the three models must match the keys `refresh()` puts into its rows. The
// models are children of this object and are deleted with it.
MacSmartPrepViewModel::MacSmartPrepViewModel(QObject* parent)
    : MeetingSubTabModel(parent),
      m_openItems(new DetailRowsModel({QStringLiteral("rowID"), QStringLiteral("description"), QStringLiteral("assigneeLine")}, this)),
      m_attendees(new DetailRowsModel({QStringLiteral("rowID"), QStringLiteral("name"), QStringLiteral("initials"),
                                       QStringLiteral("historyLine"), QStringLiteral("topic"), QStringLiteral("isLast")},
                                      this)),
      m_relatedMeetings(new DetailRowsModel({QStringLiteral("rowID"), QStringLiteral("title"), QStringLiteral("dateText"),
                                             QStringLiteral("summary"), QStringLiteral("toolTip"), QStringLiteral("isLast")},
                                            this))
{
    connect(this, &MeetingSubTabModel::detailChanged, this, [this] {
        // The previous detail is let go first; otherwise a save in a meeting no longer shown would
        // discard the brief of the current one.
        disconnect(m_savedConnection);
        if (detail())
            m_savedConnection = connect(detail(), &MacMeetingDetailViewModel::smartPrepContextSaved, this, &MacSmartPrepViewModel::contextSaved);
    });
}

MacSmartPrepViewModel::~MacSmartPrepViewModel() = default;

// The order of the checks is the precedence: loading hides an existing brief, and a brief hides an
// error. If an unforced reload fails while a brief is held, the brief stays visible.
QString MacSmartPrepViewModel::state() const
{
    if (m_isLoading)
        return QStringLiteral("loading");
    if (m_prep)
        return QStringLiteral("brief");
    return m_errorMessage ? QStringLiteral("error") : QStringLiteral("idle");
}

bool MacSmartPrepViewModel::showsIdenticalTitleNotice() const
{
    return m_prep && !m_isLoading && m_prep->matchMode == SmartPrepMatchMode::topics;
}

// Judged by recorded material and not by the date: a past meeting with neither audio nor
// transcript still counts as upcoming. Without a meeting the answer is false.
bool MacSmartPrepViewModel::isUpcomingMeeting() const
{
    const auto& record = meeting();
    return record && !record->hasAudio() && record->transcript().isEmpty();
}

QString MacSmartPrepViewModel::headerTitle() const
{
    return isUpcomingMeeting() ? QStringLiteral("Get ready for this meeting") : QStringLiteral("Background context");
}

QString MacSmartPrepViewModel::headerSubtitle() const
{
    return isUpcomingMeeting()
               ? QStringLiteral("AI pulls relevant history from past meetings with the same attendees so you walk in prepared.")
               : QStringLiteral("AI pulls relevant history from past meetings with the same attendees — useful for refreshing your memory.");
}

QString MacSmartPrepViewModel::userContext() const
{
    return detail() ? detail()->smartPrepUserContext() : QString();
}

// Without a detail there is nowhere to keep the text, and it is dropped.
void MacSmartPrepViewModel::setUserContext(const QString& text)
{
    // The detail writes it into the meeting and saves it after a pause.
    if (detail())
        detail()->setSmartPrepUserContext(text);
    refresh();
}

bool MacSmartPrepViewModel::showsContextPlaceholder() const
{
    return Text::trimmed(userContext()).isEmpty();
}

// Picks the hint by what the meeting offers for matching, attendees first. With no participants
// and blank notes, the title "Standup" leads to the request for an anchor, while "Budget review"
// leads to the message about overlapping topics.
QString MacSmartPrepViewModel::emptyStateMessage() const
{
    const auto& record = meeting();
    if (record && !record->participants().isEmpty())
        return QStringLiteral("We couldn't find prior meetings with these attendees yet. Once you've met with them before, Smart Prep will pull that history here.");
    const QString notes = record ? Text::trimmed(record->notes()) : QString();
    const QString title = record ? Text::trimmed(record->title()) : QString();
    const bool meaningfulTitle = !title.isEmpty() && !isGenericTitle(title);
    if (notes.isEmpty() && !meaningfulTitle)
        return QStringLiteral("Smart Prep needs something to anchor on — attendees, a meaningful title, or notes. This meeting doesn't have any of those yet, so there's nothing to compare against past meetings. Add participants or jot a quick note and tap Refresh.");
    return QStringLiteral("We couldn't find any past meetings whose topics overlap this one. Add a few notes about what you want to cover and tap Refresh.");
}

QString MacSmartPrepViewModel::moreToggleText() const
{
    if (m_showAllActionItems)
        return QStringLiteral("Show fewer");
    // Not clamped, so the text makes sense only when there are more items than the limit; three
    // items above it give "Show 3 more".
    const qsizetype hidden = m_prep ? m_prep->openActionItems.size() - collapsedActionItemLimit : 0;
    return QStringLiteral("Show ") + QString::number(hidden) + QStringLiteral(" more");
}

// False while no brief is held, which keeps "found nothing" apart from "not loaded". `matchMode`
// does not count as content.
bool MacSmartPrepViewModel::isEmptyBrief() const
{
    return m_prep && m_prep->summary.isEmpty() && m_prep->suggestedAgenda.isEmpty() && m_prep->openActionItems.isEmpty()
           && m_prep->participantHistory.isEmpty() && m_prep->relatedMeetings.isEmpty() && m_prep->unresolvedTopics.isEmpty();
}

// A count of 1 gives "1 prior meeting", while 0 and 3 take the plural; the last part is left out
// when no date is known.
QString MacSmartPrepViewModel::historyLine(const ParticipantInsight& insight, const QDateTime& now)
{
    QString line = QString::number(insight.meetingCount) + QStringLiteral(" prior meeting")
                   + (insight.meetingCount == 1 ? QString() : QStringLiteral("s"));
    if (insight.lastMet)
        line += QStringLiteral(" · last met ") + relativeDateTimeText(*insight.lastMet, now);
    return line;
}

// MARK: - Loading

void MacSmartPrepViewModel::appear()
{
    // The flag is also set by a failed load, so coming back to the tab does not retry by itself.
    if (!m_hasLoadedOnce)
        loadPrep(false);
}

// Writes the context out now instead of waiting for the detail's delayed save.
void MacSmartPrepViewModel::leave()
{
    if (detail())
        detail()->persistSmartPrepUserContext();
}

QCoro::Task<void> MacSmartPrepViewModel::loadPrep(bool force)
{
    const auto record = meeting();
    // One load at a time: a button pressed during a load does nothing.
    if (m_isLoading || !record)
        co_return;
    // Set before the first suspension, so a second call made while this one waits is turned away
    // above.
    m_isLoading = true;
    m_errorMessage.reset();
    // A forced load drops the old brief at once, so if it fails the error shows instead of
    // outdated content.
    if (force)
        m_prep.reset();
    refresh();
    QPointer<MacSmartPrepViewModel> self(this);
    MeetingIntelligenceService& service = MeetingIntelligenceService::shared();
    service.setModelContext(context());
    std::optional<SmartPrepResult> result;
    QString failure;
    try {
        result = co_await service.generateSmartPrep(record, force);
    } catch (const std::exception& error) {
        failure = errorText(error);
    }
    // The view model may have been destroyed during the await; from here on members are touched,
    // so this check must come first.
    if (!self)
        co_return;
    if (result)
        m_prep = std::move(result);
    else
        m_errorMessage = failure;
    // Cleared after success and failure alike, and before `refresh()`, which would otherwise
    // publish "loading" again.
    m_isLoading = false;
    m_hasLoadedOnce = true;
    refresh();
}

void MacSmartPrepViewModel::contextSaved()
{
    // The saved context changed the brief's input: the next appearance or press builds anew.
    m_prep.reset();
    m_hasLoadedOnce = false;
    refresh();
}

void MacSmartPrepViewModel::toggleShowAllActionItems()
{
    m_showAllActionItems = !m_showAllActionItems;
    refresh();
}

// `id` has to be in the form `uuidText()` produces, as in the row ids of the related meetings;
// another spelling of the same id would not be recognised as the open meeting.
void MacSmartPrepViewModel::openRelatedMeeting(const QString& id)
{
    // The meeting shown is open already.
    if (meeting() && uuidText(meeting()->id()) == id)
        return;
    AppNotificationCenter::shared().post(QString::fromLatin1(AppNotificationCenter::macNavigateToMeeting),
                                         {{QStringLiteral("meetingID"), id}});
}

void MacSmartPrepViewModel::refresh()
{
    QList<QVariantMap> items;
    QList<QVariantMap> people;
    QList<QVariantMap> related;
    // Without a brief the three lists stay empty, and setting them below clears rows left from an
    // earlier one.
    if (m_prep) {
        const qsizetype shown = m_showAllActionItems ? m_prep->openActionItems.size()
                                                      : std::min<qsizetype>(m_prep->openActionItems.size(), collapsedActionItemLimit);
        for (qsizetype i = 0; i < shown; ++i) {
            const ActionItem& item = m_prep->openActionItems[i];
            const QString assignee = item.assignee.value_or(QString());
            // The position is appended so that two entries with the same id still get distinct row
            // ids, for instance ending in "#0" and "#3".
            items.append({{QStringLiteral("rowID"), uuidText(item.id) + u'#' + QString::number(i)},
                          {QStringLiteral("description"), item.description},
                          {QStringLiteral("assigneeLine"), assignee.isEmpty() ? QString() : QStringLiteral("Assigned to ") + assignee}});
        }
        // Taken once, so that all rows measure "last met" from the same moment.
        const QDateTime now = Dates::now();
        for (qsizetype i = 0; i < m_prep->participantHistory.size(); ++i) {
            const ParticipantInsight& insight = m_prep->participantHistory[i];
            people.append({{QStringLiteral("rowID"), uuidText(insight.id) + u'#' + QString::number(i)},
                           {QStringLiteral("name"), insight.name},
                           {QStringLiteral("initials"), Text::trimmed(insight.name).isEmpty() ? QString() : MacAttendeesTabViewModel::attendeeInitials(insight.name)},
                           {QStringLiteral("historyLine"), historyLine(insight, now)},
                           {QStringLiteral("topic"), insight.commonTopics.value(0)},
                           {QStringLiteral("isLast"), i == m_prep->participantHistory.size() - 1}});
        }
        // At most five meetings are listed, and `isLast` follows this number: of eight, the row at
        // index 4 is marked last.
        const qsizetype relatedShown = std::min<qsizetype>(m_prep->relatedMeetings.size(), 5);
        for (qsizetype i = 0; i < relatedShown; ++i) {
            // Entries are dereferenced without a check, so the brief must not contain null
            // meetings.
            const Meeting& other = *m_prep->relatedMeetings[i];
            related.append({{QStringLiteral("rowID"), uuidText(other.id())},
                            {QStringLiteral("title"), other.title().isEmpty() ? QStringLiteral("Untitled meeting") : other.title()},
                            {QStringLiteral("dateText"), DateFormat::abbreviatedDate(MeetingContinuityService::meetingDate(other).toLocalTime())},
                            {QStringLiteral("summary"), other.summary()},
                            {QStringLiteral("toolTip"), QStringLiteral("Open ") + (other.title().isEmpty() ? QStringLiteral("this meeting") : other.title())},
                            {QStringLiteral("isLast"), i == relatedShown - 1}});
        }
    }
    // The rows are replaced before `changed` is emitted, so a handler reading the models finds
    // them in step with the values.
    m_openItems->setRows(items);
    m_attendees->setRows(people);
    m_relatedMeetings->setRows(related);

    // This list decides when the view is notified: a property whose value is neither listed nor
    // derived from a listed one can change without `changed` being emitted.
    const QVariantList values{state(), errorMessage(), showsIdenticalTitleNotice(), isUpcomingMeeting(), userContext(),
                              emptyStateMessage(), summary(), agenda(), hasOpenItems(), showsMoreToggle(), moreToggleText(),
                              m_showAllActionItems, recurringTopics(), isEmptyBrief()};
    if (values != m_lastValues) {
        // Stored before the signal, so a handler that calls `refresh()` again finds equal values
        // and does not loop.
        m_lastValues = values;
        emit changed();
    }
}

}  // namespace tanvo
