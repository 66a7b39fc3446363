#pragma once

#include "platform/AddressBook.h"
#include "store/ContactNameIndex.h"
#include "store/DataContext.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QTimer;

namespace tanvo {

class Contact;
struct ContactStats;
class DataContext;
class Meeting;
class UserDefaults;
struct MeetingPeopleFacts;

// What the address book knows of one person.
struct ContactSuggestion {
    QString identifier;
    QString email;
    QString phone;
    QString organization;

    bool isEmpty() const { return identifier.isEmpty() && email.isEmpty() && phone.isEmpty() && organization.isEmpty(); }
    bool operator==(const ContactSuggestion&) const = default;
};

// One of a contact's meetings as the contact's page lists it.
struct ContactMeeting {
    QUuid id;
    QString title;
    QDateTime date;  // the start time, else the creation time
    QString dateText;  // `date` with the abbreviated date and short time styles (DateFormat)
    bool hasTranscript = false;
};

// Keeps contacts in step with the people named in meetings: a contact per participant name (names
// match by their lower-case form), e-mail addresses carried both ways between contacts and the
// meetings' attendee e-mail maps, meeting counts and last meeting times, and suggestions from the
// address book. Without a data context every record operation does nothing (or answers none /
// false / empty). Failed reads count as empty, failed saves are left in the context.
// Main thread only.
class ContactService : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool hasContactsAccess READ hasContactsAccess NOTIFY hasContactsAccessChanged)
    Q_PROPERTY(bool isBootstrapping READ isBootstrapping NOTIFY isBootstrappingChanged)
    // What the last import of the address book could not read (a card too large, a file that
    // cannot be opened or holds no card), one line each in the user's words; empty when every
    // card was read. Cleared when the sources change.
    Q_PROPERTY(QStringList addressBookNotices READ addressBookNotices NOTIFY addressBookNoticesChanged)

