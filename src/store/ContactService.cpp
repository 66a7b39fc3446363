#include "store/ContactService.h"

#include "models/Contact.h"
#include "models/Meeting.h"
#include "platform/DateFormat.h"
#include "platform/Dates.h"
#include "platform/Log.h"
#include "platform/MemoryRelease.h"
#include "platform/Text.h"
#include "platform/TimeSlice.h"
#include "platform/UserDefaults.h"
#include "store/AnnouncesAtEnd.h"
#include "store/BackgroundRead.h"
#include "store/DataContext.h"
#include "store/FetchedValues.h"
#include "store/MeetingPeopleFacts.h"
#include "store/ModelContainer.h"
#include "store/StoreError.h"
#include "platform/WorkerPool.h"

#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotimer.h>

#include <algorithm>

namespace tanvo {
namespace {

// Meetings given their addresses per save: a meeting's whole row is written again, transcript
// and lists with it, so a few make a save of tens of milliseconds.
constexpr int rebuildBatchSize = 10;
constexpr auto vcardSourcesKey = "contactsVCardSources";
// The address-book identifiers of the people imported as contacts so far.
constexpr auto importedIdentifiersKey = "contacts.importedAddressBookIDs.v1";
// The most people of the address book matched and saved per turn of the event loop, and the
// slice of the main thread's time after which a part ends sooner: each part's save stays short
// (a book of 10,000 cards matched and saved at once held the window for some 850 ms).
constexpr qsizetype importPartPeople = 200;
// The participants of a meeting made contacts per part by `syncMeetingParticipantsInParts`.
constexpr qsizetype syncPartParticipants = 250;
constexpr std::chrono::milliseconds importSlice{8};

QString nameKey(const QString& name)
{
    return MeetingPeopleFacts::nameKey(name);
}

template <typename T>
QList<std::shared_ptr<T>> fetchAll(DataContext& context, const FetchDescriptor& descriptor = {})
{
    try {
        return context.fetch<T>(descriptor);
    } catch (const StoreError&) {
        return {};
    }
}

bool includes(const Meeting& meeting, const QString& contactKey)
{
    const QStringList participants = meeting.participants();
    return std::any_of(participants.begin(), participants.end(),
                       [&](const QString& participant) { return nameKey(participant) == contactKey; });
}

QString sourceFor(bool calendarImport)
{
    return calendarImport ? QStringLiteral("calendar") : QStringLiteral("manual");
}

QString sourceFor(const Meeting& meeting)
{
    return sourceFor(meeting.isCalendarImport());
}

// Whether a meeting's entry for a person gives way to the person's contact address: an empty
// entry does, and so does one that is not an address (a name) when the contact's is.
bool takesAddress(const QString& current, const QString& address)
{
    if (address.isEmpty())
        return false;
    return current.isEmpty() || (address.contains(u'@') && !current.contains(u'@'));
}

// Whether giving `participant` the address `address` changes the map `emails`: the entry is
// written under the trimmed name as the trimmed address (a blank one removes it), so a name
// listed after a line break, or a blank address, can leave the map as it was. Such a meeting is
// not written: every rebuild wrote it again, and stamped it as updated.
bool changesEntry(const TextMap& emails, const QString& participant, const QString& address)
{
    const QString key = Text::trimmed(participant);
    if (key.isEmpty())
        return false;
    const QString value = Text::trimmed(address);
    return value.isEmpty() ? emails.contains(key) : emails.value(key) != value;
}

void fillAddresses(Meeting& meeting, const QList<std::pair<QString, QString>>& addresses)
{
    bool changed = false;
    for (const auto& [participant, address] : addresses) {
        const TextMap emails = meeting.attendeeEmails();
        if (takesAddress(emails.value(participant), address) && changesEntry(emails, participant, address)) {
            meeting.setAttendeeEmail(address, participant);
            changed = true;
        }
    }
    if (changed)
        meeting.setUpdatedAt(Dates::now());
}

// What the contacts' rebuild reads of a meeting.
struct MeetingContactFacts {
    QVariant id;
    // The participants as listed, each trimmed, and the name keys of those.
    QStringList participants;
    QStringList names;
    QStringList keys;
    TextMap attendeeEmails;
    bool isCalendarImport = false;
    MeetingPeopleFacts people;
};

const QStringList& contactFactFields()
{
    static const QStringList fields{QStringLiteral("id"),        QStringLiteral("participantsString"),
                                    QStringLiteral("attendeeEmailsJSON"), QStringLiteral("startTime"),
                                    QStringLiteral("createdAt"), QStringLiteral("isCalendarImport")};
    return fields;
}

MeetingContactFacts contactFactsFrom(const QVariantList& values)
{
    MeetingContactFacts facts;
    facts.id = values.value(0);
    facts.participants = Meeting::splitCommaList(values.value(1).toString());
    // A name that trimming leaves as listed shares the listed text, and its key serves as the
    // listed name's key too: every meeting's names and keys made twice over stood at some fifty
    // megabytes at once over a store of 50,000 meetings.
    QStringList participantKeys;
    for (const QString& participant : std::as_const(facts.participants)) {
        const QStringView trimmed = QStringView(participant).trimmed();
        const bool isTrimmed = trimmed.size() == participant.size();
        facts.names.append(isTrimmed ? participant : trimmed.toString());
        facts.keys.append(nameKey(facts.names.constLast()));
        participantKeys.append(isTrimmed ? facts.keys.constLast() : nameKey(participant));
    }
    facts.attendeeEmails = Meeting::textMapFromJSON(values.value(2).toString());
    facts.isCalendarImport = values.value(5).toBool();
    facts.people.participantKeys = MeetingPeopleFacts::distinctKeys(std::move(participantKeys));
    facts.people.date = optionalDateValue(values.value(3)).value_or(values.value(4).toDateTime());
    return facts;
}

// The meetings that take an address from a contact, each with the participants it fills.
struct Fill {
    QVariant id;
    QList<std::pair<QString, QString>> addresses;  // participant, address
};

// A person the meetings name, once, in the order they are first named: the name and address a
// new contact is made with, or the address a contact without one takes.
struct PlannedContact {
    QString key;
    QString name;
    QString email;
    bool isCalendarImport = false;
};

struct RebuildPlan {
    QList<PlannedContact> people;
    QList<Fill> fills;
};

// Every contact's address by its name key (a later contact of the same key wins, as in the
// rebuild's own index).
QHash<QString, QString> contactAddresses(const QList<std::shared_ptr<Contact>>& contacts)
{
    QHash<QString, QString> addresses;
    for (const auto& contact : contacts)
        addresses.insert(nameKey(contact->name()), contact->email());
    return addresses;
}

// What the rebuild does, worked out from the meetings' facts and the contacts' addresses alone:
// a contact per name (an existing one keeps its address, or takes the first a meeting gives it),
// and each meeting's people without an address (or with a name in its place) noted with their
// contact's. Safe on a worker.
RebuildPlan planRebuild(const QList<MeetingContactFacts>& meetings, const QHash<QString, QString>& existing)
{
    RebuildPlan plan;
    QHash<QString, qsizetype> planned;
    for (const MeetingContactFacts& meeting : meetings) {
        TextMap emails = meeting.attendeeEmails;
        Fill fill{meeting.id, {}};
        for (qsizetype i = 0; i < meeting.participants.size(); ++i) {
            const QString& participant = meeting.participants[i];
            const QString& trimmed = meeting.names[i];
            if (trimmed.isEmpty())
                continue;
            const QString& key = meeting.keys[i];
            const QString startEntry = meeting.attendeeEmails.value(participant);
            auto found = planned.constFind(key);
            if (found == planned.constEnd()) {
                const auto known = existing.constFind(key);
                const QString email = known != existing.constEnd() ? known.value() : startEntry;
                found = planned.insert(key, plan.people.size());
                plan.people.append({key, trimmed, email, meeting.isCalendarImport});
            }
            PlannedContact& person = plan.people[found.value()];
            if (person.email.isEmpty() && !startEntry.isEmpty())
                person.email = startEntry;
            const QString& address = person.email;
            if (takesAddress(emails.value(participant), address) && changesEntry(emails, participant, address)) {
                fill.addresses.append({participant, address});
                if (const QString value = Text::trimmed(address); value.isEmpty())
                    emails.remove(trimmed);
                else
                    emails.insert(trimmed, value);
            }
        }
        if (!fill.addresses.isEmpty())
            plan.fills.append(std::move(fill));
    }
    return plan;
}

// A few fields of every record of `type` in storage order, each made into an item by `make`: read
// on a worker from the store file when the store holds many saved records of the type and none
// unsaved, else from the context at once. None when the records cannot be read. Resumes on the
// main thread.
template <typename Item>
QCoro::Task<std::optional<QList<Item>>> readFacts(DataContext& context, const RecordType& type, const QStringList& fields,
                                                  Item (*make)(const QVariantList&))
{
    QPointer<DataContext> guard(&context);
    if (BackgroundRead::isWorthwhile(context, type)) {
        const QList<SortKey> unsorted;
        QFuture<QList<Item>> reading = BackgroundRead::items<Item>(context, type, fields, unsorted, make);
        auto taking = BackgroundRead::takeWhenDone(std::move(reading));
        QList<Item> read = co_await std::move(taking);
        if (!guard)
            co_return std::nullopt;
        // An unreadable store gives no rows on the worker: the context's own read then tells.
        if (!read.isEmpty())
            co_return read;
    }
    try {
        QList<Item> facts;
        for (const QVariantList& row : context.fetchValues(type, fields))
            facts.append(make(row));
        co_return facts;
    } catch (const StoreError&) {
        co_return std::nullopt;
    }
}

// The facts of every meeting in storage order.
QCoro::Task<std::optional<QList<MeetingContactFacts>>> readContactFacts(DataContext& context)
{
    return readFacts<MeetingContactFacts>(context, Meeting::schema(), contactFactFields(), &contactFactsFrom);
}

// What the rebuild and the recount read of a contact.
struct ContactRowFacts {
    QVariant id;
    QString key;
    QString email;
    qint64 meetingCount = 0;
    std::optional<QDateTime> lastMeetingAt;
};

const QStringList& contactRowFields()
{
    static const QStringList fields{QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("email"),
                                    QStringLiteral("meetingCount"), QStringLiteral("lastMeetingAt")};
    return fields;
}

ContactRowFacts contactRowFrom(const QVariantList& values)
{
    return {values.value(0), nameKey(values.value(1).toString()), values.value(2).toString(), values.value(3).toLongLong(),
            optionalDateValue(values.value(4))};
}

// The facts of every contact in fetch order (storage order; unsaved ones as the context holds
// them when there are any).
QCoro::Task<std::optional<QList<ContactRowFacts>>> readContactRows(DataContext& context)
{
    return readFacts<ContactRowFacts>(context, Contact::schema(), contactRowFields(), &contactRowFrom);
}

// Whether the contacts read from the store file may have changed since: a save of contacts in
// the context, or contacts changed there and not saved yet. While neither happened, what was
// read is what a fetch of every contact gives.
class ContactsWatch {
public:
    explicit ContactsWatch(DataContext& context) : m_context(&context), m_saved(std::make_shared<bool>(false))
    {
        m_connection = QObject::connect(&context, &DataContext::recordsSaved,
                                        [saved = m_saved](const QString& type, const SavedRecords&) {
                                            if (type == Contact::schema().name)
                                                *saved = true;
                                        });
    }
    ~ContactsWatch() { QObject::disconnect(m_connection); }
    ContactsWatch(const ContactsWatch&) = delete;
    ContactsWatch& operator=(const ContactsWatch&) = delete;

