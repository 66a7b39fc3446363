#pragma once

// The editable row of one action item of one meeting, wherever action items are listed (the
// Action Items page, the meeting detail, a project's tasks). It holds the meeting and the item's
// identifier, never a copy of the item: the item is looked up in the meeting's stored list on
// every change of the meeting, and the row shows nothing once the meeting no longer holds it.
// Every change goes through one action-item operation of the meeting, shows at once and is saved
// at once (a long list once its text is encoded on a worker); a failed save is rolled back and
// shown. Corrections of the text and of the assignee are reported
// to edit learning first, only when the value really changes and the item still exists.
// What the row shows (chips and labels included) is worked out once per lookup, and `itemChanged`
// is emitted only when some of it changed. Made by QML, the row looks its item up once, when all
// its properties are set. Main thread.

#include "models/MeetingValueRecords.h"
#include "views/shared/KeyedRowsModel.h"

#include <QColor>
#include <QDate>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQmlParserStatus>
#include <QVariantList>

#include <functional>
#include <memory>
#include <optional>

namespace tanvo {

class DataContext;
class EditLearningService;
class Meeting;
struct SavedRecords;

class MacActionItemRowViewModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT

    // Given by whoever places the row.
    Q_PROPERTY(QString meetingID READ meetingID WRITE setMeetingID NOTIFY meetingIDChanged)
    Q_PROPERTY(QString itemID READ itemID WRITE setItemID NOTIFY itemIDChanged)
    Q_PROPERTY(bool showMeetingContext READ showMeetingContext WRITE setShowMeetingContext NOTIFY showMeetingContextChanged)
    // The colour of the due-date chip of an item that is not overdue.
    Q_PROPERTY(QColor accent READ accent WRITE setAccent NOTIFY accentChanged)

    // The item as last looked up.
    Q_PROPERTY(bool exists READ exists NOTIFY itemChanged)
    Q_PROPERTY(QString itemDescription READ itemDescription NOTIFY itemChanged)
    Q_PROPERTY(bool isCompleted READ isCompleted NOTIFY itemChanged)
    Q_PROPERTY(bool isOverdue READ isOverdue NOTIFY itemChanged)
    Q_PROPERTY(QString completionSymbol READ completionSymbol NOTIFY itemChanged)
    Q_PROPERTY(QString completionToolTip READ completionToolTip NOTIFY itemChanged)
    // "completed", "overdue" or "open": the completion symbol's colour, the card's fill and border.
    Q_PROPERTY(QString cardState READ cardState NOTIFY itemChanged)
    // Each: "icon", "text", "color".
    Q_PROPERTY(QVariantList chips READ chips NOTIFY itemChanged)
    Q_PROPERTY(QString priority READ priority NOTIFY itemChanged)
    Q_PROPERTY(bool hasDueDate READ hasDueDate NOTIFY itemChanged)
    // The day the due-date calendar shows: the due date's, else tomorrow's.
    Q_PROPERTY(int pickerYear READ pickerYear NOTIFY itemChanged)
    Q_PROPERTY(int pickerMonth READ pickerMonth NOTIFY itemChanged)
    Q_PROPERTY(int pickerDay READ pickerDay NOTIFY itemChanged)

    // The meeting context line.
    Q_PROPERTY(QString contextClientName READ contextClientName NOTIFY itemChanged)
    Q_PROPERTY(QColor contextClientColor READ contextClientColor NOTIFY itemChanged)
    Q_PROPERTY(QString contextMeetingLabel READ contextMeetingLabel NOTIFY itemChanged)

    // The row's own state.
    Q_PROPERTY(bool isHovering READ isHovering WRITE setIsHovering NOTIFY viewStateChanged)
    Q_PROPERTY(bool isEditing READ isEditing NOTIFY viewStateChanged)
    Q_PROPERTY(QString draftDescription READ draftDescription WRITE setDraftDescription NOTIFY draftDescriptionChanged)
    Q_PROPERTY(bool showDatePopover READ showDatePopover WRITE setShowDatePopover NOTIFY viewStateChanged)
    Q_PROPERTY(bool showAssigneePopover READ showAssigneePopover WRITE setShowAssigneePopover NOTIFY viewStateChanged)
    Q_PROPERTY(QString draftAssignee READ draftAssignee WRITE setDraftAssignee NOTIFY draftAssigneeChanged)
    Q_PROPERTY(bool showDeleteConfirm READ showDeleteConfirm WRITE setShowDeleteConfirm NOTIFY viewStateChanged)
    Q_PROPERTY(bool showsHoverBar READ showsHoverBar NOTIFY viewStateChanged)