public:
    explicit ContactService(AddressBook addressBook = AddressBook(AddressBook::configuredSources()), QObject* parent = nullptr);
    ~ContactService() override;
    static ContactService& shared();

    DataContext* modelContext() const { return m_context; }
    void setModelContext(DataContext* context);
    bool hasContactsAccess() const { return m_hasContactsAccess; }
    bool isBootstrapping() const { return m_isBootstrapping; }
    const QStringList& addressBookNotices() const { return m_addressBookNotices; }
    AddressBook& addressBook() { return m_addressBook; }

    std::shared_ptr<Contact> findContactByName(const QString& name, DataContext* context = nullptr);
    std::shared_ptr<Contact> findOrCreateContact(const QString& name, const std::optional<QString>& email, const QString& source);
    void syncMeetingParticipants(const std::shared_ptr<Meeting>& meeting);
    // The participants of every meeting become contacts (found by name, else created with the
    // meeting's address for them) whose last meeting date follows the meeting once it has taken
    // place; one save.
    void syncMeetingParticipants(const QList<std::shared_ptr<Meeting>>& meetings);
    // The same for one meeting a few hundred participants at a time, each part saved quietly
    // with the event loop turning between parts (views hear of it once, at the end): a meeting
    // of thousands of participants, shown for the first time, made and saved all their
    // contacts in one go on the main thread. Contacts that others make meanwhile are found,
    // not made twice. A meeting of a few participants is done before the call returns.
    QCoro::Task<void> syncMeetingParticipantsInParts(std::shared_ptr<Meeting> meeting);
    bool fillAttendeeEmails(const std::shared_ptr<Meeting>& meeting);
    // Records the address on the name's contact and on the name in every meeting that has that
    // participant; another meeting keeps an address of its own, unless it is the one the contact
    // held before (an earlier propagation's), which the newer address replaces.
    void assignEmail(const QString& name, const QString& email, const std::shared_ptr<Meeting>& meeting);
    // Schedules `assignEmail` after `delay`, replacing a propagation waiting under the same key.
    void scheduleEmailPropagation(const QString& key, std::chrono::milliseconds delay, const QString& name,
                                  const QString& email, const std::shared_ptr<Meeting>& meeting);
    // The same for one contact's own page: the address goes onto that contact (by its identity,
    // not onto whichever contact has its name) and into every meeting that lists its name,
    // replacing an earlier address there; one save. A blank address does nothing.
    void assignEmailToContact(const std::shared_ptr<Contact>& contact, const QString& email);
    // Schedules `assignEmailToContact` for the contact with `contactID` after `delay`, replacing
    // a propagation waiting under the same key.
    void scheduleContactEmailPropagation(const QString& key, std::chrono::milliseconds delay, const QUuid& contactID,
                                         const QString& email);
    std::shared_ptr<Contact> contactWithID(const QUuid& id);
    // Both recount every contact: the meetings that list its name, and the last meeting time
    // (the latest of them held by now; none while they are all ahead).
    QCoro::Task<void> rebuildFromMeetings();
    // How long the rebuild fills addresses on the main thread between saves (and turns of the
    // event loop); zero saves every batch of ten meetings.
    void setRebuildSlice(std::chrono::milliseconds length) { m_rebuildSlice = length; }
    void refreshContactStats();
    // The same recount, with the meetings of a large store read on a worker (the window stays
    // free meanwhile); the figures are set and saved when the read is in.
    QCoro::Task<void> refreshContactStatsInBackground();
    QList<std::shared_ptr<Meeting>> meetingsForContact(const Contact& contact);
    // The same, or none when there is no context or the meetings cannot be read.
    std::optional<QList<std::shared_ptr<Meeting>>> fetchMeetingsForContact(const Contact& contact);
    // The same meetings, in the same order, as the contact's page lists them: read on a worker
    // from the store file, a few fields of each, for a large store (every record of 10,000
    // meetings read on the main thread, transcripts and all, held the window for a second); at
    // once from the context for a small one. None when there is no context or the meetings cannot
    // be read. Resumes on the main thread.
    QCoro::Task<std::optional<QList<ContactMeeting>>> readMeetingsForContact(std::shared_ptr<const Contact> contact);
    void deleteContact(const std::shared_ptr<Contact>& contact);

    // The address book.
    QCoro::Task<bool> requestContactsAccess();
    // Takes the address book's current authorization without asking for access: only the
    // authorized status counts.
    void refreshContactsAccess();
    QCoro::Task<std::optional<ContactSuggestion>> lookupContactSuggestion(const QString& name);
    void applyContactSuggestion(const std::shared_ptr<Contact>& contact, const ContactSuggestion& suggestion);
    // The people of the address book become contacts, so that the contact list shows them and
    // the pickers offer them: a person is found by its address-book identifier, else by its name
    // (that contact is linked and filled where it has no e-mail address, phone or company), else
    // created with the source "contacts". A person once imported and deleted since is not
    // brought back; after an erase, which forgets who was imported, everyone is. The cards, the
    // stored contacts and what each person comes to are read and worked out on workers; on the
    // main thread only the contacts that change are read and saved, a few hundred per turn of the
    // event loop, so a start that finds nothing new in the cards changes and saves nothing.
    // Contacts that others make meanwhile (a sync, the user) are matched, not made twice. A
    // rebuild comes first: an import begun while one runs, or reaching one between parts, waits
    // for its end and then goes on. One import at a time: a second waits for the first. What
    // could not be read (a source missing, a file that is no regular file) is named in
    // `addressBookNotices`. Nothing without a data context or sources. Answers the number of
    // contacts created.
    QCoro::Task<int> importAddressBook();
    // The address book follows the setting "contactsVCardSources" of `settings` from now on: a
    // changed list of sources reaches it at once (with access taken afresh and the answers of
    // the old sources forgotten). The identifiers of imported people are kept there too.
    void followSettings(UserDefaults& settings);
    // Erase-all: the people imported from the address book are forgotten with their contacts,
    // so that the next import brings every card back; an import under way stops at its next
    // part and keeps no list of whom it made.
    void forgetImportedPeople();
    static std::optional<AddressBook::Person> bestContactMatch(const QList<AddressBook::Person>& people, const QString& query);

    // Whether the contacts by name have been read for the look-ups (before, each look-up reads
    // every contact); for the tests.
    bool isNameIndexReady() const { return m_nameIndex && m_nameIndex->isReady(); }

    // Which propagation keys are waiting (for the views and tests).
    bool hasPendingPropagation(const QString& key) const { return m_pendingPropagation.contains(key); }
    // Runs the propagation waiting under `key` now instead of after its pause (a view that goes
    // away writes what its user typed); nothing when none waits.
    void runPendingPropagation(const QString& key);