    bool isUnchanged() const { return m_context && !*m_saved && !m_context->hasChanges(Contact::schema()); }
    // The saves so far were the watcher's own.
    void forgetSaves() { *m_saved = false; }

private:
    QPointer<DataContext> m_context;
    std::shared_ptr<bool> m_saved;
    QMetaObject::Connection m_connection;
};

// The contacts with these ids, read in parts of a few hundred (a statement takes a bounded
// number of values).
QList<std::shared_ptr<Contact>> fetchContactsWithIds(DataContext& context, const QVariantList& ids)
{
    constexpr qsizetype part = 500;
    QList<std::shared_ptr<Contact>> contacts;
    for (qsizetype start = 0; start < ids.size(); start += part) {
        FetchDescriptor descriptor;
        descriptor.where.append({QStringLiteral("id"), FieldCondition::Op::In, ids.mid(start, part)});
        contacts.append(fetchAll<Contact>(context, descriptor));
    }
    return contacts;
}

}  // namespace

// The people figures of every name key: how many meetings list it, and the latest of them held.
struct ContactStats {
    struct Figures {
        qint64 count = 0;
        std::optional<QDateTime> latest;
    };
    QHash<QString, Figures> byKey;
};

namespace {

// One pass over the meetings, each counted once for each name it lists. Safe on a worker.
ContactStats contactStatsOf(const QList<MeetingPeopleFacts>& meetings, const QDateTime& now)
{
    ContactStats stats;
    for (const MeetingPeopleFacts& meeting : meetings) {
        for (const QString& key : meeting.participantKeys) {
            ContactStats::Figures& figures = stats.byKey[key];
            ++figures.count;
            if (Meeting::isHeldBy(meeting.date, now) && (!figures.latest || meeting.date > *figures.latest))
                figures.latest = meeting.date;
        }
    }
    return stats;
}

}  // namespace

ContactService::ContactService(AddressBook addressBook, QObject* parent)
    : QObject(parent), m_addressBook(std::move(addressBook))
{
    m_hasContactsAccess = m_addressBook.authorizationStatus() == AddressBook::Authorization::authorized;
}

ContactService::~ContactService() = default;

ContactService& ContactService::shared()
{
    static ContactService* instance = [] {
        auto* service = new ContactService;
        service->followSettings(UserDefaults::standard());
        return service;
    }();
    return *instance;
}

void ContactService::followSettings(UserDefaults& settings)
{
    m_settings = &settings;
    connect(&settings, &UserDefaults::valueChanged, this, [this](const QString& key) {
        if (key != QLatin1String(vcardSourcesKey) || !m_settings)
            return;
        const QStringList sources = m_settings->stringListValue(key);
        if (sources == m_addressBook.sources())
            return;
        m_addressBook.setSources(sources);
        // The answers came from the old cards.
        m_contactsKitCache.clear();
        setAddressBookNotices({});
        refreshContactsAccess();
    });
    const QStringList sources = settings.stringListValue(QString::fromLatin1(vcardSourcesKey));
    if (sources != m_addressBook.sources()) {
        m_addressBook.setSources(sources);
        m_contactsKitCache.clear();
        refreshContactsAccess();
    }
}

namespace {

// The name a person of the address book is listed under: its full name, else its given and
// family names; empty for a card that names nobody.
QString contactName(const AddressBook::Person& person)
{
    return Text::trimmed(!Text::trimmed(person.fullName).isEmpty() ? person.fullName : person.givenName + u' ' + person.familyName);
}

// What the import reads of a stored contact: enough to match a person to it and to tell whether
// the person's card fills anything of it.
struct StoredContact {
    QVariant id;
    QString key;
    QString identifier;
    bool hasEmail = false;
    bool hasPhone = false;
    bool hasCompany = false;
};

const QStringList& storedContactFields()
{
    static const QStringList fields{QStringLiteral("id"),    QStringLiteral("name"),  QStringLiteral("contactStoreIdentifier"),
                                    QStringLiteral("email"), QStringLiteral("phone"), QStringLiteral("company")};
    return fields;
}

StoredContact storedContactFrom(const QVariantList& values)
{
    return {values.value(0), nameKey(values.value(1).toString()), values.value(2).toString(),
            !values.value(3).toString().isEmpty(), !values.value(4).toString().isEmpty(), !values.value(5).toString().isEmpty()};
}

// What one person of the address book comes to: a new contact, or the filling of a stored
// contact or of one an earlier step makes. A person whose contact has all the card gives (every
// person of a book imported before, unless the card changed) has no step.
struct ImportStep {
    qsizetype person = 0;
    // The stored contact it fills; invalid otherwise.
    QVariant contact;
    // The earlier step that makes the contact it fills; -1 otherwise.
    qsizetype maker = -1;
    // Whether a later step fills the contact this one makes.
    bool isFilledLater = false;
    bool makesContact() const { return !contact.isValid() && maker < 0; }
};

struct ImportPlan {
    QList<ImportStep> steps;
    // The identifiers of the people imported so far: those listed before, then the new ones in
    // the order of the cards.
    QStringList listed;
    bool listGrows = false;
    qsizetype nameless = 0;
};

// The import worked out in one pass over the people and the stored contacts, as if each person
// were matched against the contacts as the ones before it left them: a person is found by its
// identifier, else by its name (the first stored contact of that name), and fills what its
// contact lacks; a person found by neither is made, unless listed before (imported once and
// deleted since). Safe on a worker.
ImportPlan planImport(const QList<AddressBook::Person>& people, const QList<StoredContact>& stored, const QStringList& listedBefore)
{
    // Every contact as the plan knows it, with the step that makes it (-1 for a stored one).
    struct Known {
        StoredContact facts;
        qsizetype maker = -1;
    };
    QList<Known> known;
    known.reserve(stored.size());
    QHash<QString, qsizetype> byName;
    QHash<QString, qsizetype> byIdentifier;
    for (const StoredContact& contact : stored) {
        if (!byName.contains(contact.key))
            byName.insert(contact.key, known.size());
        if (!contact.identifier.isEmpty())
            byIdentifier.insert(contact.identifier, known.size());
        known.append({contact, -1});
    }
    const QSet<QString> importedBefore(listedBefore.begin(), listedBefore.end());
    QSet<QString> listed = importedBefore;
    ImportPlan plan;
    plan.listed = listedBefore;
    for (qsizetype index = 0; index < people.size(); ++index) {
        const AddressBook::Person& person = people[index];
        const QString name = contactName(person);
        if (name.isEmpty()) {
            ++plan.nameless;
            continue;
        }
        const QString key = nameKey(name);
        const bool hasEmail = !person.emailAddresses.value(0).isEmpty();
        const bool hasPhone = !person.phoneNumbers.value(0).isEmpty();
        const bool hasCompany = !person.organizationName.isEmpty();
        qsizetype found = person.identifier.isEmpty() ? -1 : byIdentifier.value(person.identifier, -1);
        if (found < 0)
            found = byName.value(key, -1);
        if (found >= 0) {
            Known& contact = known[found];
            StoredContact& facts = contact.facts;
            bool fills = false;
            const auto fill = [&fills](bool& has, bool gives) {
                if (!has && gives)
                    has = fills = true;
            };
            fill(facts.hasEmail, hasEmail);
            fill(facts.hasPhone, hasPhone);
            fill(facts.hasCompany, hasCompany);
            if (facts.identifier.isEmpty() && !person.identifier.isEmpty()) {
                facts.identifier = person.identifier;
                byIdentifier.insert(person.identifier, found);
                fills = true;
            }
            if (fills) {
                if (contact.maker >= 0)
                    plan.steps[contact.maker].isFilledLater = true;
                plan.steps.append({index, contact.maker < 0 ? facts.id : QVariant(), contact.maker});
            }
        } else if (!importedBefore.contains(person.identifier)) {
            if (!person.identifier.isEmpty())
                byIdentifier.insert(person.identifier, known.size());
            byName.insert(key, known.size());
            known.append({StoredContact{QVariant(), key, person.identifier, hasEmail, hasPhone, hasCompany}, plan.steps.size()});
            plan.steps.append({index, QVariant(), -1});
        }
        if (!listed.contains(person.identifier)) {
            listed.insert(person.identifier);
            plan.listed.append(person.identifier);
            plan.listGrows = true;
        }
    }
    return plan;
}

// The contacts that others make while an import works (a calendar sync, a rebuild, the user),
// by name key and address-book identifier: a person that the contacts read at the start did not
// know is matched to such a contact instead of being made a second time.
struct ContactsMadeMeanwhile {
    QHash<QString, std::shared_ptr<Contact>> byName;
    QHash<QString, std::shared_ptr<Contact>> byIdentifier;
    QSet<const Record*> deleted;
    // The contacts the import itself makes in the part being saved.
    QSet<const Record*> ours;

