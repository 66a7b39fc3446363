/*
 * Backs one row that shows and edits an action item, found by its meeting's id and its own id
 * within that meeting. Loading, notices of saved records and edits lead to refresh, which looks
 * the item up again, works out what the row draws and signals only a difference. Edits go through
 * saveAndRefresh: the meeting is changed, the row redrawn, then the change saved, or undone on
 * failure. Changes of text and assignee are reported to the learning service before they are
 * applied. Hovering, editing and popovers are view state with a signal of their own.
 */
#include "views/actionitems/MacActionItemRowViewModel.h"

#include "analysis/EditLearningService.h"
#include "models/Meeting.h"
#include "platform/ColorHex.h"
#include "platform/DateFormat.h"
#include "platform/Dates.h"
#include "platform/Ids.h"
#include "platform/MemoryRelease.h"
#include "platform/Text.h"
#include "store/DataContext.h"
#include "store/DataController.h"
#include "store/PersonNameFilter.h"
#include "store/StoreError.h"
#include "views/actionitems/ActionItemsDerivation.h"
#include "views/actionitems/ChangeSaving.h"
#include "views/shared/Theme.h"

#include <QHash>
#include <QTimeZone>
#include <QVariantMap>

namespace tanvo {

namespace {

QVariantMap chip(const QString& icon, const QString& text, const QColor& color)
{
    return {{QStringLiteral("icon"), icon}, {QStringLiteral("text"), text}, {QStringLiteral("color"), color}};
}

// Missing and blank texts both come out empty, so comparisons treat them as the same.
QString trimmedOrEmpty(const std::optional<QString>& text)
{
    return text ? Text::trimmed(*text) : QString();
}

// Whole calendar days from `now` to `date` counted from the current time of day, truncated
// toward zero.
qint64 wholeDaysBetween(const QDateTime& now, const QDateTime& date, const QTimeZone& zone)
{
    // With now at Monday 15:00, a date on Wednesday 09:00 is 2 calendar days away; Monday plus 2
    // days is Wednesday 15:00, past the date, so the result is 1. Saturday 18:00 before it starts
    // at -2 and comes to -1 the same way.
    const QDateTime from = now.toTimeZone(zone);
    qint64 days = from.date().daysTo(date.toTimeZone(zone).date());
    // addDays keeps the time of day in the zone, so a day of 23 or 25 hours at a clock change
    // still counts as one day.
    if (days > 0 && from.addDays(days) > date)
        --days;
    else if (days < 0 && from.addDays(days) < date)
        ++days;
    return days;
}

// The item of that id in the meeting's list, without going through the whole list for each row
// of a long one: the meeting keeps its decoded list until its text changes (each read shares
// that one list), so where each id stands is worked out once per list and kept while the list
// read is still the same one. Lists of a few items are searched directly. Main thread.
std::optional<ActionItem> findActionItem(const Meeting& meeting, const QUuid& itemID)
{
    constexpr qsizetype directSearchLimit = 64;
    constexpr qsizetype keptLists = 4;
    // The index holds the list it was built from. That hold keeps the list's storage alive, so a
    // later list cannot take its place in memory and pass for it in isSharedWith.
    struct Positions {
        QList<ActionItem> items;
        QHash<QUuid, qsizetype> at;
    };
    // Shared by all rows of the program. At most four lists are kept, and a fifth pushes out the
    // one added first, however recently it was used.
    static QList<Positions> kept;
    const QList<ActionItem> items = meeting.actionItems();
    // A list of 64 items is still walked directly; from 65 on the index is used.
    if (items.size() <= directSearchLimit) {
        for (const ActionItem& item : items) {
            if (item.id == itemID)
                return item;
        }
        return std::nullopt;
    }
    qsizetype found = -1;
    for (qsizetype k = 0; k < kept.size() && found < 0; ++k) {
        // Compares the storage and not the items, so the test costs the same for any length. An
        // equal list with storage of its own counts as another one and gets its own index.
        if (kept.at(k).items.isSharedWith(items))
            found = k;
    }
    if (found < 0) {
        Positions positions{items, {}};
        positions.at.reserve(items.size());
        // The first of a repeated id counts, as a search from the start finds it.
        for (qsizetype at = items.size() - 1; at >= 0; --at)
            positions.at.insert(items.at(at).id, at);
        // A list let go of may be the last hold on a whole backlog: freed on a worker.
        if (kept.size() >= keptLists)
            MemoryRelease::destroyOnWorker(kept.takeFirst());
        kept.append(std::move(positions));
        found = kept.size() - 1;
    }
    const Positions& positions = kept.at(found);
    const auto at = positions.at.constFind(itemID);
    // An id that is not in the list, such as that of a removed item, gives no item.
    if (at == positions.at.constEnd())
        return std::nullopt;
    return positions.items.at(*at);
}

}  // namespace

MacActionItemRowViewModel::MacActionItemRowViewModel(QObject* parent)
    : QObject(parent), m_context(&DataController::shared().mainContext()), m_accent(Theme::indigo())
{
    // The row listens for saves and not for each change: its own edits redraw it directly, and
    // edits made elsewhere arrive once they are saved.
    connect(m_context.data(), &DataContext::recordsSaved, this, &MacActionItemRowViewModel::recordsSaved);
    // What a row without a meeting shows, until it has one.
    updateShown();
}

MacActionItemRowViewModel::~MacActionItemRowViewModel() = default;

void MacActionItemRowViewModel::classBegin()
{
    // QML calls this before it sets the properties and componentComplete after. In between, the
    // setters only store their values, so the meeting is fetched once, when both ids are known,
    // and not for a half-set row.
    m_isBeingMade = true;
}

void MacActionItemRowViewModel::componentComplete()
{
    m_isBeingMade = false;
    loadMeeting();
}

// --- Inputs ------------------------------------------------------------------------------------

QString MacActionItemRowViewModel::meetingID() const
{
    return m_meetingID.isNull() ? QString() : uuidText(m_meetingID);
}

void MacActionItemRowViewModel::setMeetingID(const QString& id)
{
    // Text that is not an id becomes the null id, for which loadMeeting fetches nothing.
    const QUuid parsed = uuidFromText(id).value_or(QUuid());
    if (parsed == m_meetingID)
        return;
    m_meetingID = parsed;
    emit meetingIDChanged();
    if (!m_isBeingMade)
        loadMeeting();
}

QString MacActionItemRowViewModel::itemID() const
{
    return m_itemID.isNull() ? QString() : uuidText(m_itemID);
}

void MacActionItemRowViewModel::setItemID(const QString& id)
{
    const QUuid parsed = uuidFromText(id).value_or(QUuid());
    if (parsed == m_itemID)
        return;
    m_itemID = parsed;
    emit itemIDChanged();
    // Another item of the same meeting needs a new lookup but no fetch.
    if (!m_isBeingMade)
        refresh();
}

void MacActionItemRowViewModel::setShowMeetingContext(bool show)
{
    if (show == m_showMeetingContext)
        return;
    m_showMeetingContext = show;
    emit showMeetingContextChanged();
}

void MacActionItemRowViewModel::setAccent(const QColor& color)
{
    if (color == m_accent)
        return;
    m_accent = color;
    emit accentChanged();
    // The due chip of an item that is not overdue takes the accent.
    if (!m_isBeingMade && updateShown())
        emit itemChanged();
}

void MacActionItemRowViewModel::loadMeeting()
{
    // Cleared first, so that a null id, a missing record or a failed fetch does not leave the
    // previous meeting in place.
    m_meeting.reset();
    if (m_context && !m_meetingID.isNull()) {
        try {
            const auto found = m_context->fetch<Meeting>(FetchDescriptor().whereEqual(QStringLiteral("id"), m_meetingID).limitTo(1));
            if (!found.isEmpty())
                m_meeting = found.front();
        } catch (const StoreError&) {
            // A meeting that cannot be read shows no row.
        }
    }
    // Also run when no meeting was found, since this is what takes the old item off the row.
    refresh();
}

// Records are matched by address against the meeting the row holds, and the search stops at the
// first hit, so one notice causes at most one refresh.
void MacActionItemRowViewModel::recordsSaved(const QString& typeName, const SavedRecords& records)
{
    if (typeName != Meeting::schema().name || !m_meeting)
        return;
    // Deletions are looked at first: the meeting must be let go before the refresh, so that the
    // lookup finds nothing and the row empties.
    for (const auto& record : records.deleted) {
        if (record.get() == m_meeting.get()) {
            m_meeting.reset();
            refresh();
            return;
        }
    }
    // Inserted records count as well, so a meeting saved for the first time while the row holds it
    // also refreshes the row.
    for (const auto* list : {&records.changed, &records.inserted}) {
        for (const auto& record : *list) {
            if (record.get() == m_meeting.get()) {
                refresh();
                return;
            }
        }
    }
}

std::optional<ActionItem> MacActionItemRowViewModel::lookUp() const
{
    // A deletion reaches recordsSaved only with its save. Asking the context here hides the item
    // as soon as the meeting is marked as deleted.
    if (!m_meeting || (m_context && m_context->isDeleted(*m_meeting)))
        return std::nullopt;
    return findActionItem(*m_meeting, m_itemID);
}

void MacActionItemRowViewModel::refresh()
{
    std::optional<ActionItem> item = lookUp();
    // Compared before the next line overwrites the old item.
    bool changed = item != m_item;
    m_item = std::move(item);
    // Stamped before updateShown, because the overdue test and the chips measure the due date
    // against this moment. One stamp for both keeps them in agreement.
    m_lookedUpAt = Dates::now();
    // updateShown stands on the left so that it runs in any case. With the operands swapped, a
    // changed item would cut the expression short and leave the old chips in m_shown.
    changed = updateShown() || changed;
    updateAttendees();
    // Told only of a change: each notice makes the row read every property again and make its
    // chips anew.
    if (changed)
        emit itemChanged();
    // The flags are cleared directly and not through their setters, which gives one signal for all
    // of them.
    if (!m_item) {
        // A vanished item takes its popovers and confirmation with it.
        m_isEditing = false;
        m_showDatePopover = false;
        m_showAssigneePopover = false;
        m_showDeleteConfirm = false;
        emit viewStateChanged();
    }
}

// Works the drawn values out aside and compares them as a whole with the last ones. It returns
// whether they differ and leaves the signal to the caller. m_item and m_lookedUpAt must be up to
// date before the call.
bool MacActionItemRowViewModel::updateShown()
{
    Shown next;
    next.chips = workedOutChips();
    next.isOverdue = isOverdue();
    // Read on every lookup: the day after today moves at midnight.
    next.pickerDate = pickerDate();
    next.contextClientName = m_meeting ? m_meeting->clientName() : QString();
    next.contextClientColor = colorFromHex(ActionItems::clientAccentHex(next.contextClientName));
    next.contextMeetingLabel = m_meeting ? meetingLabel(*m_meeting) : QString();
    if (next == m_shown)
        return false;
    m_shown = std::move(next);
    return true;
}

// Callers check m_meeting first, as it is dereferenced here. The edit runs before this method
// returns and is not kept, so their lambdas may capture locals by reference.
void MacActionItemRowViewModel::saveAndRefresh(const std::function<void(Meeting&)>& edit)
{
    // Noted from before the edit, so that a failed save undoes this edit and no other.
    auto undoable = m_context ? std::make_shared<DataContext::UndoableEdit>(*m_context) : nullptr;
    edit(*m_meeting);
    // The edit shows at once; a long list's text is encoded on a worker before the save.
    refresh();
    // Without a context the edit stays in memory and nothing is saved.
    if (!undoable)
        return;
    // The save may end after this method has returned, so the undo record is handed over and the
    // callback captures nothing but this. It refreshes again so that the row shows the item as it
    // then stands, with a failed edit taken back.
    saveActionItemsOrUndo(*m_context, m_meeting, QStringLiteral("the action item"), std::move(undoable), this, [this](const QString& failure) {
        setErrorMessage(failure);
        refresh();
    });
}

void MacActionItemRowViewModel::setErrorMessage(const QString& message)
{
    if (message == m_errorMessage)
        return;
    m_errorMessage = message;
    emit errorMessageChanged();
}

void MacActionItemRowViewModel::dismissError()
{
    setErrorMessage(QString());
}

// --- What the row shows --------------------------------------------------------------------------

bool MacActionItemRowViewModel::isOverdue() const
{
    // Measured against the last lookup and not the clock, so the answer does not move away from
    // the drawn chips between refreshes. A completed item is not overdue, whatever its date.
    return m_item && !m_item->isCompleted && m_item->dueDate && *m_item->dueDate < m_lookedUpAt;
}

QString MacActionItemRowViewModel::completionSymbol() const
{
    return isCompleted() ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle");
}

QString MacActionItemRowViewModel::completionToolTip() const
{
    return isCompleted() ? QStringLiteral("Mark as not done") : QStringLiteral("Mark as done");
}

QString MacActionItemRowViewModel::cardState() const
{
    if (isCompleted())
        return QStringLiteral("completed");
    return isOverdue() ? QStringLiteral("overdue") : QStringLiteral("open");
}

// The chips come in a fixed order: assignee, due date, priority. An open item with an assignee,
// due tomorrow and of high priority gets the person, then "Tomorrow" in the accent colour, then
// "High".
QVariantList MacActionItemRowViewModel::workedOutChips() const
{
    QVariantList list;
    if (!m_item)
        return list;
    const ActionItem& item = *m_item;
    // The chip shows the name given to a speaker, while the item keeps its stored text; the picker
    // compares against that stored text.
    if (item.assignee && !item.assignee->isEmpty())
        list.append(chip(QStringLiteral("person.fill"), m_meeting ? m_meeting->withSpeakerName(*item.assignee) : *item.assignee,
                         Theme::systemBlue()));
    if (item.dueDate) {
        const bool overdue = !item.isCompleted && *item.dueDate < m_lookedUpAt;
        list.append(chip(overdue ? QStringLiteral("exclamationmark.triangle.fill") : QStringLiteral("calendar"),
                         dueLabel(*item.dueDate, m_lookedUpAt), overdue ? Theme::systemRed() : m_accent));
    }
    // Only low and high get a chip. Normal, like a raw text that is neither of the two, adds
    // nothing.
    if (item.priorityRaw == QLatin1String("low"))
        list.append(chip(QStringLiteral("arrow.down.circle"), QStringLiteral("Low"), colorFromHex(u"94A3B8")));
    else if (item.priorityRaw == QLatin1String("high"))
        list.append(chip(QStringLiteral("exclamationmark.circle.fill"), QStringLiteral("High"), colorFromHex(u"EF4444")));
    return list;
}

QString MacActionItemRowViewModel::priority() const
{
    return m_item ? rawValue(m_item->priority()) : QStringLiteral("normal");
}

QDate MacActionItemRowViewModel::pickerDate() const
{
    // Without a due date the picker starts on tomorrow, counted in local time: on 31 March it
    // opens on 1 April.
    const QDateTime shown = m_item && m_item->dueDate ? *m_item->dueDate : Dates::now().toLocalTime().addDays(1);
    return shown.toLocalTime().date();
}

QString MacActionItemRowViewModel::meetingLabel(const Meeting& meeting, const QString& locale)
{
    // A title of blanks counts as none, so the start time stands in for it, and the fixed text
    // only when that is missing too.
    const QString title = Text::trimmed(meeting.title());
    if (!title.isEmpty())
        return title;
    if (const auto start = meeting.startTime())
        return DateFormat::withSkeleton(*start, QStringLiteral("yMMMdjmm"), locale);
    return QStringLiteral("Untitled meeting");
}

QString MacActionItemRowViewModel::dueLabel(const QDateTime& dueDate, const QDateTime& now, const QString& locale)
{
    const QTimeZone zone = QTimeZone::systemTimeZone();
    // Today, Tomorrow and Yesterday go by calendar date and not by hours: at 23:00 something due
    // at 01:00 the next day is "Tomorrow", though only two hours away.
    const qint64 dayOffset = now.toTimeZone(zone).date().daysTo(dueDate.toTimeZone(zone).date());
    if (dayOffset == 0)
        return QStringLiteral("Today");
    if (dayOffset == 1)
        return QStringLiteral("Tomorrow");
    if (dayOffset == -1)
        return QStringLiteral("Yesterday");
    // Counted in whole days from the current time of day. On a Monday at 15:00, the Tuesday of
    // next week at 09:00 is 8 dates away but 7 whole days, so it still reads as a weekday; at
    // 16:00 that day it is 8 and gets the full date. Dates before yesterday are negative here and
    // get the full date too.
    const qint64 wholeDays = wholeDaysBetween(now, dueDate, zone);
    if (wholeDays >= 1 && wholeDays <= 7)
        return DateFormat::withPattern(dueDate, QStringLiteral("EEEE"), locale);
    return DateFormat::withSkeleton(dueDate, QStringLiteral("yMMMd"), locale);
}

// --- View state ------------------------------------------------------------------------------------

void MacActionItemRowViewModel::setIsHovering(bool hovering)
{
    if (hovering == m_isHovering)
        return;
    m_isHovering = hovering;
    emit viewStateChanged();
}

void MacActionItemRowViewModel::setDraftDescription(const QString& text)
{
    if (text == m_draftDescription)
        return;
    m_draftDescription = text;
    emit draftDescriptionChanged();
}

void MacActionItemRowViewModel::setShowDatePopover(bool show)
{
    if (show == m_showDatePopover)
        return;
    m_showDatePopover = show;
    emit viewStateChanged();
}

void MacActionItemRowViewModel::setShowAssigneePopover(bool show)
{
    if (show == m_showAssigneePopover)
        return;
    m_showAssigneePopover = show;
    // Runs after the flag is set, since the attendees are gathered only while the popover is open,
    // and before the signal, so the list is ready when the popover is drawn. Closing empties it
    // again.
    updateAttendees();
    emit viewStateChanged();
}

void MacActionItemRowViewModel::setDraftAssignee(const QString& text)
{
    if (text == m_draftAssignee)
        return;
    m_draftAssignee = text;
    emit draftAssigneeChanged();
}

void MacActionItemRowViewModel::setShowDeleteConfirm(bool show)
{
    if (show == m_showDeleteConfirm)
        return;
    m_showDeleteConfirm = show;
    emit viewStateChanged();
}

bool MacActionItemRowViewModel::showsHoverBar() const
{
    // An open popover keeps the bar in place after the pointer has left the row; editing hides it
    // in either case.
    return (m_isHovering || m_showDatePopover || m_showAssigneePopover) && !m_isEditing;
}

// --- Completion, text and deletion -----------------------------------------------------------------

void MacActionItemRowViewModel::toggleCompletion()
{
    if (!m_meeting)
        return;
    saveAndRefresh([this](Meeting& meeting) { meeting.toggleActionItemCompletion(m_itemID); });
}

void MacActionItemRowViewModel::beginEditing()
{
    // A completed item has to be reopened before its text can be edited.
    if (!m_item || m_item->isCompleted)
        return;
    setDraftDescription(m_item->description);
    m_isEditing = true;
    emit viewStateChanged();
}

void MacActionItemRowViewModel::cancelEditing()
{
    if (!m_isEditing)
        return;
    m_isEditing = false;
    emit viewStateChanged();
}

void MacActionItemRowViewModel::commitDescriptionEdit()
{
    const QString next = Text::trimmed(m_draftDescription);
    // A copy, because code that listens to the signal below runs within the emit and may refresh
    // the row and replace m_item.
    const std::optional<ActionItem> drawn = m_item;
    // Editing ends whatever becomes of the draft: an empty or unchanged text closes the field
    // without a save.
    m_isEditing = false;
    emit viewStateChanged();
    if (!drawn || next.isEmpty() || next == drawn->description)
        return;
    // An item deleted meanwhile is not edited, and its edit is not learned from.
    if (!m_meeting || !lookUp())
        return;
    // The old text and the curated state come from the copy taken before the edit. The assignee is
    // passed as both before and after, as this edit leaves it alone.
    EditLearningService::shared().recordDescriptionEdit(m_meeting->id(), m_itemID, drawn->description, next,
                                                        !drawn->isUserCurated(), drawn->assignee, drawn->assignee);
    saveAndRefresh([this, &next](Meeting& meeting) { meeting.updateActionItemDescription(m_itemID, next); });
}

void MacActionItemRowViewModel::deleteItem()
{
    // Closed before the meeting is checked, so the confirmation goes away even when there is
    // nothing left to delete.
    setShowDeleteConfirm(false);
    if (!m_meeting)
        return;
    saveAndRefresh([this](Meeting& meeting) { meeting.dismissActionItem(m_itemID); });
}

// --- Due date and priority ---------------------------------------------------------------------------

void MacActionItemRowViewModel::setDueDate(const std::optional<QDateTime>& dueDate)
{
    if (!m_meeting)
        return;
    saveAndRefresh([this, &dueDate](Meeting& meeting) { meeting.setActionItemDueDate(m_itemID, dueDate); });
}

void MacActionItemRowViewModel::pickDueDay(int year, int month, int day)
{
    // A day that does not exist, such as 30 February, leaves the due date as it is.
    const QDate picked(year, month, day);
    if (picked.isValid())
        setDueDate(ActionItems::endOfDay(picked));
}

void MacActionItemRowViewModel::setDueInDays(int days)
{
    setDueDate(ActionItems::endOfDayAfter(Dates::now(), days));
}

void MacActionItemRowViewModel::clearDueDate()
{
    // Clearing also closes the popover, whereas picking a day or a number of days leaves it open.
    setDueDate(std::nullopt);
    setShowDatePopover(false);
}

void MacActionItemRowViewModel::setPriority(const QString& raw)
{
    const auto priority = actionItemPriorityFromRaw(raw);
    // An unknown raw text is ignored and does not reset the priority.
    if (!priority || !m_meeting)
        return;
    saveAndRefresh([this, &priority](Meeting& meeting) { meeting.setActionItemPriority(m_itemID, *priority); });
}

// --- Assignee ----------------------------------------------------------------------------------------

QString MacActionItemRowViewModel::currentAssignee() const
{
    return m_item ? trimmedOrEmpty(m_item->assignee) : QString();
}

void MacActionItemRowViewModel::updateAttendees()
{
    // Noted before the list is replaced, to tell below whether the answer flips.
    const bool hadAttendees = hasAttendees();
    // The whole && chain is the condition: with the popover closed, or without a meeting or item,
    // the list is empty and the attendees are not worked out. This matters because each refresh
    // passes through here.
    m_attendees = m_showAssigneePopover && m_meeting && m_item ? m_meeting->assignableAttendees(isLikelyPersonName)
                                                               : QList<MeetingAssignee>();
    const QString current = currentAssignee();
    QList<QVariantMap> rows;
    rows.reserve(m_attendees.size());
    for (const MeetingAssignee& person : std::as_const(m_attendees))
        rows.append(QVariantMap{{QStringLiteral("name"), person.name},
                                {QStringLiteral("email"), person.email},
                                {QStringLiteral("isCurrent"), person.name == current}});
    m_attendeeRows.setRows(rows);
    // The signal tells only of hasAttendees changing; the rows themselves reach the view through
    // m_attendeeRows.
    if (hasAttendees() != hadAttendees)
        emit attendeesChanged();
}

bool MacActionItemRowViewModel::canSaveTypedAssignee() const
{
    // commitTypedAssignee takes a blank draft as removing the assignee, so this tells whether the
    // draft holds a name to save.
    return !Text::isBlank(m_draftAssignee);
}

void MacActionItemRowViewModel::openAssigneePicker()
{
    // Filled before the popover opens, so that it starts with the stored assignee and not with
    // text left from an earlier opening.
    setDraftAssignee(m_item && m_item->assignee ? *m_item->assignee : QString());
    setShowAssigneePopover(true);
}

void MacActionItemRowViewModel::recordAssigneeChange(const ActionItem& item, const std::optional<QString>& from,
                                                     const std::optional<QString>& to)
{
    const QString before = trimmedOrEmpty(from);
    const QString after = trimmedOrEmpty(to);
    // Differences in outer spaces are not reported, nor is a change from no assignee to an empty
    // one. In a report, an empty text stands for nobody.
    if (before == after || !m_meeting)
        return;
    EditLearningService::shared().recordAssigneeEdit(m_meeting->id(), m_itemID, item.description, before, after,
                                                     !item.isUserCurated());
}

void MacActionItemRowViewModel::assign(const std::optional<QString>& name)
{
    if (!m_meeting)
        return;
    // Reported only while the item still exists, from the item as the row last showed it.
    if (m_item && lookUp())
        recordAssigneeChange(*m_item, m_item->assignee, name);
    // Comes after the report, because the refresh inside replaces m_item, from which the previous
    // assignee was read.
    saveAndRefresh([this, &name](Meeting& meeting) { meeting.setActionItemAssignee(m_itemID, name); });
}

void MacActionItemRowViewModel::unassign()
{
    assign(std::nullopt);
}

void MacActionItemRowViewModel::chooseAttendee(int index)
{
    // The index comes from the view and refers to the list as last built, which a refresh may have
    // shortened.
    if (index < 0 || index >= m_attendees.size())
        return;
    // Copied and not referenced: assign refreshes the row, which replaces m_attendees while the
    // name is still in use.
    const MeetingAssignee person = m_attendees[index];
    const bool isCurrent = person.name == currentAssignee();
    // Choosing the person who already has the item takes it away from them, so the same entry both
    // assigns and unassigns.
    assign(isCurrent ? std::nullopt : std::optional<QString>(person.name));
    setShowAssigneePopover(false);
}

void MacActionItemRowViewModel::commitTypedAssignee()
{
    const QString typed = Text::trimmed(m_draftAssignee);
    // A draft of blanks only removes the assignee and does not store an empty name.
    assign(typed.isEmpty() ? std::nullopt : std::optional<QString>(typed));
    setShowAssigneePopover(false);
}

}  // namespace tanvo