signals:
    void hasContactsAccessChanged();
    void isBootstrappingChanged();
    void addressBookNoticesChanged();
    void modelContextChanged();
    // An import of the address book ended (one waiting for it goes on).
    void addressBookImportFinished();

private:
    // One participant of a meeting as `syncMeetingParticipants` records it.
    struct ParticipantVisit;
    static QList<ParticipantVisit> visitsOf(const QList<std::shared_ptr<Meeting>>& meetings);
    // Finds or makes the contacts of `visits` and records their meetings on them; saves nothing.
    void recordVisits(const QList<ParticipantVisit>& visits, qsizetype begin, qsizetype end, const QDateTime& now);
    // The first contact, in fetch order, of each of `keys` that names one: through the name
    // index once it is ready, else from every contact. With `loading`, each answer carries its
    // record; otherwise only the unsaved ones do (the stored ones their row, address and date).
    enum class Loading { records, valuesOnly };
    QHash<QString, ContactNameIndex::Found> contactsNamed(const QSet<QString>& keys, Loading loading, DataContext* context = nullptr);
    ContactNameIndex* nameIndex();
    void applyContactStats(const QList<MeetingPeopleFacts>& meetings);
    void applyContactStats(const ContactStats& stats);
    // The same figures, set on the contacts whose stored figures differ from them: the contacts'
    // names and figures are read on a worker for a large store, and only the contacts to change
    // are read as records. Should a contact be saved meanwhile, or be left unsaved, every
    // contact is read and set instead.
    QCoro::Task<void> applyChangedContactStats(std::shared_ptr<const ContactStats> stats);
    // Whether the save succeeded (a failed one leaves the changes in the context).
    bool save(DataContext::Announcement announcement = DataContext::Announcement::now);
    // Waits until no rebuild runs.
    QCoro::Task<void> rebuildDone();
    void schedulePropagation(const QString& key, std::chrono::milliseconds delay, std::function<void()> work);
    void setHasContactsAccess(bool value);
    void setIsBootstrapping(bool value);
    void setAddressBookNotices(const QStringList& notices);

    DataContext* m_context = nullptr;
    // The contacts of `m_context` by name; made with the context, read on a worker.
    std::unique_ptr<ContactNameIndex> m_nameIndex;
    AddressBook m_addressBook;
    QPointer<UserDefaults> m_settings;
    // Without settings to keep them in, the imported identifiers of this run.
    QStringList m_importedIdentifiers;
    QHash<QString, ContactSuggestion> m_contactsKitCache;
    struct PendingPropagation {
        QTimer* timer = nullptr;
        std::function<void()> work;
    };
    QHash<QString, PendingPropagation> m_pendingPropagation;
    bool m_hasContactsAccess = false;
    bool m_isBootstrapping = false;
    bool m_isImportingAddressBook = false;
    // How often erase-all forgot the imported people (an import under way tells by it).
    quint64 m_erasesOfImportedPeople = 0;
    QStringList m_addressBookNotices;
    std::chrono::milliseconds m_rebuildSlice{8};
};

}  // namespace tanvo
