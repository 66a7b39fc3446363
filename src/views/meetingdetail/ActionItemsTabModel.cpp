/*
 * Holds the state of the task composer and of the reminders export, and passes the meeting's tasks
 * and speaker labels to the rows model. User actions change the members or the meeting, then call
 * refresh() or saveEdit(). The export runs as a coroutine: it marks itself as running, waits for
 * the service, and writes its outcome back only if the tab still exists.
 */
#include "views/meetingdetail/ActionItemsTabModel.h"

#include "integrations/MacRemindersService.h"
#include "models/Meeting.h"
#include "platform/DomainError.h"
#include "platform/Text.h"
#include "views/meetingdetail/AnalysisPresentation.h"
#include "views/meetingdetail/MacMeetingDetailViewModel.h"

#include <QPointer>

#include <algorithm>

namespace tanvo {

ActionItemsTabModel::ActionItemsTabModel(MacMeetingDetailViewModel& detail)
    : DetailTabModel(detail)
    , m_items(new ActionItemRowsModel(this))
{
}

QString ActionItemsTabModel::body() const
{
    // Reads the rows model, not the meeting, so the answer is as recent as the last
    // refreshLists().
    if (hasActionItems())
        return QStringLiteral("list");
    return hasTranscript() ? QStringLiteral("emptyWithTranscript") : QStringLiteral("emptyWithoutTranscript");
}

void ActionItemsTabModel::setNewActionItemText(const QString& text)
{
    if (text == m_newActionItemText)
        return;
    m_newActionItemText = text;
    refresh();
}

QString ActionItemsTabModel::remindersCaption() const
{
    return m_remindersSyncMessage.value_or(QStringLiteral("Push these tasks as to-dos into your reminders folder, with due dates and assignees."));
}

bool ActionItemsTabModel::canSync() const
{
    return !m_isSyncingReminders && !m_allCompleted;
}

void ActionItemsTabModel::addManualActionItem()
{
    const QString text = Text::trimmed(m_newActionItemText);
    // The text is kept when it is blank or no meeting is present.
    if (text.isEmpty() || !meeting())
        return;
    meeting()->addActionItem(ActionItem::make(text));
    m_newActionItemText.clear();
    saveEdit();
}

void ActionItemsTabModel::syncToReminders()
{
    // The running flag is checked here because performSync() itself does not; the task is not
    // awaited, and performSync() catches the service's errors itself.
    if (meeting() && !m_isSyncingReminders)
        performSync();
}

QCoro::Task<void> ActionItemsTabModel::performSync()
{
    // A copy of the pointer, so the meeting stays alive across the wait even if the screen lets go
    // of it.
    const std::shared_ptr<Meeting> record = meeting();
    QPointer<ActionItemsTabModel> self(this);
    m_isSyncingReminders = true;
    m_remindersSyncMessage.reset();
    m_remindersSyncIsError = false;
    // Shows the running state before the wait; the old message is already cleared.
    refresh();
    MacRemindersService& reminders = MacRemindersService::shared();
    std::optional<QString> message;
    bool failed = false;
    // Failures become the message, so the code after the handlers still runs and clears the
    // running flag. Otherwise canSync() would stay false.
    try {
        const auto result = co_await reminders.syncActionItems(record, false);
        message = AnalysisPresentation::remindersSyncMessage(reminders.lastSyncSummary(), result.created, result.updated);
    } catch (const RemindersError& error) {
        message = error.localizedDescription();
        failed = true;
    } catch (const std::exception& error) {
        message = errorDescription(error);
        failed = true;
    }
    // The tab may have been destroyed during the wait, so members are reached through `self` from
    // here on.
    if (!self)
        co_return;
    self->m_remindersSyncMessage = message;
    self->m_remindersSyncIsError = failed;
    self->m_isSyncingReminders = false;
    self->refresh();
}

void ActionItemsTabModel::openReminders()
{
    MacRemindersService& reminders = MacRemindersService::shared();
    if (reminders.openRemindersApp())
        return;
    // Shares the caption line with the export's result and replaces it; a successful opening
    // leaves the line as it was.
    m_remindersSyncMessage = QStringLiteral("No application is set to open folders on this desktop. The reminders are in ")
                             + reminders.storeFolder();
    m_remindersSyncIsError = true;
    refresh();
}

QString ActionItemsTabModel::runError() const
{
    return detail().sectionErrorOf(MacMeetingDetailViewModel::Section::actionItems);
}

QVariantList ActionItemsTabModel::values() const
{
    // hasActionItems and showsAddButton have no entry of their own, since body() and the composer
    // text already reflect them.
    return {runError(), hasTranscript(),        body(),           m_newActionItemText, m_isSyncingReminders, remindersSyncMessage(),
            m_remindersSyncIsError, remindersCaption(), canSync()};
}

void ActionItemsTabModel::refreshLists()
{
    const std::shared_ptr<Meeting>& record = meeting();
    const QList<ActionItem> items = record ? record->actionItems() : QList<ActionItem>();
    // The screen refreshes on every change around the meeting (playback, recording state): the
    // list, shared with the meeting's own, is looked through only when it is another one.
    if (!items.isSharedWith(m_items->items()) || items.isEmpty())
        m_allCompleted = std::all_of(items.cbegin(), items.cend(), [](const ActionItem& item) { return item.isCompleted; });
    m_items->setItems(items, record ? record->speakerLabels() : TextMap());
}

}  // namespace tanvo
