#include "views/people/MacContactListViewModel.h"

#include "models/Contact.h"
#include "platform/Ids.h"
#include "platform/Text.h"
#include "store/ContactService.h"
#include "store/DataContext.h"
#include "store/DataController.h"
#include "store/StoreError.h"
#include "views/people/PeopleFormatting.h"

#include <QClipboard>
#include <QGuiApplication>

#include <algorithm>
#include <limits>

namespace tanvo {

MacContactListViewModel::MacContactListViewModel(QObject* parent)
    : MacContactListViewModel(DataController::shared().mainContext(), ContactService::shared(), parent)
{
}

MacContactListViewModel::MacContactListViewModel(DataContext& context, ContactService& service, QObject* parent)
    : PeopleListViewModel(parent), m_context(&context), m_service(service)
{
    connect(&context, &DataContext::recordsSaved, this, [this](const QString& typeName, const SavedRecords& records) {
        if (typeName == Contact::schema().name)
            applySaved(records);
    });
    connect(&context, &DataContext::recordsChanged, this, [this](const QString& typeName) {
        if (typeName == Contact::schema().name && std::exchange(m_areRowsStale, false))
            refreshRows(PeopleListRows::UpdateKind::sameQuery);
    });
    connect(&service, &ContactService::hasContactsAccessChanged, this, &MacContactListViewModel::hasContactsAccessChanged);
    connect(&service, &ContactService::isBootstrappingChanged, this, &MacContactListViewModel::isBootstrappingChanged);
    connect(&service, &ContactService::addressBookNoticesChanged, this, &MacContactListViewModel::addressBookNoticeChanged);
    reload();
    refreshRows(PeopleListRows::UpdateKind::newQuery);
}

MacContactListViewModel::~MacContactListViewModel() = default;

bool MacContactListViewModel::hasContactsAccess() const { return m_service.hasContactsAccess(); }
bool MacContactListViewModel::isBootstrapping() const { return m_service.isBootstrapping(); }
QString MacContactListViewModel::addressBookNotice() const { return m_service.addressBookNotices().join(u'\n'); }

namespace {

// The list's order: by name, the locale's standard order, then in fetch order (the store's
// rows by row, then the records not yet saved).
bool isListedBefore(const Contact& left, const Contact& right)
{
    if (const int order = Text::localizedStandardCompare(left.name(), right.name()); order != 0)
        return order < 0;
    const auto row = [](const Contact& contact) { return contact.rowId() != 0 ? contact.rowId() : std::numeric_limits<qint64>::max(); };
    return row(left) < row(right);
}

}  // namespace

void MacContactListViewModel::reload()
{
    if (!m_context)
        return;
    QList<std::shared_ptr<Contact>> contacts;
    try {
        contacts = m_context->fetch<Contact>();
    } catch (const StoreError&) {
        // The list keeps what it showed; the next save of contacts reads again.
        m_needsReload = true;
        return;
    }
    std::stable_sort(contacts.begin(), contacts.end(), [](const auto& a, const auto& b) {
        return Text::localizedStandardCompare(a->name(), b->name()) < 0;
    });
    m_contacts = std::move(contacts);
    m_needsReload = false;
    emit recordsChanged();
}

void MacContactListViewModel::applySaved(const SavedRecords& records)
{
    QSet<QString> deleted;
    for (const auto& record : records.deleted)
        deleted.insert(uuidText(static_cast<const Contact&>(*record).id()));
    dropSelectionIfDeleted(deleted);
    if (m_needsReload) {
        reload();
    } else {
        // Only the contacts the save wrote move: a save of a few contacts (a part of an import,
        // an address typed) re-read and re-sorted tens of thousands of them.
        QSet<const Record*> leaving;
        for (const auto* saved : {&records.deleted, &records.changed, &records.inserted}) {
            for (const auto& record : *saved)
                leaving.insert(record.get());
        }
        m_contacts.removeIf([&leaving](const std::shared_ptr<Contact>& contact) { return leaving.contains(contact.get()); });
        for (const auto* saved : {&records.changed, &records.inserted}) {
            for (const auto& record : *saved) {
                auto contact = std::static_pointer_cast<Contact>(record);
                if (contact->context() != m_context)
                    continue;
                const auto at = std::upper_bound(m_contacts.begin(), m_contacts.end(), contact,
                                                 [](const auto& a, const auto& b) { return isListedBefore(*a, *b); });
                m_contacts.insert(at, std::move(contact));
            }
        }
        emit recordsChanged();
    }
    // The rows follow when the save is announced: at once after a save of the user's, once at
    // the end of work that saves quietly part by part (an import of thousands of cards built
    // every row again after each of its hundreds of parts).
    m_areRowsStale = true;
}

int MacContactListViewModel::withEmailCount() const
{
    return int(std::count_if(m_contacts.begin(), m_contacts.end(), [](const auto& contact) { return !contact->email().isEmpty(); }));
}

void MacContactListViewModel::describeRecords(PeopleRowsInput& input) const
{
    for (const auto& contact : m_contacts) {
        input.fields.append({contact->name(), contact->email(), contact->company(), contact->meetingCount(), contact->lastMeetingAt()});
        PeopleListEntry row;
        row.id = uuidText(contact->id());
        row.displayName = contact->displayName();
        row.subtitle = !contact->email().isEmpty()   ? contact->email()
                     : !contact->company().isEmpty() ? contact->company()
                                                     : QStringLiteral("No email yet");
        // The company gets a line of its own only when the e-mail address took the second one.
        if (!contact->company().isEmpty() && !contact->email().isEmpty())
            row.thirdLine = contact->company();
        row.meetingCount = contact->meetingCount();
        row.isFavorite = contact->isFavorite();
        row.initials = contact->initials();
        row.avatarColor = PeopleFormatting::contactAvatarColor(int(contact->avatarColorIndex()));
        row.hasEmail = !contact->email().isEmpty();
        input.rows.append(row);
    }
}

void MacContactListViewModel::start()
{
    runStart();
}

QCoro::Task<void> MacContactListViewModel::runStart()
{
    if (!m_context)
        co_return;
    m_service.setModelContext(m_context);
    QPointer<MacContactListViewModel> self(this);
    if (!m_hasRequestedAccess) {
        m_hasRequestedAccess = true;
        co_await m_service.requestContactsAccess();
        if (!self)
            co_return;
    }
    // The address book's people are listed with the others.
    co_await m_service.importAddressBook();
    if (!self)
        co_return;
    co_await m_service.refreshContactStatsInBackground();
}

void MacContactListViewModel::connectAddressBook()
{
    // The service records the answer in `hasContactsAccess`, which the button shows; with
    // access the address book's people join the list.
    [](ContactService& service) -> QCoro::Task<void> {
        if (co_await service.requestContactsAccess())
            co_await service.importAddressBook();
    }(m_service);
}

void MacContactListViewModel::rescanMeetings()
{
    if (m_service.isBootstrapping())
        return;
    [](ContactService& service) -> QCoro::Task<void> { co_await service.rebuildFromMeetings(); }(m_service);
}

std::shared_ptr<Contact> MacContactListViewModel::contactWithID(const QString& contactID) const
{
    for (const auto& contact : m_contacts) {
        if (uuidText(contact->id()) == contactID)
            return contact;
    }
    return nullptr;
}

void MacContactListViewModel::copyEmail(const QString& contactID)
{
    const auto contact = contactWithID(contactID);
    if (!contact || contact->email().isEmpty())
        return;
    QGuiApplication::clipboard()->setText(contact->email());
}

void MacContactListViewModel::toggleFavorite(const QString& contactID)
{
    const auto contact = contactWithID(contactID);
    if (!contact || !m_context)
        return;
    contact->setIsFavorite(!contact->isFavorite());
    try {
        m_context->save();
    } catch (const StoreError&) {
        // The flag stays on the record for the next save.
        refreshRows(PeopleListRows::UpdateKind::sameQuery);
    }
}

void MacContactListViewModel::deleteContact(const QString& contactID)
{
    const auto contact = contactWithID(contactID);
    if (!contact)
        return;
    if (selectedID() == contactID)
        clearSelection();
    m_service.deleteContact(contact);
    refreshRows(PeopleListRows::UpdateKind::sameQuery);
}

}  // namespace tanvo