    // The assignee picker.
    Q_PROPERTY(QString currentAssignee READ currentAssignee NOTIFY itemChanged)
    // The meeting's attendees to pick from, rows of "name", "email", "isCurrent": filled while the
    // picker shows and empty otherwise, since a meeting may list thousands and every row of its
    // action items would hold them all.
    Q_PROPERTY(KeyedRowsModel* attendees READ attendees CONSTANT)
    Q_PROPERTY(bool hasAttendees READ hasAttendees NOTIFY attendeesChanged)
    Q_PROPERTY(bool canSaveTypedAssignee READ canSaveTypedAssignee NOTIFY draftAssigneeChanged)

    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)

public:
    // Over the shared store and the shared edit-learning service.
    explicit MacActionItemRowViewModel(QObject* parent = nullptr);
    ~MacActionItemRowViewModel() override;

    // Made by QML, the meeting is read and the item looked up once, at componentComplete: each
    // of the ids and the accent would otherwise read, work out and tell the row anew.
    void classBegin() override;
    void componentComplete() override;

    QString meetingID() const;
    void setMeetingID(const QString& id);
    QString itemID() const;
    void setItemID(const QString& id);
    bool showMeetingContext() const { return m_showMeetingContext; }
    void setShowMeetingContext(bool show);
    QColor accent() const { return m_accent; }
    void setAccent(const QColor& color);

    // The item as last looked up.
    const std::optional<ActionItem>& item() const { return m_item; }
    bool exists() const { return m_item.has_value(); }
    QString itemDescription() const { return m_item ? m_item->description : QString(); }
    bool isCompleted() const { return m_item && m_item->isCompleted; }
    bool isOverdue() const;
    QString completionSymbol() const;
    QString completionToolTip() const;
    QString cardState() const;
    QVariantList chips() const { return m_shown.chips; }
    QString priority() const;
    bool hasDueDate() const { return m_item && m_item->dueDate; }
    int pickerYear() const { return pickerDate().year(); }
    int pickerMonth() const { return pickerDate().month(); }
    int pickerDay() const { return pickerDate().day(); }
    QString contextClientName() const { return m_shown.contextClientName; }
    QColor contextClientColor() const { return m_shown.contextClientColor; }
    QString contextMeetingLabel() const { return m_shown.contextMeetingLabel; }

    bool isHovering() const { return m_isHovering; }
    void setIsHovering(bool hovering);
    bool isEditing() const { return m_isEditing; }
    QString draftDescription() const { return m_draftDescription; }
    void setDraftDescription(const QString& text);
    bool showDatePopover() const { return m_showDatePopover; }
    void setShowDatePopover(bool show);
    bool showAssigneePopover() const { return m_showAssigneePopover; }
    void setShowAssigneePopover(bool show);
    QString draftAssignee() const { return m_draftAssignee; }
    void setDraftAssignee(const QString& text);
    bool showDeleteConfirm() const { return m_showDeleteConfirm; }
    void setShowDeleteConfirm(bool show);
    bool showsHoverBar() const;

    QString currentAssignee() const;
    KeyedRowsModel* attendees() { return &m_attendeeRows; }
    bool hasAttendees() const { return !m_attendees.isEmpty(); }
    bool canSaveTypedAssignee() const;

    QString errorMessage() const { return m_errorMessage; }
    Q_INVOKABLE void dismissError();

    // Completes an open item or reopens a completed one.
    Q_INVOKABLE void toggleCompletion();
    // Starts inline editing of an open item from its stored text; nothing for a completed one.
    Q_INVOKABLE void beginEditing();
    // Applies the trimmed draft when it is not blank and differs from the stored text; always
    // ends editing.
    Q_INVOKABLE void commitDescriptionEdit();
    Q_INVOKABLE void cancelEditing();
    // The confirmation's "Delete": removes the item and remembers it as dismissed.
    Q_INVOKABLE void deleteItem();

    // The due date as a chosen day: the end of that day in the user's time zone.
    Q_INVOKABLE void pickDueDay(int year, int month, int day);
    // "Today", "Tomorrow", "Next Week": the end of the day that many days ahead.
    Q_INVOKABLE void setDueInDays(int days);
    // Clears the due date and closes the popover.
    Q_INVOKABLE void clearDueDate();
    // "low", "normal" or "high".
    Q_INVOKABLE void setPriority(const QString& raw);

    // Opens the assignee picker with the free-name field holding the stored assignee.
    Q_INVOKABLE void openAssigneePicker();
    // The picker's "Unassign" button: clears the assignee and leaves the picker open.
    Q_INVOKABLE void unassign();
    // An attendee row: assigns that person, or unassigns when it is the current one; closes.
    Q_INVOKABLE void chooseAttendee(int index);
    // The free-name field: its trimmed text, or no assignee when blank; closes.
    Q_INVOKABLE void commitTypedAssignee();

    // The due chip's text for a due date: "Today", "Tomorrow", "Yesterday", the weekday within
    // one to seven whole days ahead, else the medium date.
    static QString dueLabel(const QDateTime& dueDate, const QDateTime& now, const QString& locale = {});
    // The meeting line of the context row: the trimmed title, else the start time, else
    // "Untitled meeting".
    static QString meetingLabel(const Meeting& meeting, const QString& locale = {});

