#pragma once

// The state of one contact's page: the header (avatar, name, favourite star, company, source
// badge, e-mail quick actions), the three figures, the fields edited on the record with the
// e-mail address carried into the contact's meetings 0.4 s after the last keystroke, the
// address-book suggestion, the meeting history and the actions menu.
//
// `start` loads the contact's meetings and rewrites its meeting figures from them; the history
// is not followed afterwards, the record's own fields are (after each save of contacts). A
// contact deleted elsewhere empties the page. Main thread only.

#include "views/people/PeopleMeetingRows.h"
#include "store/ContactService.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace tanvo {

class Contact;
class DataContext;

class MacContactDetailViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString contactID READ contactID WRITE setContactID NOTIFY contactChanged)
    Q_PROPERTY(bool hasContact READ hasContact NOTIFY contactChanged)
    Q_PROPERTY(QString displayName READ displayName NOTIFY contactChanged)
    Q_PROPERTY(QString initials READ initials NOTIFY contactChanged)
    Q_PROPERTY(QColor avatarColor READ avatarColor NOTIFY contactChanged)
    Q_PROPERTY(bool isFavorite READ isFavorite NOTIFY contactChanged)
    Q_PROPERTY(QString sourceLabel READ sourceLabel NOTIFY contactChanged)
    Q_PROPERTY(QString sourceSymbol READ sourceSymbol NOTIFY contactChanged)
    Q_PROPERTY(QColor sourceColor READ sourceColor NOTIFY contactChanged)
    // The stored address is not empty (spaces count): the Email and Copy buttons show.
    Q_PROPERTY(bool hasEmail READ hasEmail NOTIFY contactChanged)
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY contactChanged)
    Q_PROPERTY(QString phone READ phone WRITE setPhone NOTIFY contactChanged)
    Q_PROPERTY(QString company READ company WRITE setCompany NOTIFY contactChanged)
    Q_PROPERTY(QString notes READ notes WRITE setNotes NOTIFY contactChanged)
    Q_PROPERTY(QString meetingCountText READ meetingCountText NOTIFY meetingsChanged)
    Q_PROPERTY(QString lastMetText READ lastMetText NOTIFY contactChanged)
    Q_PROPERTY(QString statusText READ statusText NOTIFY contactChanged)
    Q_PROPERTY(QString statusSymbol READ statusSymbol NOTIFY contactChanged)
    Q_PROPERTY(bool isStatusLinked READ hasEmail NOTIFY contactChanged)
    Q_PROPERTY(PeopleMeetingRows* meetings READ meetings CONSTANT)
    Q_PROPERTY(bool hasMeetings READ hasMeetings NOTIFY meetingsChanged)
    Q_PROPERTY(bool showsSuggestion READ showsSuggestion NOTIFY suggestionChanged)
    Q_PROPERTY(QString suggestionEmail READ suggestionEmail NOTIFY suggestionChanged)
    Q_PROPERTY(bool canApplyEmailToAllMeetings READ canApplyEmailToAllMeetings NOTIFY contactChanged)
    Q_PROPERTY(bool canResync READ canResync NOTIFY canResyncChanged)
    Q_PROPERTY(bool showCopyConfirmation READ showCopyConfirmation NOTIFY showCopyConfirmationChanged)

public:
    explicit MacContactDetailViewModel(QObject* parent = nullptr);
    MacContactDetailViewModel(DataContext& context, ContactService& service, QObject* parent = nullptr);
    ~MacContactDetailViewModel() override;

    // The pause between the last keystroke in the Email field and the propagation.
    static constexpr std::chrono::milliseconds propagationDelay{400};
    // How long the "Copied" capsule stays.
    static constexpr std::chrono::milliseconds copyConfirmationDuration{1200};

    QString contactID() const;
    void setContactID(const QString& contactID);
    bool hasContact() const { return m_contact != nullptr; }
    QString displayName() const;
    QString initials() const;
    QColor avatarColor() const;
    bool isFavorite() const;
    QString sourceLabel() const;
    QString sourceSymbol() const;
    QColor sourceColor() const;
    bool hasEmail() const;
    QString email() const;
    // Writes the record at once, then schedules the propagation of the trimmed address.
    void setEmail(const QString& text);
    QString phone() const;
    // Phone, company and notes are written, stamped and saved at every change.
    void setPhone(const QString& text);
    QString company() const;
    void setCompany(const QString& text);
    QString notes() const;
    void setNotes(const QString& text);
    QString meetingCountText() const { return QString::number(m_meetingRows.rowCount()); }
    // "Never", else the last meeting relative to now with abbreviated units.
    QString lastMetText() const;
    QString statusText() const;
    QString statusSymbol() const;
    PeopleMeetingRows* meetings() { return &m_meetingRows; }
    bool hasMeetings() const { return m_meetingRows.rowCount() > 0; }
    bool showsSuggestion() const;
    QString suggestionEmail() const { return m_suggestion ? m_suggestion->email : QString(); }
    bool canApplyEmailToAllMeetings() const;
    bool canResync() const { return m_service.hasContactsAccess(); }
    bool showCopyConfirmation() const { return m_showCopyConfirmation; }
    QString lastPropagatedEmail() const { return m_lastPropagatedEmail; }

    // Where "Email" hands its link; the desktop's default application unless a test sets one.
    void setUrlOpener(std::function<bool(const QUrl&)> opener) { m_openUrl = std::move(opener); }

    // The page came on screen: loads the contact's meetings, rewrites its meeting figures from
    // them (kept as stored when the meetings cannot be read), saves, and looks the name up in
    // the address book.
    Q_INVOKABLE void start();
    Q_INVOKABLE void toggleFavorite();
    // Opens a new message to the stored address (percent-encoded); nothing for an address that
    // makes no valid link.
    Q_INVOKABLE bool openEmail();
    Q_INVOKABLE void copyEmail();
    // Return in the Email field.
    Q_INVOKABLE void submitEmail();
    Q_INVOKABLE void applySuggestion();
    Q_INVOKABLE void applyEmailToAllMeetings();
    Q_INVOKABLE void resyncFromAppleContacts();
    // No confirmation; the page stays, empty.
    Q_INVOKABLE void deleteContact();

signals:
    void contactChanged();
    void meetingsChanged();
    void suggestionChanged();
    void canResyncChanged();
    void showCopyConfirmationChanged();

private:
    void load(const QUuid& id);
    void scheduleEmailPropagation(const QString& value);
    void touchAndSave();
    void save();
    QCoro::Task<void> loadMeetings();
    QCoro::Task<void> lookupAppleSuggestion();

    QPointer<DataContext> m_context;
    ContactService& m_service;
    std::shared_ptr<Contact> m_contact;
    PeopleMeetingRows m_meetingRows;
    std::optional<ContactSuggestion> m_suggestion;
    QString m_lastPropagatedEmail;
    // The address as the page last saw it, to tell an edit made elsewhere.
    QString m_shownEmail;
    bool m_showCopyConfirmation = false;
    int m_copyGeneration = 0;
    std::function<bool(const QUrl&)> m_openUrl;
};

}  // namespace tanvo
