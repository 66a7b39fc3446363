#pragma once

// The Action Items tab: the meeting's tasks in stored order, the add-a-task composer (tasks
// typed here are marked as the user's, so re-extraction keeps them) and the push of the open
// tasks to the reminders lists with its progress and its result or failure line.

#include "views/meetingdetail/ActionItemRowsModel.h"
#include "views/meetingdetail/DetailTabModel.h"

#include <QQmlEngine>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace tanvo {

class ActionItemsTabModel : public DetailTabModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The meeting detail's view model owns its tabs")

    Q_PROPERTY(bool hasActionItems READ hasActionItems NOTIFY changed)
    // "list", "emptyWithTranscript" or "emptyWithoutTranscript".
    Q_PROPERTY(QString body READ body NOTIFY changed)
    // The screen's section error when it is an action items run's ("Action Items: …"), else empty.
    Q_PROPERTY(QString runError READ runError NOTIFY changed)
    // Rows: rowID, description, assignee (empty: none), isCompleted, dueText (empty: none),
    // priority ("low", "normal", "high"), read from the items as the rows are shown.
    Q_PROPERTY(tanvo::ActionItemRowsModel* items READ items CONSTANT)

    Q_PROPERTY(QString newActionItemText READ newActionItemText WRITE setNewActionItemText NOTIFY changed)
    // The raw text is not empty (blanks show the button; adding them does nothing).
    Q_PROPERTY(bool showsAddButton READ showsAddButton NOTIFY changed)

    Q_PROPERTY(bool isSyncingReminders READ isSyncingReminders NOTIFY changed)
    // The last export's result; empty before the first one and while one runs.
    Q_PROPERTY(QString remindersSyncMessage READ remindersSyncMessage NOTIFY changed)
    Q_PROPERTY(bool remindersSyncIsError READ remindersSyncIsError NOTIFY changed)
    // The bar's caption: the message, else what the export does.
    Q_PROPERTY(QString remindersCaption READ remindersCaption NOTIFY changed)
    // Not while an export runs, nor when every task is completed.
    Q_PROPERTY(bool canSync READ canSync NOTIFY changed)

public:
    explicit ActionItemsTabModel(MacMeetingDetailViewModel& detail);

    bool hasActionItems() const { return m_items->count() > 0; }
    QString body() const;
    QString runError() const;
    ActionItemRowsModel* items() const { return m_items; }
    QString newActionItemText() const { return m_newActionItemText; }
    void setNewActionItemText(const QString& text);
    bool showsAddButton() const { return !m_newActionItemText.isEmpty(); }
    bool isSyncingReminders() const { return m_isSyncingReminders; }
    QString remindersSyncMessage() const { return m_remindersSyncMessage.value_or(QString()); }
    bool remindersSyncIsError() const { return m_remindersSyncIsError; }
    QString remindersCaption() const;
    bool canSync() const;

    // A task of the trimmed text, appended as the user's and saved; the field empties. A blank
    // text changes nothing.
    Q_INVOKABLE void addManualActionItem();
    // Pushes the tasks not completed to the reminders lists.
    Q_INVOKABLE void syncToReminders();
    Q_INVOKABLE void openReminders();

protected:
    QVariantList values() const override;
    void refreshLists() override;

private:
    QCoro::Task<void> performSync();

    ActionItemRowsModel* m_items;
    QString m_newActionItemText;
    bool m_isSyncingReminders = false;
    std::optional<QString> m_remindersSyncMessage;
    bool m_remindersSyncIsError = false;
    bool m_allCompleted = false;
};

}  // namespace tanvo