signals:
    void meetingIDChanged();
    void itemIDChanged();
    void showMeetingContextChanged();
    void accentChanged();
    void itemChanged();
    void viewStateChanged();
    void draftDescriptionChanged();
    void draftAssigneeChanged();
    void errorMessageChanged();
    void attendeesChanged();

private:
    // What the row shows beside the item itself, as worked out from the last lookup.
    struct Shown {
        QVariantList chips;
        bool isOverdue = false;
        QDate pickerDate;
        QString contextClientName;
        QColor contextClientColor;
        QString contextMeetingLabel;
        bool operator==(const Shown&) const = default;
    };

    void loadMeeting();
    void refresh();
    // Works out `m_shown` again; true when it changed.
    bool updateShown();
    QVariantList workedOutChips() const;
    // Reads the attendees again while the picker shows; forgets them when it does not.
    void updateAttendees();
    void recordsSaved(const QString& typeName, const SavedRecords& records);
    std::optional<ActionItem> lookUp() const;
    // Makes an operation's edit of the meeting, looks the item up again, then saves the edit (a
    // long list's text encoded on a worker first) and looks it up once more. A failed save undoes
    // this edit alone.
    void saveAndRefresh(const std::function<void(Meeting&)>& edit);
    void setErrorMessage(const QString& message);
    void setDueDate(const std::optional<QDateTime>& dueDate);
    void assign(const std::optional<QString>& name);
    // Reports an assignee change from the item as it stood when the row last looked it up.
    void recordAssigneeChange(const ActionItem& item, const std::optional<QString>& from, const std::optional<QString>& to);
    QDate pickerDate() const;

    QPointer<DataContext> m_context;
    std::shared_ptr<Meeting> m_meeting;
    QUuid m_meetingID;
    QUuid m_itemID;
    bool m_showMeetingContext = false;
    QColor m_accent;
    std::optional<ActionItem> m_item;
    QList<MeetingAssignee> m_attendees;
    KeyedRowsModel m_attendeeRows{{"name", "email", "isCurrent"}, "name"};
    QDateTime m_lookedUpAt;
    Shown m_shown;
    // Between QML's classBegin and componentComplete: nothing is read or looked up yet.
    bool m_isBeingMade = false;

    bool m_isHovering = false;
    bool m_isEditing = false;
    QString m_draftDescription;
    bool m_showDatePopover = false;
    bool m_showAssigneePopover = false;
    QString m_draftAssignee;
    bool m_showDeleteConfirm = false;
    QString m_errorMessage;
};

}  // namespace tanvo
