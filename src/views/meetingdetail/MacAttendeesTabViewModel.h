#pragma once

// The attendee editor of the Attendees tab: the meeting's participants with their e-mail
// addresses (edited in place on the meeting), inline renaming, address-book suggestions, the
// mapping of the transcript's diarization labels to people, the add form and the address summary.
//
// An attendee is its exact name text: the participant list, the meeting's e-mail map, the
// speaker-label map and this model's buffers all key on it, so a rename re-keys every one.
// Every edit is written to the meeting at once and saved; a failed save is left in the context
// (the records keep their changes in memory). An address is written on every change of its field
// but carried to the contact and the attendee's other meetings only when editing ends (Return or
// focus loss), so half-typed addresses never spread. Main thread only.

#include "store/ContactService.h"
#include "views/meetingdetail/DetailRowsModel.h"
#include "views/meetingdetail/MeetingSubTabModel.h"
#include "views/meetingdetail/SpeakerLabelsModel.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QSet>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace tanvo {

class DataContext;
class Meeting;

class MacAttendeesTabViewModel : public MeetingSubTabModel {
    Q_OBJECT
    QML_ELEMENT

    // One row per participant, in stored order (empty and repeated names kept): rowID (the
    // position), name, initials, avatarColor (hex), email (the field's buffer), subtitle,
    // hasEmail, isRenaming, suggestionEmail (shown only when showsSuggestion), showsSuggestion,
    // isLast.
    Q_PROPERTY(tanvo::DetailRowsModel* attendees READ attendees CONSTANT)
    Q_PROPERTY(bool hasAttendees READ hasAttendees NOTIFY changed)
    // "2 of 3 have emails"; shown only when some attendee has an address.
    Q_PROPERTY(bool showsEmailSummary READ showsEmailSummary NOTIFY changed)
    Q_PROPERTY(QString emailSummaryText READ emailSummaryText NOTIFY changed)

    // The add form.
    Q_PROPERTY(QString newAttendeeName READ newAttendeeName WRITE setNewAttendeeName NOTIFY formChanged)
    Q_PROPERTY(QString newAttendeeEmail READ newAttendeeEmail WRITE setNewAttendeeEmail NOTIFY formChanged)
    Q_PROPERTY(bool canAdd READ canAdd NOTIFY formChanged)

    // Rename mode (shared by all rows).
    Q_PROPERTY(QString renamingName READ renamingName NOTIFY renameChanged)
    Q_PROPERTY(bool isRenaming READ isRenaming NOTIFY renameChanged)
    Q_PROPERTY(QString renameDraft READ renameDraft WRITE setRenameDraft NOTIFY renameChanged)
    Q_PROPERTY(QString renameError READ renameError NOTIFY renameChanged)

    // The speaker mapping: present when the transcript holds a diarization label. Rows: rowID
    // (the label), label, name (mapped; "" when none), isMapped, choiceIndex (into
    // speakerMenuEntries; -1 for a stored name that is no longer offered), isLast.
    Q_PROPERTY(bool showsSpeakerNames READ showsSpeakerNames NOTIFY changed)
    Q_PROPERTY(tanvo::SpeakerLabelsModel* speakers READ speakers CONSTANT)
    // "Unassigned" then the choices (participants and assignees, distinct, sorted as text).
    Q_PROPERTY(QStringList speakerMenuEntries READ speakerMenuEntries NOTIFY changed)
    Q_PROPERTY(bool hasSpeakerChoices READ hasSpeakerChoices NOTIFY changed)

public:
    explicit MacAttendeesTabViewModel(QObject* parent = nullptr);
    ~MacAttendeesTabViewModel() override;

    DetailRowsModel* attendees() const { return m_attendees; }
    SpeakerLabelsModel* speakers() const { return m_speakers; }

    bool hasAttendees() const;
    bool showsEmailSummary() const;
    QString emailSummaryText() const;
    QString newAttendeeName() const { return m_newAttendeeName; }
    void setNewAttendeeName(const QString& text);
    QString newAttendeeEmail() const { return m_newAttendeeEmail; }
    void setNewAttendeeEmail(const QString& text);
    bool canAdd() const;
    QString renamingName() const { return m_renamingName.value_or(QString()); }
    bool isRenaming() const { return m_renamingName.has_value(); }
    QString renameDraft() const { return m_renameDraft; }
    void setRenameDraft(const QString& text);
    QString renameError() const { return m_renameError.value_or(QString()); }
    bool showsSpeakerNames() const;
    QStringList speakerMenuEntries() const;
    bool hasSpeakerChoices() const;

