/*
 * Holds the fields of a new action item while the user fills them in, offers the view its lists of
 * meetings, due dates and people, and passes the finished draft to the page. The selected meeting
 * decides who can be assigned, so `setPage` and `chooseMeeting` both run `loadPeople` before they
 * emit `selectionChanged`, the signal the people properties also notify through. The field setters
 * emit only when the value really changes. `submit` turns the fields into a draft and reports the
 * outcome through the error message and `committed`.
 */
#include "views/actionitems/AddActionItemComposerViewModel.h"

#include "models/Meeting.h"
#include "platform/DateFormat.h"
#include "platform/Dates.h"
#include "platform/Text.h"
#include "store/DataContext.h"
#include "store/DataController.h"
#include "store/PersonNameFilter.h"
#include "store/StoreError.h"

#include <QTimeZone>
#include <QVariantMap>

#include <array>

namespace tanvo {

namespace {

// The title is both the text the view shows and the key `chooseDueChip` looks up, so titles must
// stay distinct.
struct DueChip {
    const char* title;
    std::optional<int> daysAhead;  // none: no due date
};

constexpr std::array dueChipTable{
    DueChip{"None", std::nullopt},
    DueChip{"Today", 0},
    DueChip{"Tomorrow", 1},
    DueChip{"Next week", 7},
};

}  // namespace

AddActionItemComposerViewModel::AddActionItemComposerViewModel(QObject* parent) : QObject(parent) {}

void AddActionItemComposerViewModel::setPage(MacActionItemsViewModel* page)
{
    if (page == m_page)
        return;
    m_page = page;
    emit pageChanged();
    // The composer's own list, not refreshed when the page's meetings change later. Without a page
    // it is empty, and `selectedIndex` then reports -1.
    m_choices = page ? page->composerChoices() : QList<ComposerMeetingChoice>();
    m_selectedIndex = 0;
    emit choicesChanged();
    // Needs the new choices and index, and must run before `selectionChanged` makes the view read
    // the people again.
    loadPeople();
    emit selectionChanged();
}

void AddActionItemComposerViewModel::setDescription(const QString& text)
{
    if (text == m_description)
        return;
    m_description = text;
    emit descriptionChanged();
}

bool AddActionItemComposerViewModel::canSubmit() const
{
    // `submit` checks both conditions again and needs a living page as well.
    return !Text::isBlank(m_description) && selectedChoice().has_value();
}

QVariantList AddActionItemComposerViewModel::choiceValues() const
{
    QVariantList list;
    for (const ComposerMeetingChoice& choice : m_choices)
        list.append(QVariantMap{{QStringLiteral("displayName"), choice.displayName},
                                {QStringLiteral("isInbox"), choice.isInbox},
                                {QStringLiteral("symbol"), choice.isInbox ? QStringLiteral("tray.fill") : QStringLiteral("calendar")},
                                {QStringLiteral("dateText"), choice.date ? DateFormat::abbreviatedDate(*choice.date) : QString()}});
    return list;
}

std::optional<ComposerMeetingChoice> AddActionItemComposerViewModel::selectedChoice() const
{
    // Must come first: `front()` below is evaluated even when the index is in range, and an empty
    // list has no front.
    if (m_choices.isEmpty())
        return std::nullopt;
    return m_choices.value(m_selectedIndex, m_choices.front());
}

QString AddActionItemComposerViewModel::selectedDisplayName() const
{
    const auto choice = selectedChoice();
    // With no choices the name and the symbol fall back to the inbox's, but `submit` still
    // refuses, as `selectedChoice` is empty.
    return choice ? choice->displayName : QStringLiteral("Inbox");
}

QString AddActionItemComposerViewModel::selectedSymbol() const
{
    const auto choice = selectedChoice();
    return !choice || choice->isInbox ? QStringLiteral("tray.fill") : QStringLiteral("calendar");
}

void AddActionItemComposerViewModel::chooseMeeting(int index)
{
    if (index < 0 || index >= m_choices.size())
        return;
    m_selectedIndex = index;
    // The name came from the previous meeting's people. Choosing the same meeting again clears it
    // too.
    setAssignee(QString());
    loadPeople();
    emit selectionChanged();
}

void AddActionItemComposerViewModel::loadPeople()
{
    // Cleared first, so that each early return and a failed fetch leave nobody to offer and the
    // assign section hidden. The caller emits the signal.
    m_people.clear();
    const auto choice = selectedChoice();
    if (!choice || !choice->meetingID)
        return;
    try {
        const auto found = DataController::shared().mainContext().fetch<Meeting>(
            FetchDescriptor().whereEqual(QStringLiteral("id"), *choice->meetingID).limitTo(1));
        if (!found.isEmpty())
            m_people = found.front()->assignableAttendees(isLikelyPersonName);
    } catch (const StoreError&) {
        // Without the meeting there is nobody to offer.
    }
}

// --- Due date ----------------------------------------------------------------------------------

void AddActionItemComposerViewModel::setDueDate(const std::optional<QDateTime>& dueDate)
{
    if (dueDate == m_dueDate)
        return;
    m_dueDate = dueDate;
    emit dueDateChanged();
}

QVariantList AddActionItemComposerViewModel::dueChips() const
{
    // One zone for both dates: the chips compare calendar days, not instants, so the time of day
    // doesn't matter.
    const QTimeZone zone = QTimeZone::systemTimeZone();
    const QDate today = Dates::now().toTimeZone(zone).date();
    const std::optional<QDate> dueDay = m_dueDate ? std::optional<QDate>(m_dueDate->toTimeZone(zone).date()) : std::nullopt;
    QVariantList list;
    for (const DueChip& chip : dueChipTable) {
        // With today the 10th, a due date on the 17th selects "Next week", one on the 13th selects
        // no chip, and no due date selects "None".
        const bool selected = chip.daysAhead ? dueDay == today.addDays(*chip.daysAhead) : !dueDay.has_value();
        list.append(QVariantMap{{QStringLiteral("title"), QString::fromLatin1(chip.title)}, {QStringLiteral("isSelected"), selected}});
    }
    return list;
}

void AddActionItemComposerViewModel::chooseDueChip(const QString& title)
{
    for (const DueChip& chip : dueChipTable) {
        if (title != QLatin1String(chip.title))
            continue;
        // Tests whether a number is present, not its value: "Today" has 0 and still sets a date.
        // An unknown title never gets here and leaves the due date alone.
        setDueDate(chip.daysAhead ? std::optional<QDateTime>(ActionItems::endOfDayAfter(Dates::now(), *chip.daysAhead))
                                  : std::nullopt);
        return;
    }
}

void AddActionItemComposerViewModel::pickDueDay(int year, int month, int day)
{
    // `QDate` counts months from 1, unlike JavaScript's `Date`. An impossible day such as 30
    // February is ignored and the earlier due date kept.
    const QDate picked(year, month, day);
    if (picked.isValid())
        setDueDate(ActionItems::endOfDay(picked));
}

QDate AddActionItemComposerViewModel::pickerDate() const
{
    // The day is added in local time: on a Saturday at 23:30 before the clocks go forward, 24
    // hours more would be Monday 00:30, not Sunday.
    const QDateTime shown = m_dueDate ? *m_dueDate : Dates::now().toLocalTime().addDays(1);
    return shown.toLocalTime().date();
}

QString AddActionItemComposerViewModel::pickerDateText() const
{
    // Noon exists on every day, while midnight is skipped in zones that change their clocks then.
    return DateFormat::abbreviatedDate(QDateTime(pickerDate(), QTime(12, 0)));
}

// --- Priority and assignee -------------------------------------------------------------------------

void AddActionItemComposerViewModel::setPriority(const QString& raw)
{
    const auto priority = actionItemPriorityFromRaw(raw);
    // Text that names no priority is ignored and the current one stays.
    if (!priority || *priority == m_priority)
        return;
    m_priority = *priority;
    emit priorityChanged();
}

QVariantList AddActionItemComposerViewModel::people() const
{
    QVariantList list;
    // Same order as `m_people`, since `chooseAssignee` takes a position in this list.
    for (const MeetingAssignee& person : m_people)
        list.append(QVariantMap{{QStringLiteral("name"), person.name}});
    return list;
}

void AddActionItemComposerViewModel::setAssignee(const QString& name)
{
    if (name == m_assignee)
        return;
    m_assignee = name;
    emit assigneeChanged();
}

void AddActionItemComposerViewModel::chooseAssignee(int index)
{
    // Every index outside the list, not just -1, clears the assignee.
    setAssignee(index >= 0 && index < m_people.size() ? m_people[index].name : QString());
}

// --- Submit ------------------------------------------------------------------------------------

void AddActionItemComposerViewModel::setErrorMessage(const QString& message)
{
    if (message == m_errorMessage)
        return;
    m_errorMessage = message;
    emit errorMessageChanged();
}

bool AddActionItemComposerViewModel::submit()
{
    const QString description = Text::trimmed(m_description);
    const auto choice = selectedChoice();
    // `m_page` is a `QPointer`, so it is null if the page was destroyed while the composer was
    // open. This return leaves an earlier error message in place.
    if (description.isEmpty() || !choice || !m_page)
        return false;
    NewActionItemDraft draft;
    draft.description = description;
    draft.choice = *choice;
    draft.dueDate = m_dueDate;
    draft.priority = m_priority;
    const QString assignee = Text::trimmed(m_assignee);
    // A blank name leaves the draft's assignee unset rather than storing empty text.
    if (!assignee.isEmpty())
        draft.assignee = assignee;
    const QString failure = m_page->addComposedItem(draft);
    // Set on success too: the empty text clears the failure of an earlier try before `committed`
    // is emitted.
    setErrorMessage(failure);
    // The fields stay as they were, so the user can submit again without retyping.
    if (!failure.isEmpty())
        return false;
    emit committed();
    return true;
}

}  // namespace tanvo
