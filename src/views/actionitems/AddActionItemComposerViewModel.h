#pragma once

// The add-task composer of the Action Items page: what needs to happen, the meeting it belongs
// to or the personal inbox, an optional due date, a priority and, for meetings with known people,
// an assignee. Each opening starts afresh from the page's choices with the inbox selected. Submit
// hands the draft to the page, which stores and saves it; the composer closes only when that
// succeeded, and shows the failure otherwise. Main thread.

#include "views/actionitems/MacActionItemsViewModel.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QVariantList>

#include <optional>

namespace tanvo {

class AddActionItemComposerViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    // The page whose meetings are offered and which stores the task; setting it loads the choices.
    Q_PROPERTY(tanvo::MacActionItemsViewModel* page READ page WRITE setPage NOTIFY pageChanged)
    Q_PROPERTY(QString description READ description WRITE setDescription NOTIFY descriptionChanged)
    Q_PROPERTY(bool canSubmit READ canSubmit NOTIFY descriptionChanged)
    // Each: "displayName", "isInbox", "symbol", "dateText".
    Q_PROPERTY(QVariantList choices READ choiceValues NOTIFY choicesChanged)
    Q_PROPERTY(int selectedIndex READ selectedIndex NOTIFY selectionChanged)
    Q_PROPERTY(QString selectedDisplayName READ selectedDisplayName NOTIFY selectionChanged)
    Q_PROPERTY(QString selectedSymbol READ selectedSymbol NOTIFY selectionChanged)
    // Each: "title", "isSelected".
    Q_PROPERTY(QVariantList dueChips READ dueChips NOTIFY dueDateChanged)
    Q_PROPERTY(bool hasDueDate READ hasDueDate NOTIFY dueDateChanged)
    // The day the date picker shows: the due date's, else tomorrow's (shown without being set).
    Q_PROPERTY(int pickerYear READ pickerYear NOTIFY dueDateChanged)
    Q_PROPERTY(int pickerMonth READ pickerMonth NOTIFY dueDateChanged)
    Q_PROPERTY(int pickerDay READ pickerDay NOTIFY dueDateChanged)
    Q_PROPERTY(QString pickerDateText READ pickerDateText NOTIFY dueDateChanged)
    // "low", "normal" or "high".
    Q_PROPERTY(QString priority READ priority WRITE setPriority NOTIFY priorityChanged)
    // Each: "name".
    Q_PROPERTY(QVariantList people READ people NOTIFY selectionChanged)
    Q_PROPERTY(bool showsAssignSection READ showsAssignSection NOTIFY selectionChanged)
    Q_PROPERTY(QString assignee READ assignee WRITE setAssignee NOTIFY assigneeChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)

public:
    explicit AddActionItemComposerViewModel(QObject* parent = nullptr);

    MacActionItemsViewModel* page() const { return m_page; }
    void setPage(MacActionItemsViewModel* page);

    QString description() const { return m_description; }
    void setDescription(const QString& text);
    bool canSubmit() const;

    const QList<ComposerMeetingChoice>& choices() const { return m_choices; }
    QVariantList choiceValues() const;
    int selectedIndex() const { return m_choices.isEmpty() ? -1 : m_selectedIndex; }
    std::optional<ComposerMeetingChoice> selectedChoice() const;
    QString selectedDisplayName() const;
    QString selectedSymbol() const;
    // "Attach to": selects the meeting and clears the assignee.
    Q_INVOKABLE void chooseMeeting(int index);

    const std::optional<QDateTime>& dueDate() const { return m_dueDate; }
    bool hasDueDate() const { return m_dueDate.has_value(); }
    QVariantList dueChips() const;
    // "None", "Today", "Tomorrow" or "Next week": no due date, or the end of that day.
    Q_INVOKABLE void chooseDueChip(const QString& title);
    // The date picker: the end of the picked day.
    Q_INVOKABLE void pickDueDay(int year, int month, int day);
    int pickerYear() const { return pickerDate().year(); }
    int pickerMonth() const { return pickerDate().month(); }
    int pickerDay() const { return pickerDate().day(); }
    QString pickerDateText() const;

    QString priority() const { return rawValue(m_priority); }
    void setPriority(const QString& raw);

    QVariantList people() const;
    bool showsAssignSection() const { return !m_people.isEmpty(); }
    QString assignee() const { return m_assignee; }
    void setAssignee(const QString& name);
    // "Assign to": -1 for "Unassigned", else the person at that place.
    Q_INVOKABLE void chooseAssignee(int index);

    QString errorMessage() const { return m_errorMessage; }

    // Validates, hands the draft to the page and emits `committed` when it was stored. A blank
    // description or no choice does nothing; a failed save leaves the composer open with the
    // failure shown. Returns whether the task was stored.
    Q_INVOKABLE bool submit();

signals:
    void pageChanged();
    void descriptionChanged();
    void choicesChanged();
    void selectionChanged();
    void dueDateChanged();
    void priorityChanged();
    void assigneeChanged();
    void errorMessageChanged();
    // The task was stored: the composer closes.
    void committed();

private:
    void loadPeople();
    void setDueDate(const std::optional<QDateTime>& dueDate);
    void setErrorMessage(const QString& message);
    QDate pickerDate() const;

    QPointer<MacActionItemsViewModel> m_page;
    QString m_description;
    QList<ComposerMeetingChoice> m_choices;
    int m_selectedIndex = 0;
    std::optional<QDateTime> m_dueDate;
    ActionItemPriority m_priority = ActionItemPriority::normal;
    QList<MeetingAssignee> m_people;
    QString m_assignee;
    QString m_errorMessage;
};

}  // namespace tanvo