    void take(const SavedRecords& saved)
    {
        for (const auto& record : saved.inserted) {
            if (ours.contains(record.get()))
                continue;
            auto contact = std::static_pointer_cast<Contact>(record);
            const QString key = nameKey(contact->name());
            if (!byName.contains(key))
                byName.insert(key, contact);
            if (!contact->contactStoreIdentifier().isEmpty())
                byIdentifier.insert(contact->contactStoreIdentifier(), contact);
        }
        for (const auto& record : saved.deleted)
            deleted.insert(record.get());
    }
    std::shared_ptr<Contact> find(const QString& identifier, const QString& key) const
    {
        for (const auto& contact : {identifier.isEmpty() ? nullptr : byIdentifier.value(identifier), byName.value(key)}) {
            if (contact && !deleted.contains(contact.get()))
                return contact;
        }
        return nullptr;
    }
};

// Fills what `contact` lacks from its person's card; what the user typed stays. Whether it
// filled anything.
bool fillFromCard(Contact& contact, const AddressBook::Person& person)
{
    bool filled = false;
    const auto fill = [&](const QString& current, const QString& value, void (Contact::*setter)(const QString&)) {
        if (current.isEmpty() && !value.isEmpty()) {
            (contact.*setter)(value);
            filled = true;
        }
    };
    fill(contact.email(), person.emailAddresses.value(0), &Contact::setEmail);
    fill(contact.phone(), person.phoneNumbers.value(0), &Contact::setPhone);
    fill(contact.company(), person.organizationName, &Contact::setCompany);
    fill(contact.contactStoreIdentifier(), person.identifier, &Contact::setContactStoreIdentifier);
    if (filled)
        contact.setUpdatedAt(Dates::now());
    return filled;
}

}  // namespace

QCoro::Task<void> ContactService::rebuildDone()
{
    QPointer<ContactService> self(this);
    while (self && m_isBootstrapping) {
        auto rebuilt = qCoro(this, &ContactService::isBootstrappingChanged);
        co_await rebuilt;
    }
}

QCoro::Task<int> ContactService::importAddressBook()
{
    if (!m_context || m_addressBook.sources().isEmpty())
        co_return 0;
    // Access is a readable source; without one the reading below names each source and why.
    if (!m_hasContactsAccess)
        refreshContactsAccess();
    QPointer<ContactService> self(this);
    // One import at a time: a second waits for the first, and then finds what it left.
    while (m_isImportingAddressBook) {
        auto finished = qCoro(this, &ContactService::addressBookImportFinished);
        co_await finished;
        if (!self)
            co_return 0;
    }
    m_isImportingAddressBook = true;
    struct Finishing {
        QPointer<ContactService> service;
        ~Finishing()
        {
            if (!service)
                return;
            service->m_isImportingAddressBook = false;
            // The next import goes on from the event loop, not inside this one's clean-up.
            QMetaObject::invokeMethod(service, &ContactService::addressBookImportFinished, Qt::QueuedConnection);
        }
    } finishing{self};

    // The people of the meetings come first, so that a name known to both becomes one contact
    // of theirs.
    auto rebuilt = rebuildDone();
    co_await std::move(rebuilt);
    if (!self || !m_context)
        co_return 0;
    QPointer<DataContext> context(m_context);

    // From here on, the contacts that others save are known to the import (see below).
    auto meanwhile = std::make_shared<ContactsMadeMeanwhile>();
    const QMetaObject::Connection following = connect(m_context, &DataContext::recordsSaved, this,
                                                      [meanwhile](const QString& typeName, const SavedRecords& saved) {
                                                          if (typeName == Contact::schema().name)
                                                              meanwhile->take(saved);
                                                      });
    struct Disconnecting {
        QMetaObject::Connection connection;
        ~Disconnecting() { QObject::disconnect(connection); }
    } disconnecting{following};
    // An erase forgets the people imported with their contacts: an import that goes on over it
    // must neither go on making them nor write its list back.
    const quint64 erasesAtStart = m_erasesOfImportedPeople;
    const auto isErased = [this, erasesAtStart] { return m_erasesOfImportedPeople != erasesAtStart; };

    // A few fields of every stored contact, read on a worker for a large store.
    auto readingContacts = readFacts<StoredContact>(*m_context, Contact::schema(), storedContactFields(), &storedContactFrom);
    std::optional<QList<StoredContact>> stored = co_await std::move(readingContacts);
    if (!self || !context || context != m_context)
        co_return 0;
    if (!stored) {
        Log::write(u"⚠️", u"ContactService", QStringLiteral("Address book import failed: the stored contacts could not be read"));
        co_return 0;
    }

    // The cards, the list of people imported before and the plan, all on a worker: over a book
    // of 100,000 cards each of them is a long walk.
    struct Read {
        QList<AddressBook::Person> people;
        QStringList notices;
        QString error;
        ImportPlan plan;
    };
    const AddressBook book = m_addressBook;
    UserDefaults* settings = m_settings.data();
    const QStringList listedHere = m_importedIdentifiers;
    QFuture<Read> reading = QtConcurrent::run(WorkerPool::shared(), [book, settings, listedHere, stored = std::move(*stored)]() mutable {
        Read read;
        try {
            read.people = book.allPeople(&read.notices);
        } catch (const std::exception& error) {
            read.error = QString::fromUtf8(error.what());
            return read;
        }
        const QStringList listedBefore = settings ? settings->stringListValue(QString::fromLatin1(importedIdentifiersKey)) : listedHere;
        read.plan = planImport(read.people, stored, listedBefore);
        return read;
    });
    stored.reset();
    auto takingRead = BackgroundRead::takeWhenDone(std::move(reading));
    Read read = co_await std::move(takingRead);
    if (!self || !context || context != m_context) {
        MemoryRelease::destroyOnWorker(std::move(read));
        co_return 0;
    }
    QStringList notices = read.notices;
    if (read.plan.nameless == 1)
        notices.append(QStringLiteral("A card without a name (no FN or N) was not added as a contact."));
    else if (read.plan.nameless > 1)
        notices.append(QStringLiteral("%1 cards without a name (no FN or N) were not added as contacts.").arg(read.plan.nameless));
    // The sources may have changed while the cards were read: then these are not theirs.
    if (book.sources() == m_addressBook.sources())
        setAddressBookNotices(notices);
    if (!read.error.isEmpty()) {
        Log::write(u"⚠️", u"ContactService", QStringLiteral("Address book import failed: ") + read.error);
        co_return 0;
    }

    // The steps are taken a part at a time (a slice of the main thread's time, at most a few
    // hundred people), each part saved quietly (the views re-run once, at the end), with the
    // event loop turning between parts.
    const AnnouncesAtEnd announcer{context};
    // The contacts made here that later steps fill (a second card of the same person).
    QHash<qsizetype, std::shared_ptr<Contact>> made;
    int created = 0;
    bool isSaved = true;
    // Whether a part's commit may not have reached the disk yet (see below).
    bool isDeferred = false;
    const QList<ImportStep>& steps = read.plan.steps;
    // What one step does to the contacts; whether it changed any.
    const auto take = [&](qsizetype index, const QHash<QUuid, std::shared_ptr<Contact>>& fetched) {
        const ImportStep& step = steps[index];
        const AddressBook::Person& person = read.people[step.person];
        std::shared_ptr<Contact> contact;
        if (step.makesContact()) {
            const QString name = contactName(person);
            contact = meanwhile->find(person.identifier, nameKey(name));
            bool changed = true;
            if (contact) {
                changed = fillFromCard(*contact, person);
            } else {
                contact = Contact::create(name, person.emailAddresses.value(0), person.phoneNumbers.value(0), person.organizationName,
                                          QStringLiteral("contacts"));
                contact->setContactStoreIdentifier(person.identifier);
                m_context->insert(contact);
                meanwhile->ours.insert(contact.get());
                ++created;
            }
            if (step.isFilledLater)
                made.insert(index, contact);
            return changed;
        }
        contact = step.contact.isValid() ? fetched.value(step.contact.toUuid()) : made.value(step.maker);
        // Gone meanwhile (deleted by the user): not brought back.
        if (!contact || m_context->isDeleted(*contact))
            return false;
        return fillFromCard(*contact, person);
    };
    TimeSlice slice(importSlice);
    for (qsizetype first = 0; first < steps.size();) {
        if (first > 0) {
            auto turn = slice.next();
            co_await std::move(turn);
            if (!self)
                co_return created;
            // A rebuild begun meanwhile comes first; the import then goes on from where it was.
            auto rebuiltMeanwhile = rebuildDone();
            co_await std::move(rebuiltMeanwhile);
            if (!self)
                co_return created;
            // The parts commit one after the other, faster than the write-ahead log is emptied
            // between two of them: past its limit the next part waits for it (on a worker; the
            // window is not held), so that a large book does not fill the disk with the log.
            if (context && context->container().isLogLong()) {
                QFuture<bool> emptying = context->container().shortenLogInBackground();
                auto shortening = BackgroundRead::takeWhenDone(std::move(emptying));
                co_await std::move(shortening);
                if (!self)
                    co_return created;
            }
        }
        if (!context || context != m_context)
            break;
        if (isErased()) {
            Log::write(u"📇", u"ContactService", QStringLiteral("Address book import stopped: the contacts were erased meanwhile"));
            co_return created;
        }
        const qsizetype last = std::min(first + importPartPeople, steps.size());
        // The stored contacts the part may reach, read together.
        QVariantList ids;
        for (qsizetype index = first; index < last; ++index) {
            if (steps[index].contact.isValid())
                ids.append(steps[index].contact);
        }
        QHash<QUuid, std::shared_ptr<Contact>> fetched;
        if (!ids.isEmpty()) {
            FetchDescriptor descriptor;
            descriptor.where.append({QStringLiteral("id"), FieldCondition::Op::In, ids});
            for (const auto& contact : fetchAll<Contact>(*m_context, descriptor))
                fetched.insert(contact->id(), contact);
        }
        const bool holdsOnlyImported = !m_context->hasChanges();
        bool changed = false;
        qsizetype index = first;
        while (index < last) {
            changed = take(index++, fetched) || changed;
            if (slice.isDue())
                break;
        }
        first = index;
        if (changed) {
            // The contacts an import makes are made again from the cards at the next start, as
            // long as the list of imported people does not name them: so its commits do not wait
            // for the disk (a wait of up to half a second on a busy disk, on the main thread,
            // hundreds of times over a large book). A worker brings them to the disk before the
            // list is written. A part that carries any other pending change keeps the full sync.
            const ModelContainer::DeferredCommits commits(m_context->container(), holdsOnlyImported);
            const bool saved = save(DataContext::Announcement::later);
            isSaved = saved && isSaved;
            isDeferred = isDeferred || (saved && holdsOnlyImported);
        }
        meanwhile->ours.clear();
    }

    // The list grows only by the people of this import: a start that finds nobody new writes
    // nothing (a write tells every follower of the settings). It is written once the contacts
    // are (a person listed but not stored would never come back), on a worker: a list of
    // 100,000 identifiers takes a while to store.
    if (isDeferred && read.plan.listGrows && isSaved && context) {
        QFuture<bool> synced = context->container().syncToDiskInBackground();
        auto syncing = BackgroundRead::takeWhenDone(std::move(synced));
        isSaved = co_await std::move(syncing);
        if (!self)
            co_return created;
    }
    if (read.plan.listGrows && isSaved && !isErased()) {
        if (settings) {
            QFuture<void> writing = QtConcurrent::run(WorkerPool::shared(), [settings, listed = read.plan.listed] {
                settings->setValue(QString::fromLatin1(importedIdentifiersKey), listed);
            });
            auto written = qCoro(writing).waitForFinished();
            co_await std::move(written);
            if (!self)
                co_return created;
            // Erased while it was written: the list goes with the contacts after all.
            if (isErased() && m_settings)
                m_settings->remove(QString::fromLatin1(importedIdentifiersKey));
        } else {
            m_importedIdentifiers = read.plan.listed;
        }
    }
    MemoryRelease::destroyOnWorker(std::move(read));
    Log::write(u"📇", u"ContactService", QStringLiteral("Imported %1 contacts from the address book").arg(created));
    co_return created;
}

void ContactService::forgetImportedPeople()
{
    ++m_erasesOfImportedPeople;
    m_importedIdentifiers.clear();
    if (m_settings)
        m_settings->remove(QString::fromLatin1(importedIdentifiersKey));
}

void ContactService::setModelContext(DataContext* context)
{
    if (m_context == context)
        return;
    m_context = context;
    m_nameIndex.reset(context ? new ContactNameIndex(*context) : nullptr);
    emit modelContextChanged();
}

void ContactService::setHasContactsAccess(bool value)
{
    if (m_hasContactsAccess == value)
        return;
    m_hasContactsAccess = value;
    emit hasContactsAccessChanged();
}

void ContactService::setAddressBookNotices(const QStringList& notices)
{
    if (m_addressBookNotices == notices)
        return;
    m_addressBookNotices = notices;
    emit addressBookNoticesChanged();
}

void ContactService::setIsBootstrapping(bool value)
{
    if (m_isBootstrapping == value)
        return;
    m_isBootstrapping = value;
    emit isBootstrappingChanged();
}

bool ContactService::save(DataContext::Announcement announcement)
{
    if (!m_context)
        return false;
    try {
        m_context->save(announcement);
        return true;
    } catch (const StoreError&) {
        // The changes stay in the context for its next save.
        return false;
    }
}

ContactNameIndex* ContactService::nameIndex()
{
    if (m_context && (!m_nameIndex || m_nameIndex->context() != m_context))
        m_nameIndex = std::make_unique<ContactNameIndex>(*m_context);
    return m_nameIndex.get();
}

QHash<QString, ContactNameIndex::Found> ContactService::contactsNamed(const QSet<QString>& keys, Loading loading, DataContext* context)
{
    DataContext* used = context ? context : m_context;
    if (!used || keys.isEmpty())
        return {};
    if (ContactNameIndex* index = used == m_context ? nameIndex() : nullptr; index && index->isReady()) {
        QHash<QString, ContactNameIndex::Found> found = index->find(keys);
        bool isComplete = true;
        if (loading == Loading::records) {
            try {
                index->load(found);
            } catch (const StoreError&) {
                isComplete = false;
            }
            isComplete = isComplete && std::all_of(found.cbegin(), found.cend(), [](const auto& one) { return one.contact != nullptr; });
        }
        // A row gone from the store under the index (another connection) is read as a fetch
        // of every contact reads it.
        if (isComplete)
            return found;
    }
    QHash<QString, ContactNameIndex::Found> found;
    for (const auto& contact : fetchAll<Contact>(*used)) {
        const QString key = nameKey(contact->name());
        if (keys.contains(key) && !found.contains(key))
            found.insert(key, {contact, contact->rowId(), contact->email(), contact->lastMeetingAt()});
    }
    return found;
}

std::shared_ptr<Contact> ContactService::findContactByName(const QString& name, DataContext* context)
{
    if (!context && !m_context)
        return nullptr;
    const QString trimmed = Text::trimmed(name);
    if (trimmed.isEmpty())
        return nullptr;
    const QString key = nameKey(trimmed);
    return contactsNamed({key}, Loading::records, context).value(key).contact;
}

std::shared_ptr<Contact> ContactService::findOrCreateContact(const QString& name, const std::optional<QString>& email,
                                                             const QString& source)
{
    if (!m_context)
        return nullptr;
    const QString trimmed = Text::trimmed(name);
    if (trimmed.isEmpty())
        return nullptr;
    if (const auto contact = findContactByName(trimmed)) {
        if (email && !email->isEmpty() && contact->email().isEmpty()) {
            contact->setEmail(*email);
            contact->setUpdatedAt(Dates::now());
        }
        return contact;
    }
    const auto contact = Contact::create(trimmed, email.value_or(QString()), QString(), QString(), source);
    m_context->insert(contact);
    save();
    return contact;
}

struct ContactService::ParticipantVisit {
    // Trimmed.
    QString name;
    QString key;
    // The meeting's entry for the participant, when it has one.
    std::optional<QString> email;
    QString source;
    QDateTime date;
};

QList<ContactService::ParticipantVisit> ContactService::visitsOf(const QList<std::shared_ptr<Meeting>>& meetings)
{
    QList<ParticipantVisit> visits;
    for (const auto& meeting : meetings) {
        const TextMap emails = meeting->attendeeEmails();
        const QString source = sourceFor(*meeting);
        const QDateTime date = meeting->date();
        for (const QString& participant : meeting->participants()) {
            QString name = Text::trimmed(participant);
            if (name.isEmpty())
                continue;
            QString key = nameKey(name);
            auto email = emails.contains(participant) ? std::optional(emails.value(participant)) : std::nullopt;
            visits.append({std::move(name), std::move(key), std::move(email), source, date});
        }
    }
    return visits;
}

void ContactService::recordVisits(const QList<ParticipantVisit>& visits, qsizetype begin, qsizetype end, const QDateTime& now)
{
    // A meeting ahead has not been met yet.
    const auto raisesDate = [&now](const QDateTime& date, const std::optional<QDateTime>& last) {
        return Meeting::isHeldBy(date, now) && (!last || date > *last);
    };
    QSet<QString> keys;
    for (qsizetype i = begin; i < end; ++i)
        keys.insert(visits[i].key);
    QHash<QString, ContactNameIndex::Found> found = contactsNamed(keys, Loading::valuesOnly);
    // Only the stored contacts that a visit may change are read, together: their stored address
    // and date tell (a contact's date only rises here, so one the stored date keeps is kept).
    QHash<QString, ContactNameIndex::Found> changing;
    for (qsizetype i = begin; i < end; ++i) {
        const ParticipantVisit& visit = visits[i];
        const auto known = found.constFind(visit.key);
        if (known == found.cend() || known->contact || changing.contains(visit.key))
            continue;
        if ((visit.email && !visit.email->isEmpty() && known->email.isEmpty()) || raisesDate(visit.date, known->lastMeetingAt))
            changing.insert(visit.key, *known);
    }
    if (!changing.isEmpty()) {
        try {
            if (ContactNameIndex* index = nameIndex())
                index->load(changing);
        } catch (const StoreError&) {
        }
        for (auto it = changing.cbegin(); it != changing.cend(); ++it) {
            // Gone from the store meanwhile: made again, as a fetch of every contact would not
            // find it either.
            if (it->contact)
                found[it.key()].contact = it->contact;
            else
                found.remove(it.key());
        }
    }
    for (qsizetype i = begin; i < end; ++i) {
        const ParticipantVisit& visit = visits[i];
        auto known = found.find(visit.key);
        if (known == found.end()) {
            auto contact = Contact::create(visit.name, visit.email.value_or(QString()), QString(), QString(), visit.source);
            m_context->insert(contact);
            known = found.insert(visit.key, {contact, 0, contact->email(), contact->lastMeetingAt()});
        } else if (!known->contact) {
            // Neither its address nor its date changes.
            continue;
        } else if (visit.email && !visit.email->isEmpty() && known->contact->email().isEmpty()) {
            known->contact->setEmail(*visit.email);
            known->contact->setUpdatedAt(Dates::now());
        }
        if (raisesDate(visit.date, known->contact->lastMeetingAt()))
            known->contact->setLastMeetingAt(visit.date);
    }
}

void ContactService::syncMeetingParticipants(const std::shared_ptr<Meeting>& meeting)
{
    syncMeetingParticipants(QList<std::shared_ptr<Meeting>>{meeting});
}

void ContactService::syncMeetingParticipants(const QList<std::shared_ptr<Meeting>>& meetings)
{
    if (!m_context)
        return;
    const QList<ParticipantVisit> visits = visitsOf(meetings);
    recordVisits(visits, 0, visits.size(), Dates::now());
    save();
}

QCoro::Task<void> ContactService::syncMeetingParticipantsInParts(std::shared_ptr<Meeting> meeting)
{
    if (!m_context || !meeting)
        co_return;
    const QList<ParticipantVisit> visits = visitsOf({meeting});
    const QDateTime now = Dates::now();
    if (visits.size() <= syncPartParticipants) {
        recordVisits(visits, 0, visits.size(), now);
        save();
        co_return;
    }
    QPointer<ContactService> self(this);
    QPointer<DataContext> context(m_context);
    const AnnouncesAtEnd announcer{context};
    for (qsizetype begin = 0; begin < visits.size();) {
        const qsizetype end = std::min(begin + syncPartParticipants, visits.size());
        const bool holdsOnlySynced = !m_context->hasChanges();
        recordVisits(visits, begin, end, now);
        {
            // The contacts and dates recorded here are made again from the meetings by the
            // next start's rebuild, so the part's commit need not wait for the disk (see the
            // rebuild); a part that carries any other pending change keeps the full sync.
            const ModelContainer::DeferredCommits commits(m_context->container(), holdsOnlySynced);
            save(DataContext::Announcement::later);
        }
        begin = end;
        if (begin >= visits.size())
            break;
        NextTurn turn;
        co_await turn;
        if (!self || !context || context != m_context)
            co_return;
    }
}

bool ContactService::fillAttendeeEmails(const std::shared_ptr<Meeting>& meeting)
{
    if (!m_context)
        return false;
    // The contacts of the participants without an address are looked up together, by name:
    // a meeting of thousands of participants read every contact for each of them.
    const TextMap emails = meeting->attendeeEmails();
    const QStringList participants = meeting->participants();
    QSet<QString> keys;
    for (const QString& participant : participants) {
        if (emails.value(participant).isEmpty())
            if (const QString trimmed = Text::trimmed(participant); !trimmed.isEmpty())
                keys.insert(nameKey(trimmed));
    }
    const QHash<QString, ContactNameIndex::Found> found = contactsNamed(keys, Loading::valuesOnly);
    bool changed = false;
    for (const QString& participant : participants) {
        if (!emails.value(participant).isEmpty())
            continue;
        const QString trimmed = Text::trimmed(participant);
        if (trimmed.isEmpty())
            continue;
        const auto contact = found.constFind(nameKey(trimmed));
        if (contact != found.cend() && !contact->email.isEmpty()) {
            meeting->setAttendeeEmail(contact->email, participant);
            changed = true;
        }
    }
    if (!changed)
        return false;
    meeting->setUpdatedAt(Dates::now());
    save();
    return true;
}

void ContactService::assignEmail(const QString& name, const QString& email, const std::shared_ptr<Meeting>& meeting)
{
    if (!m_context)
        return;
    const QString trimmedName = Text::trimmed(name);
    const QString address = Text::trimmed(email);
    if (trimmedName.isEmpty())
        return;
    if (address.isEmpty()) {
        if (meeting) {
            meeting->setAttendeeEmail(QString(), trimmedName);
            meeting->setUpdatedAt(Dates::now());
            save();
        }
        return;
    }
    QString previous;
    if (const auto existing = findContactByName(trimmedName))
        previous = Text::trimmed(existing->email());
    if (const auto contact = findOrCreateContact(trimmedName, address, QStringLiteral("manual"))) {
        contact->setEmail(address);
        contact->setUpdatedAt(Dates::now());
    }
    const QString key = nameKey(trimmedName);
    for (const auto& candidate : fetchAll<Meeting>(*m_context)) {
        if (!includes(*candidate, key))
            continue;
        if (!meeting) {
            candidate->setAttendeeEmail(address, trimmedName);
            continue;
        }
        const QString current = candidate->attendeeEmails().value(trimmedName);
        const bool wasPropagated = !previous.isEmpty() && current.compare(previous, Qt::CaseInsensitive) == 0;
        if (current.isEmpty() || wasPropagated || candidate->id() == meeting->id())
            candidate->setAttendeeEmail(address, trimmedName);
    }
    save();
}

void ContactService::scheduleEmailPropagation(const QString& key, std::chrono::milliseconds delay, const QString& name,
                                              const QString& email, const std::shared_ptr<Meeting>& meeting)
{
    schedulePropagation(key, delay, [this, name, email, meeting] { assignEmail(name, email, meeting); });
}

void ContactService::scheduleContactEmailPropagation(const QString& key, std::chrono::milliseconds delay,
                                                     const QUuid& contactID, const QString& email)
{
    schedulePropagation(key, delay, [this, contactID, email] {
        // Looked up again when the pause ends: a contact deleted meanwhile is not brought back.
        if (const auto contact = contactWithID(contactID))
            assignEmailToContact(contact, email);
    });
}

void ContactService::schedulePropagation(const QString& key, std::chrono::milliseconds delay, std::function<void()> work)
{
    if (const PendingPropagation waiting = m_pendingPropagation.take(key); waiting.timer) {
        waiting.timer->stop();
        waiting.timer->deleteLater();
    }
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setInterval(delay);
    connect(timer, &QTimer::timeout, this, [this, timer, key] {
        if (m_pendingPropagation.value(key).timer == timer)
            runPendingPropagation(key);
    });
    m_pendingPropagation.insert(key, PendingPropagation{timer, std::move(work)});
    timer->start();
}

void ContactService::runPendingPropagation(const QString& key)
{
    const PendingPropagation pending = m_pendingPropagation.take(key);
    if (!pending.timer)
        return;
    pending.timer->stop();
    pending.timer->deleteLater();
    pending.work();
}

std::shared_ptr<Contact> ContactService::contactWithID(const QUuid& id)
{
    if (!m_context)
        return nullptr;
    // The store reads the row of that identifier alone.
    const QList<std::shared_ptr<Contact>> contacts = fetchAll<Contact>(*m_context, FetchDescriptor().whereEqual(QStringLiteral("id"), id));
    return contacts.value(0);
}

void ContactService::assignEmailToContact(const std::shared_ptr<Contact>& contact, const QString& email)
{
    if (!m_context || !contact)
        return;
    const QString address = Text::trimmed(email);
    if (address.isEmpty())
        return;
    // The address belongs to this contact, whatever other contact shares its name in another case.
    contact->setEmail(address);
    contact->setUpdatedAt(Dates::now());
    const QString trimmedName = Text::trimmed(contact->name());
    if (!trimmedName.isEmpty()) {
        const QString key = nameKey(trimmedName);
        for (const auto& candidate : fetchAll<Meeting>(*m_context)) {
            if (includes(*candidate, key))
                candidate->setAttendeeEmail(address, trimmedName);
        }
    }
    save();
}

QCoro::Task<void> ContactService::rebuildFromMeetings()
{
    if (!m_context || m_isBootstrapping)
        co_return;
    setIsBootstrapping(true);
    QPointer<ContactService> self(this);
    QPointer<DataContext> context(m_context);
    // A few fields of every meeting, read on a worker for a large store: reading the records
    // themselves would hold the window over thousands of meetings.
    auto reading = readContactFacts(*m_context);
    std::optional<QList<MeetingContactFacts>> meetings = co_await std::move(reading);
    if (!self)
        co_return;
    if (!context || context != m_context || !meetings) {
        setIsBootstrapping(false);
        co_return;
    }
    // Who becomes a contact and which meetings take which address is worked out on a worker
    // from the meetings' facts and the contacts' addresses as they are now: over tens of
    // thousands of meetings that walk held the window for half a second. Only its outcome (a
    // line per person named, the meetings to fill) is applied here. Should a contact's address
    // change while the worker works, the plan is made again from the new addresses.
    std::shared_ptr<const QList<MeetingContactFacts>> facts =
        std::make_shared<const QList<MeetingContactFacts>>(std::move(*meetings));
    meetings.reset();
    // The contacts' names and addresses are read on a worker too: as long as no contact is saved
    // or left unsaved meanwhile, they are what a fetch of every contact gives, and the plan made
    // from them holds; otherwise the contacts are read here as before.
    std::optional<RebuildPlan> plan;
    // From the contacts' facts: the last contact of each name key in fetch order (the one the
    // rebuild knows a name by), made on the worker with the plan.
    QHash<QString, ContactRowFacts> known;
    std::optional<ContactsWatch> watch;
    for (int attempt = 0; attempt < 3 && !plan; ++attempt) {
        watch.emplace(*m_context);
        auto readingContacts = readContactRows(*m_context);
        std::optional<QList<ContactRowFacts>> contacts = co_await std::move(readingContacts);
        if (!self)
            co_return;
        if (!context || context != m_context) {
            setIsBootstrapping(false);
            co_return;
        }
        const bool fromFacts = contacts && watch->isUnchanged();
        std::optional<QHash<QString, QString>> addresses;
        if (!fromFacts)
            addresses = contactAddresses(fetchAll<Contact>(*m_context));
        auto rows = std::make_shared<QList<ContactRowFacts>>(contacts ? std::move(*contacts) : QList<ContactRowFacts>());
        contacts.reset();
        QFuture<std::pair<RebuildPlan, QHash<QString, ContactRowFacts>>> planning =
            QtConcurrent::run(WorkerPool::shared(), [facts, addresses, rows, fromFacts] {
                QHash<QString, ContactRowFacts> last;
                if (fromFacts) {
                    for (ContactRowFacts& row : *rows)
                        last.insert(row.key, std::move(row));
                    rows->clear();
                }
                QHash<QString, QString> existing;
                if (addresses) {
                    existing = *addresses;
                } else {
                    existing.reserve(last.size());
                    for (auto it = last.cbegin(); it != last.cend(); ++it)
                        existing.insert(it.key(), it->email);
                }
                return std::pair{planRebuild(*facts, existing), std::move(last)};
            });
        auto taking = BackgroundRead::takeWhenDone(std::move(planning));
        std::pair<RebuildPlan, QHash<QString, ContactRowFacts>> made = co_await std::move(taking);
        if (!self) {
            MemoryRelease::destroyOnWorker(std::move(made));
            co_return;
        }
        if (!context || context != m_context) {
            MemoryRelease::destroyOnWorker(std::move(made));
            setIsBootstrapping(false);
            co_return;
        }
        // Planned from the facts, the plan holds while no contact changed since they were read;
        // planned from the records, while their addresses are the same.
        const bool isCurrent = fromFacts ? watch->isUnchanged() : contactAddresses(fetchAll<Contact>(*m_context)) == *addresses;
        if (attempt == 2 || isCurrent) {
            plan = std::move(made.first);
            known = std::move(made.second);
        } else {
            MemoryRelease::destroyOnWorker(std::move(made));
        }
    }
    // The facts (thousands of meetings' lists of names) are freed on a worker; the recount
    // that follows the fills is made there too.
    QFuture<ContactStats> counting = QtConcurrent::run(WorkerPool::shared(), [facts = std::move(facts), now = Dates::now()]() mutable {
        QList<MeetingPeopleFacts> people;
        people.reserve(facts->size());
        for (const MeetingContactFacts& meeting : *facts)
            people.append(meeting.people);
        ContactStats stats = contactStatsOf(people, now);
        people = {};
        facts.reset();
        // Once, after the largest release: a trim holds the heaps it walks, and the window's
        // thread waits for them meanwhile.
        MemoryRelease::returnFreedMemory();
        return stats;
    });

    // Whether the context holds only what the rebuild itself changes: then its saves may leave
    // the disk's wait to a later commit (see below).
    bool holdsOnlyRebuilt = !m_context->hasChanges();

    // Every person named becomes a contact, in the meetings' order: a new contact takes the
    // address of the meeting that names it first, a contact without one the first address a
    // meeting gives it (the last contact of a name in fetch order is the one it is known by).
    // From the contacts' facts, only the contacts that take an address are read.
    if (!known.isEmpty() && watch->isUnchanged()) {
        QVariantList taking;
        QHash<QUuid, QString> addressOf;
        for (const PlannedContact& person : std::as_const(plan->people)) {
            const auto found = known.constFind(person.key);
            if (found == known.cend()) {
                m_context->insert(Contact::create(person.name, person.email, QString(), QString(), sourceFor(person.isCalendarImport)));
            } else if (found->email.isEmpty() && !person.email.isEmpty()) {
                taking.append(found->id);
                addressOf.insert(found->id.toUuid(), person.email);
            }
        }
        for (const auto& contact : fetchContactsWithIds(*m_context, taking)) {
            if (contact->email().isEmpty()) {
                contact->setEmail(addressOf.value(contact->id()));
                contact->setUpdatedAt(Dates::now());
            }
        }
    } else {
        QHash<QString, std::shared_ptr<Contact>> index;
        for (const auto& contact : fetchAll<Contact>(*m_context))
            index.insert(nameKey(contact->name()), contact);
        for (const PlannedContact& person : std::as_const(plan->people)) {
            std::shared_ptr<Contact> contact = index.value(person.key);
            if (!contact) {
                contact = Contact::create(person.name, person.email, QString(), QString(), sourceFor(person.isCalendarImport));
                m_context->insert(contact);
                index.insert(person.key, contact);
            } else if (contact->email().isEmpty() && !person.email.isEmpty()) {
                contact->setEmail(person.email);
                contact->setUpdatedAt(Dates::now());
            }
        }
    }
    watch.reset();
    MemoryRelease::destroyOnWorker(std::move(known));
    const QList<Fill> fills = std::move(plan->fills);
    MemoryRelease::destroyOnWorker(std::move(*plan));

    // Only the meetings that take an address are read and changed, a batch at a time, and saved
    // quietly as before once per slice of the main thread's time: the lists of meetings follow
    // each save, and the addresses change nothing the views that re-read on an announcement
    // show, which a re-read of thousands of meetings would only hold the window for. A save per
    // batch of ten was thousands of saves over a large store, each one handed to every view.
    TimeSlice slice(m_rebuildSlice);
    for (qsizetype start = 0; start < fills.size(); start += rebuildBatchSize) {
        const QList<Fill> batch = fills.mid(start, rebuildBatchSize);
        QHash<QUuid, const Fill*> byId;
        QVariantList ids;
        for (const Fill& fill : batch) {
            byId.insert(fill.id.toUuid(), &fill);
            ids.append(fill.id);
        }
        FetchDescriptor descriptor;
        descriptor.where.append({QStringLiteral("id"), FieldCondition::Op::In, ids});
        QList<std::shared_ptr<Meeting>> records;
        try {
            records = m_context->fetch<Meeting>(descriptor);
        } catch (const StoreError&) {
        }
        for (const auto& meeting : records) {
            if (const Fill* fill = byId.value(meeting->id()))
                fillAddresses(*meeting, fill->addresses);
        }
        const bool last = start + rebuildBatchSize >= fills.size();
        if (!last && !slice.isDue())
            continue;
        {
            // The contacts and addresses a rebuild saves are made again from the meetings at the
            // next start, so its commits do not wait for the disk: a rebuild over thousands of
            // meetings commits hundreds of times, each wait up to a tenth of a second on a busy
            // disk, on the main thread. They reach the disk with the next full commit or
            // checkpoint. A slice that carries any other pending change keeps the full sync.
            const ModelContainer::DeferredCommits commits(m_context->container(), holdsOnlyRebuilt);
            save(DataContext::Announcement::later);
        }
        if (last)
            break;
        // Let other waiting work on the main thread run between slices.
        auto next = slice.next();
        co_await std::move(next);
        if (!self) {
            if (context)
                context->announceSavedChanges();
            co_return;
        }
        if (!context || context != m_context) {
            setIsBootstrapping(false);
            co_return;
        }
        holdsOnlyRebuilt = !m_context->hasChanges();
    }
    auto counted = BackgroundRead::takeWhenDone(std::move(counting));
    ContactStats stats = co_await std::move(counted);
    if (!self) {
        if (context)
            context->announceSavedChanges();
        co_return;
    }
    if (context && context == m_context) {
        auto applying = applyChangedContactStats(std::make_shared<const ContactStats>(std::move(stats)));
        co_await std::move(applying);
        if (!self)
            co_return;
    }
    setIsBootstrapping(false);
}

void ContactService::refreshContactStats()
{
    if (!m_context)
        return;
    // Unreadable meetings would zero every contact's figures: the stored ones stay.
    if (const auto facts = fetchMeetingPeopleFacts(*m_context))
        applyContactStats(*facts);
}

QCoro::Task<void> ContactService::refreshContactStatsInBackground()
{
    if (!m_context)
        co_return;
    QPointer<ContactService> self(this);
    QPointer<DataContext> context(m_context);
    auto reading = readMeetingPeopleFacts(*m_context);
    std::optional<QList<MeetingPeopleFacts>> facts = co_await std::move(reading);
    if (!self || !context || context != m_context || !facts)
        co_return;
    // The count over every meeting is made on a worker, which frees the facts too.
    QFuture<ContactStats> counting =
        QtConcurrent::run(WorkerPool::shared(), [meetings = std::move(*facts), now = Dates::now()] { return contactStatsOf(meetings, now); });
    facts.reset();
    auto counted = BackgroundRead::takeWhenDone(std::move(counting));
    ContactStats stats = co_await std::move(counted);
    if (self && context && context == m_context) {
        auto applying = applyChangedContactStats(std::make_shared<const ContactStats>(std::move(stats)));
        co_await std::move(applying);
    } else {
        MemoryRelease::destroyOnWorker(std::move(stats));
    }
}

void ContactService::applyContactStats(const QList<MeetingPeopleFacts>& meetings)
{
    applyContactStats(contactStatsOf(meetings, Dates::now()));
}

namespace {

// Figures that stay the same are not set again: a recount that changes nothing saves and
// announces nothing.
void setFigures(Contact& contact, const ContactStats& stats)
{
    const ContactStats::Figures figures = stats.byKey.value(nameKey(contact.name()));
    if (contact.meetingCount() != figures.count)
        contact.setMeetingCount(figures.count);
    if (contact.lastMeetingAt() != figures.latest)
        contact.setLastMeetingAt(figures.latest);
}

}  // namespace

void ContactService::applyContactStats(const ContactStats& stats)
{
    QList<std::shared_ptr<Contact>> contacts;
    try {
        contacts = m_context->fetch<Contact>();
    } catch (const StoreError&) {
        return;
    }
    for (const auto& contact : contacts)
        setFigures(*contact, stats);
    save();
}

QCoro::Task<void> ContactService::applyChangedContactStats(std::shared_ptr<const ContactStats> stats)
{
    if (!m_context)
        co_return;
    QPointer<ContactService> self(this);
    QPointer<DataContext> context(m_context);
    ContactsWatch watch(*m_context);
    auto reading = readContactRows(*m_context);
    std::optional<QList<ContactRowFacts>> contacts = co_await std::move(reading);
    if (!self || !context || context != m_context) {
        MemoryRelease::destroyOnWorker(std::move(stats));
        co_return;
    }
    if (!contacts || !watch.isUnchanged()) {
        applyContactStats(*stats);
        if (contacts)
            MemoryRelease::destroyOnWorker(std::move(*contacts));
        MemoryRelease::destroyOnWorker(std::move(stats));
        co_return;
    }
    // The contacts whose stored figures differ, found on a worker.
    auto rows = std::make_shared<const QList<ContactRowFacts>>(std::move(*contacts));
    contacts.reset();
    QFuture<QVariantList> finding = QtConcurrent::run(WorkerPool::shared(), [rows, stats]() mutable {
        QVariantList changing;
        for (const ContactRowFacts& contact : *rows) {
            const ContactStats::Figures figures = stats->byKey.value(contact.key);
            if (contact.meetingCount != figures.count || contact.lastMeetingAt != figures.latest)
                changing.append(contact.id);
        }
        rows.reset();
        return changing;
    });
    auto found = BackgroundRead::takeWhenDone(std::move(finding));
    const QVariantList changing = co_await std::move(found);
    if (!self || !context || context != m_context) {
        MemoryRelease::destroyOnWorker(std::move(stats));
        co_return;
    }
    // A few hundred per turn of the event loop, the parts before the last saved quietly: a first
    // count over thousands of contacts set them all at once. The last part's save tells the
    // views. Should a contact change between parts (the saves here aside), the rest is set from
    // every contact.
    constexpr qsizetype part = 300;
    for (qsizetype start = 0; start < changing.size(); start += part) {
        if (!watch.isUnchanged()) {
            applyContactStats(*stats);
            break;
        }
        // The figures are counted again at every start, so, as the rebuild's, the commits of the
        // parts before the last do not wait for the disk when the context holds nothing else to
        // save; the last one's full commit takes them there.
        const bool holdsOnlyFigures = !m_context->hasChanges();
        for (const auto& contact : fetchContactsWithIds(*m_context, changing.mid(start, part)))
            setFigures(*contact, *stats);
        const bool last = start + part >= changing.size();
        const ModelContainer::DeferredCommits commits(m_context->container(), holdsOnlyFigures && !last);
        save(last ? DataContext::Announcement::now : DataContext::Announcement::later);
        watch.forgetSaves();
        if (last)
            break;
        NextTurn next;
        co_await next;
        if (!self || !context || context != m_context) {
            if (context)
                context->announceSavedChanges();
            break;
        }
    }
    MemoryRelease::destroyOnWorker(std::move(stats));
}

QList<std::shared_ptr<Meeting>> ContactService::meetingsForContact(const Contact& contact)
{
    return fetchMeetingsForContact(contact).value_or(QList<std::shared_ptr<Meeting>>());
}

std::optional<QList<std::shared_ptr<Meeting>>> ContactService::fetchMeetingsForContact(const Contact& contact)
{
    if (!m_context)
        return std::nullopt;
    QList<std::shared_ptr<Meeting>> all;
    try {
        all = m_context->fetch<Meeting>();
    } catch (const StoreError&) {
        return std::nullopt;
    }
    const QString key = nameKey(contact.name());
    QList<std::shared_ptr<Meeting>> meetings;
    for (const auto& meeting : all) {
        if (includes(*meeting, key))
            meetings.append(meeting);
    }
    std::stable_sort(meetings.begin(), meetings.end(),
                     [](const auto& a, const auto& b) { return a->date() > b->date(); });
    return meetings;
}

QCoro::Task<std::optional<QList<ContactMeeting>>> ContactService::readMeetingsForContact(std::shared_ptr<const Contact> contact)
{
    if (!m_context || !contact)
        co_return std::nullopt;
    const auto fetchNow = [this, contact]() -> std::optional<QList<ContactMeeting>> {
        const auto meetings = fetchMeetingsForContact(*contact);
        if (!meetings)
            return std::nullopt;
        QList<ContactMeeting> rows;
        rows.reserve(meetings->size());
        for (const auto& meeting : *meetings)
            rows.append({meeting->id(), meeting->title(), meeting->date(), DateFormat::abbreviatedDateShortTime(meeting->date()),
                         !meeting->transcript().isEmpty()});
        return rows;
    };
    if (!BackgroundRead::isWorthwhileForLongFields(*m_context, Meeting::schema()))
        co_return fetchNow();
    QPointer<ContactService> self(this);
    QPointer<DataContext> context(m_context);
    static const QStringList fields{QStringLiteral("id"), QStringLiteral("title"), QStringLiteral("startTime"),
                                    QStringLiteral("createdAt"), QStringLiteral("participantsString")};
    static const QStringList filled{QStringLiteral("transcript")};
    const QList<SortKey> unsorted;
    // Every meeting gives an item, none for those the contact is not in.
    const auto decode = [key = nameKey(contact->name())](const QVariantList& values) -> std::optional<ContactMeeting> {
        const QStringList participants = Meeting::splitCommaList(values.value(4).toString());
        if (std::none_of(participants.begin(), participants.end(), [&](const QString& name) { return nameKey(name) == key; }))
            return std::nullopt;
        const QDateTime date = optionalDateValue(values.value(2)).value_or(values.value(3).toDateTime());
        return ContactMeeting{values.value(0).toUuid(), values.value(1).toString(), date, DateFormat::abbreviatedDateShortTime(date),
                              values.value(5).toBool()};
    };
    QFuture<QList<std::optional<ContactMeeting>>> reading =
        BackgroundRead::items<std::optional<ContactMeeting>>(*m_context, Meeting::schema(), fields, unsorted, decode, filled);
    auto taking = BackgroundRead::takeWhenDone(std::move(reading));
    const QList<std::optional<ContactMeeting>> read = co_await std::move(taking);
    if (!self || !context || context != m_context)
        co_return std::nullopt;
    // A store of that size gave nothing on the worker: the context's own read tells why.
    if (read.isEmpty())
        co_return fetchNow();
    QList<ContactMeeting> rows;
    for (const std::optional<ContactMeeting>& row : read) {
        if (row)
            rows.append(*row);
    }
    std::stable_sort(rows.begin(), rows.end(), [](const ContactMeeting& a, const ContactMeeting& b) { return a.date > b.date; });
    co_return rows;
}

void ContactService::deleteContact(const std::shared_ptr<Contact>& contact)
{
    if (!m_context)
        return;
    m_context->remove(contact);
    save();
}

void ContactService::refreshContactsAccess()
{
    setHasContactsAccess(m_addressBook.authorizationStatus() == AddressBook::Authorization::authorized);
}

QCoro::Task<bool> ContactService::requestContactsAccess()
{
    switch (m_addressBook.authorizationStatus()) {
    case AddressBook::Authorization::authorized:
        setHasContactsAccess(true);
        co_return true;
    case AddressBook::Authorization::restricted:
    case AddressBook::Authorization::denied:
        setHasContactsAccess(false);
        co_return false;
    case AddressBook::Authorization::notDetermined:
    case AddressBook::Authorization::limited: {
        const bool granted = m_addressBook.requestAccess();
        setHasContactsAccess(granted);
        co_return granted;
    }
    }
    co_return false;
}

std::optional<AddressBook::Person> ContactService::bestContactMatch(const QList<AddressBook::Person>& people,
                                                                    const QString& query)
{
    if (people.isEmpty())
        return std::nullopt;
    const QString key = nameKey(query);
    QList<AddressBook::Person> candidates;
    for (const auto& person : people) {
        if (!person.emailAddresses.isEmpty())
            candidates.append(person);
    }
    if (candidates.isEmpty())
        candidates = people;
    for (const auto& person : candidates) {
        QString joined = person.givenName + u' ' + person.familyName;
        qsizetype start = 0, end = joined.size();
        while (start < end && (joined[start] == u' ' || joined[start] == u'\t'))
            ++start;
        while (end > start && (joined[end - 1] == u' ' || joined[end - 1] == u'\t'))
            --end;
        if (nameKey(joined.mid(start, end - start)) == key)
            return person;
    }
    return candidates.front();
}

QCoro::Task<std::optional<ContactSuggestion>> ContactService::lookupContactSuggestion(const QString& name)
{
    const QString trimmed = Text::trimmed(name);
    if (trimmed.isEmpty())
        co_return std::nullopt;
    const QString key = nameKey(trimmed);
    const auto answer = [](const ContactSuggestion& suggestion) -> std::optional<ContactSuggestion> {
        if (!suggestion.email.isEmpty() || !suggestion.phone.isEmpty())
            return suggestion;
        return std::nullopt;
    };
    if (m_contactsKitCache.contains(key))
        co_return answer(m_contactsKitCache.value(key));
    if (!m_hasContactsAccess)
        co_return std::nullopt;

    struct Result {
        QList<AddressBook::Person> people;
        QString error;
    };
    const AddressBook book = m_addressBook;
    QPointer<ContactService> self(this);
    // The future is a named local: g++ 12 mishandles temporaries awaited in place.
    QFuture<Result> query = QtConcurrent::run(WorkerPool::shared(), [book, trimmed] {
        Result found;
        try {
            found.people = book.peopleMatchingName(trimmed);
        } catch (const std::exception& error) {
            found.error = QString::fromUtf8(error.what());
        }
        return found;
    });
    const Result result = co_await query;
    if (!self)
        co_return std::nullopt;
    if (!result.error.isEmpty()) {
        Log::write(u"⚠️", u"ContactService", QStringLiteral("Address book lookup failed: ") + result.error);
        co_return std::nullopt;
    }
    const auto person = bestContactMatch(result.people, trimmed);
    if (!person) {
        m_contactsKitCache.insert(key, ContactSuggestion{});
        co_return std::nullopt;
    }
    const ContactSuggestion suggestion{person->identifier, person->emailAddresses.value(0),
                                       person->phoneNumbers.value(0), person->organizationName};
    m_contactsKitCache.insert(key, suggestion);
    co_return answer(suggestion);
}

void ContactService::applyContactSuggestion(const std::shared_ptr<Contact>& contact, const ContactSuggestion& suggestion)
{
    if (!suggestion.email.isEmpty())
        contact->setEmail(suggestion.email);
    if (!suggestion.phone.isEmpty())
        contact->setPhone(suggestion.phone);
    if (!suggestion.organization.isEmpty())
        contact->setCompany(suggestion.organization);
    contact->setContactStoreIdentifier(suggestion.identifier);
    contact->setSource(QStringLiteral("contacts"));
    contact->setUpdatedAt(Dates::now());
    save();
    if (!suggestion.email.isEmpty())
        assignEmailToContact(contact, suggestion.email);
}

}  // namespace tanvo
