/*
 * Supplies the client menu of one meeting: the favourites, the other clients and a label with the
 * current choice. reload() is the centre: it fetches the clients and rebuilds everything derived
 * from them, and the constructor, a change of meeting, reported saves and the tagging commands all
 * run it. Tags are written only through the service's assignMeeting(), where a null client removes
 * the tag.
 */
#include "views/people/MacClientPickerViewModel.h"

#include "models/Client.h"
#include "models/Meeting.h"
#include "platform/Ids.h"
#include "platform/Text.h"
#include "store/ClientService.h"
#include "store/DataContext.h"
#include "store/DataController.h"
#include "store/StoreError.h"

#include <QVariantMap>

#include <algorithm>

namespace tanvo {

MacClientPickerViewModel::MacClientPickerViewModel(QObject* parent)
    : MacClientPickerViewModel(DataController::shared().mainContext(), ClientService::shared(), parent)
{
}

MacClientPickerViewModel::MacClientPickerViewModel(DataContext& context, ClientService& service, QObject* parent)
    : QObject(parent), m_context(&context), m_service(service)
{
    connect(&context, &DataContext::recordsSaved, this, [this](const QString& typeName, const SavedRecords&) {
        // Meetings matter as well as clients, because the check mark depends on the meeting's
        // client identifier.
        if (typeName == Client::schema().name || typeName == Meeting::schema().name)
            reload();
    });
    reload();
}

MacClientPickerViewModel::~MacClientPickerViewModel() = default;

QString MacClientPickerViewModel::meetingID() const
{
    return m_meeting ? uuidText(m_meeting->id()) : QString();
}

void MacClientPickerViewModel::setMeetingID(const QString& meetingID)
{
    if (meetingID == this->meetingID())
        return;
    m_meeting.reset();
    const auto id = uuidFromText(meetingID);
    if (id && m_context) {
        try {
            // value(0) gives a null pointer for an empty result, so an unknown identifier leaves
            // no meeting and needs no separate test.
            m_meeting = m_context->fetch<Meeting>(FetchDescriptor().whereEqual(QStringLiteral("id"), *id).limitTo(1)).value(0);
        } catch (const StoreError&) {
        }
    }
    emit meetingChanged();
    reload();
}

void MacClientPickerViewModel::reload()
{
    if (!m_context)
        return;
    try {
        // A failed fetch throws before the assignment, so m_clients and the lists built from it
        // stay as they were and no signal is sent.
        m_clients = m_context->fetch<Client>();
    } catch (const StoreError&) {
        return;
    }
    // The menu's order is the plain one of the names' code points (upper-case before lower-case),
    // stable for equal names.
    std::stable_sort(m_clients.begin(), m_clients.end(), [](const auto& a, const auto& b) {
        // Composing first makes an accented letter compare equal whether stored as one code point
        // or as letter plus mark. Comparing UCS-4 values gives true code point order, which UTF-16
        // units do not for characters beyond U+FFFF. "Zed" comes before "adam", since Z is 90 and
        // a is 97.
        return a->name().normalized(QString::NormalizationForm_C).toUcs4() < b->name().normalized(QString::NormalizationForm_C).toUcs4();
    });
    const auto currentID = m_meeting ? m_meeting->clientId() : std::nullopt;
    // Reset before the loop, so a tag whose client is no longer among those fetched leaves
    // m_current null and the label reads "No client".
    m_current.reset();
    m_favorites.clear();
    m_others.clear();
    for (const auto& client : m_clients) {
        const bool isChecked = currentID && client->id() == *currentID;
        if (isChecked && !m_current)
            m_current = client;
        // Each client lands in exactly one of the two lists, and both keep the sorted order.
        const QVariantMap choice{{QStringLiteral("id"), uuidText(client->id())},
                                 {QStringLiteral("name"), client->name()},
                                 {QStringLiteral("isChecked"), isChecked}};
        (client->isFavorite() ? m_favorites : m_others).append(choice);
    }
    emit choicesChanged();
}

QString MacClientPickerViewModel::label() const
{
    return m_current ? m_current->name() : QStringLiteral("No client");
}

QString MacClientPickerViewModel::otherClientsTitle() const
{
    // "All Clients" is used only when there are favourites to set this group apart from.
    return m_favorites.isEmpty() ? QStringLiteral("Clients") : QStringLiteral("All Clients");
}

void MacClientPickerViewModel::start()
{
    if (m_context)
        m_service.setModelContext(m_context);
}

std::shared_ptr<Client> MacClientPickerViewModel::clientWithID(const QString& clientID) const
{
    for (const auto& client : m_clients) {
        if (uuidText(client->id()) == clientID)
            return client;
    }
    return nullptr;
}

// Works as a toggle: picking the client the meeting already has removes the tag, and picking
// another one replaces it. Nothing happens without a meeting or for an unknown identifier.
void MacClientPickerViewModel::selectClient(const QString& clientID)
{
    const auto client = clientWithID(clientID);
    if (!m_meeting || !client)
        return;
    // An untagged meeting holds an empty optional, which never equals an identifier, so the first
    // pick always assigns.
    const bool isTagged = m_meeting->clientId() == client->id();
    m_service.assignMeeting(isTagged ? nullptr : client, m_meeting);
    // Rebuilds the check marks at once, without waiting for a reported save.
    reload();
}

void MacClientPickerViewModel::removeFromClient()
{
    if (!m_meeting)
        return;
    m_service.assignMeeting(nullptr, m_meeting);
    reload();
}

void MacClientPickerViewModel::assignCreatedClient(const QString& clientID)
{
    // Fetches first, so that clientWithID() can find a client created since the last reload.
    reload();
    const auto client = clientWithID(clientID);
    if (!m_meeting || !client)
        return;
    // Assigns without the toggle test of selectClient(), so a meeting already tagged with this
    // client keeps its tag.
    m_service.assignMeeting(client, m_meeting);
    reload();
}

}  // namespace tanvo