    // The (name, address) pairs of the participants that have an address, in list order.
    QList<std::pair<QString, QString>> attendeesWithEmails() const;
    // Participants and assignees' names, each distinct text once, sorted as plain text.
    QStringList speakerChoices() const;
    // The address-book suggestions found so far, by attendee name.
    const QHash<QString, ContactSuggestion>& suggestions() const { return m_suggestions; }

    // The tab came on screen: gives the contact service the store and the address book's
    // access, fills missing addresses from contacts, records the meeting on its attendees'
    // contacts (once per meeting while the application runs), reads the addresses and looks up
    // suggestions.
    Q_INVOKABLE void appear();
    Q_INVOKABLE void addAttendee();
    // Every address, joined with ", ", onto the clipboard (nothing when none).
    Q_INVOKABLE void copyAllEmails();

    Q_INVOKABLE void beginRename(const QString& name);
    Q_INVOKABLE void commitRename(const QString& oldName);
    Q_INVOKABLE void cancelRename();

    // The field's text for the attendee, exactly as typed: written to the meeting when its
    // trimmed form differs from the stored address, and 0.4 s after the last such write the
    // address goes to the attendee's contact and other meetings (at once when the tab goes away).
    Q_INVOKABLE void editEmail(const QString& name, const QString& text);
    // Return in the field: the same as a change of its text.
    Q_INVOKABLE void finishEmailEditing(const QString& name);
    Q_INVOKABLE void applySuggestion(const QString& name);
    Q_INVOKABLE void copyEmail(const QString& name);

    // Maps the label to the name ("" unassigns it); neither refreshes `updatedAt`.
    Q_INVOKABLE void setSpeakerName(const QString& label, const QString& name);
    Q_INVOKABLE void clearSpeaker(const QString& label) { setSpeakerName(label, QString()); }

    // Initials for the avatar: first characters of the first two space-separated words,
    // upper-cased, "?" without words.
    static QString attendeeInitials(const QString& name);
    // One of the nine avatar colours (hex), the same for the same name while the program runs.
    static QString avatarColor(const QString& name);

    // The address lookups of the last `appear` or add have all returned (for tests).
    bool isLoadingSuggestions() const { return m_runningLookups > 0; }

signals:
    void changed();
    void formChanged();
    void renameChanged();
    // A rename opened: the rename field, now on screen, takes the keyboard focus.
    void renameFocusRequested();

private:
    void reindexForSearch(const std::shared_ptr<Meeting>& meeting);
    void meetingDidChange() override { refresh(); }
    void save();
    void commitEmail(const QString& name);
    void reloadEmailsIfStoredChanged();
    void refresh();
    void refreshAttendeeRows();
    // What the speaker choices are made from.
    struct SpeakerChoiceInputs {
        QString participants;
        QString assignees;
        bool hasMeeting = false;
        bool operator==(const SpeakerChoiceInputs&) const = default;
    };
    SpeakerChoiceInputs speakerChoiceInputs() const;
    // "Unassigned" then the choices, made when first read after their inputs changed.
    const QStringList& speakerEntries() const;
    QCoro::Task<void> loadContactSuggestions();
    static void copyToClipboard(const QString& text);

    QPointer<DataContext> m_connectedContext;
    QMetaObject::Connection m_meetingConnection;
    DetailRowsModel* m_attendees;
    SpeakerLabelsModel* m_speakers;
    QHash<QString, QString> m_emails;
    QString m_loadedEmailsJSON;
    QHash<QString, ContactSuggestion> m_suggestions;
    // The propagation keys (lower-cased names) this tab scheduled with the contact service.
    QSet<QString> m_propagationKeys;
    QString m_newAttendeeName;
    QString m_newAttendeeEmail;
    std::optional<QString> m_renamingName;
    QString m_renameDraft;
    std::optional<QString> m_renameError;
    int m_runningLookups = 0;
    QVariantList m_lastValues;
    // What the attendee rows were last made from.
    struct RowInputs {
        QString participants;
        QHash<QString, QString> emails;
        QHash<QString, ContactSuggestion> suggestions;
        std::optional<QString> renamingName;
        bool hasMeeting = false;
        bool operator==(const RowInputs&) const = default;
    };
    std::optional<RowInputs> m_rowInputs;
    // Counted as the rows are made.
    qsizetype m_participantCount = 0;
    qsizetype m_participantsWithEmailCount = 0;
    mutable std::optional<std::pair<SpeakerChoiceInputs, QStringList>> m_speakerEntries;
};

}  // namespace tanvo
