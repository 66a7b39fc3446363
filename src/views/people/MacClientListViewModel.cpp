/*
 * Keeps the clients sorted by name in m_clients and describes them to the base list model as
 * search fields and display rows. reload() replaces that list but leaves the rows alone, so a
 * change of records needs refreshRows() after it. The row commands look their client up in the
 * same list by its text identifier. A save of clients comes back through recordsSaved, which drops
 * a deleted selection, reloads and refreshes.
 */
#include "views/people/MacClientListViewModel.h"

#include "models/Client.h"
#include "platform/Dates.h"
#include "platform/Ids.h"
#include "platform/Text.h"
#include "store/ClientService.h"
#include "store/DataContext.h"
#include "store/DataController.h"
#include "store/StoreError.h"
#include "views/people/PeopleFormatting.h"

#include <QClipboard>
#include <QGuiApplication>

#include <algorithm>

namespace tanvo {

MacClientListViewModel::MacClientListViewModel(QObject* parent)
    : MacClientListViewModel(DataController::shared().mainContext(), ClientService::shared(), parent)
{
}

MacClientListViewModel::MacClientListViewModel(DataContext& context, ClientService& service, QObject* parent)
    : PeopleListViewModel(parent), m_context(&context), m_service(service)
{
    connect(&context, &DataContext::recordsSaved, this, [this](const QString& typeName, const SavedRecords& records) {
        if (typeName == Client::schema().name)
            applySaved(records);
    });
    reload();
    // The first fill counts as a new query; the refreshes after saves and commands use sameQuery.
    refreshRows(PeopleListRows::UpdateKind::newQuery);
}

MacClientListViewModel::~MacClientListViewModel() = default;

void MacClientListViewModel::reload()
{
    if (!m_context)
        return;
    QList<std::shared_ptr<Client>> clients;
    try {
        clients = m_context->fetch<Client>();
    } catch (const StoreError&) {
        // The list keeps what it showed; the next save of clients reads again.
        return;
    }
    // The sort is stable, so clients whose names compare equal keep the order of the fetch.
    std::stable_sort(clients.begin(), clients.end(), [](const auto& a, const auto& b) {
        return Text::localizedStandardCompare(a->name(), b->name()) < 0;
    });
    m_clients = std::move(clients);
    emit recordsChanged();
}

void MacClientListViewModel::applySaved(const SavedRecords& records)
{
    QSet<QString> deleted;
    // The cast holds because the recordsSaved handler passes on only saves of the Client type. The
    // identifiers become text, the form in which the selection is kept.
    for (const auto& record : records.deleted)
        deleted.insert(uuidText(static_cast<const Client&>(*record).id()));
    dropSelectionIfDeleted(deleted);
    reload();
    refreshRows(PeopleListRows::UpdateKind::sameQuery);
}

int MacClientListViewModel::activeClientCount() const
{
    return int(std::count_if(m_clients.begin(), m_clients.end(), [](const auto& client) { return client->meetingCount() > 0; }));
}

// Appends one set of fields and one row per client in the same step, so entry i of both lists
// describes the same client, in the order of m_clients.
void MacClientListViewModel::describeRecords(PeopleRowsInput& input) const
{
    // Read once for the whole pass, so the relative times of all rows are measured from the same
    // moment.
    const QDateTime now = Dates::now();
    for (const auto& client : m_clients) {
        input.fields.append({client->name(), client->email(), client->company(), client->meetingCount(), client->lastMeetingAt()});
        PeopleListEntry row;
        row.id = uuidText(client->id());
        row.displayName = client->displayName();
        // The company comes first, then the e-mail address; the fixed text appears only when both
        // are empty.
        row.subtitle = !client->company().isEmpty() ? client->company()
                     : !client->email().isEmpty()   ? client->email()
                                                    : QStringLiteral("No details yet");
        // Without a last meeting the third line keeps its default.
        if (const auto last = client->lastMeetingAt())
            row.thirdLine = QStringLiteral("Last ") + PeopleFormatting::lastMeetingRelativeText(*last, now);
        row.meetingCount = client->meetingCount();
        row.isFavorite = client->isFavorite();
        row.initials = client->initials();
        row.avatarColor = PeopleFormatting::clientAvatarColor(client->color(), int(client->avatarColorIndex()));
        row.hasEmail = !client->email().isEmpty();
        input.rows.append(row);
    }
}

void MacClientListViewModel::start()
{
    if (!m_context)
        return;
    // The service gets the context before the recount that is started next.
    m_service.setModelContext(m_context);
    m_service.refreshAllClientStatsInBackground();
}

// Compares with the exact text uuidText() produces, so the argument should be an identifier taken
// from a row. Returns null when no client in the current list matches.
std::shared_ptr<Client> MacClientListViewModel::clientWithID(const QString& clientID) const
{
    for (const auto& client : m_clients) {
        if (uuidText(client->id()) == clientID)
            return client;
    }
    return nullptr;
}

void MacClientListViewModel::copyEmail(const QString& clientID)
{
    const auto client = clientWithID(clientID);
    if (!client || client->email().isEmpty())
        return;
    QGuiApplication::clipboard()->setText(client->email());
}

void MacClientListViewModel::toggleFavorite(const QString& clientID)
{
    const auto client = clientWithID(clientID);
    if (!client || !m_context)
        return;
    client->setIsFavorite(!client->isFavorite());
    try {
        m_context->save();
    } catch (const StoreError&) {
        // The flag stays on the record for the next save.
        refreshRows(PeopleListRows::UpdateKind::sameQuery);
    }
}

void MacClientListViewModel::deleteClient(const QString& clientID)
{
    // This shared pointer keeps the record alive during the deletion, even if a reload replaces
    // m_clients meanwhile.
    const auto client = clientWithID(clientID);
    if (!client)
        return;
    // Cleared before the deletion, so the selection no longer names the client while the service
    // removes it.
    if (selectedID() == clientID)
        clearSelection();
    m_service.deleteClient(client);
    refreshRows(PeopleListRows::UpdateKind::sameQuery);
}

void MacClientListViewModel::recomputeMeetingCounts()
{
    // Unlike start(), this does not hand the context to the service first.
    m_service.refreshAllClientStatsInBackground();
}

}  // namespace tanvo
