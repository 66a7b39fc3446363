/*
 * Presents one client record and its meetings, and writes edits back to it. Most getters read
 * m_client at the moment of the call, so a change only needs the matching signal; the meeting rows
 * and the action item total are copies that refreshMeetings() rebuilds. The client must be set
 * before start(), which recounts it and fills the name field. Renaming and deletion go through the
 * client service, while the other edits change the record directly. Saves reported by the context
 * bring the page up to date again.
 */
#include "views/people/MacClientDetailViewModel.h"

#include "models/Client.h"
#include "models/Meeting.h"
#include "platform/DateFormat.h"
#include "platform/Dates.h"
#include "platform/Ids.h"
#include "platform/Text.h"
#include "store/ClientService.h"
#include "store/DataContext.h"
#include "store/DataController.h"
#include "store/StoreError.h"
#include "views/people/PeopleFormatting.h"

namespace tanvo {

MacClientDetailViewModel::MacClientDetailViewModel(QObject* parent)
    : MacClientDetailViewModel(DataController::shared().mainContext(), ClientService::shared(), parent)
{
}

MacClientDetailViewModel::MacClientDetailViewModel(DataContext& context, ClientService& service, QObject* parent)
    : QObject(parent), m_context(&context), m_service(service)
{
    connect(&context, &DataContext::recordsSaved, this, [this](const QString& typeName, const SavedRecords& records) {
        if (!m_client)
            return;
        // The type name is what makes the cast to Client below valid, so it has to be tested
        // first.
        if (typeName == Client::schema().name) {
            for (const auto& record : records.deleted) {
                if (static_cast<const Client&>(*record).id() == m_client->id()) {
                    m_client.reset();
                    m_meetingRows.setEntries({}, PeopleMeetingRows::UpdateKind::newQuery);
                    emit clientChanged();
                    emit meetingsChanged();
                    // Leaves at once: m_client is null from here on and both signals are already
                    // out.
                    return;
                }
            }
            // Sent for a save of any client, not only this one; the getters simply read the record
            // again.
            emit clientChanged();
        } else if (typeName == Meeting::schema().name) {
            refreshMeetings();
        }
    });
}

MacClientDetailViewModel::~MacClientDetailViewModel() = default;

QString MacClientDetailViewModel::clientID() const
{
    return m_client ? uuidText(m_client->id()) : QString();
}

void MacClientDetailViewModel::setClientID(const QString& clientID)
{
    // An unknown or malformed identifier leaves no client, and clientID() then reads back empty.
    // Setting the same identifier again therefore passes this test and looks it up once more.
    if (clientID == this->clientID())
        return;
    const auto id = uuidFromText(clientID);
    m_client.reset();
    if (id)
        load(*id);
    // Cleared and not filled here: start() puts the stored name into the field.
    m_pendingNameEdit.clear();
    emit pendingNameEditChanged();
    emit clientChanged();
    refreshMeetings();
}

// Leaves m_client as it was when nothing matches or the fetch fails, which is why setClientID()
// resets it before the call.
void MacClientDetailViewModel::load(const QUuid& id)
{
    if (!m_context)
        return;
    try {
        for (const auto& client : m_context->fetch<Client>()) {
            if (client->id() == id) {
                m_client = client;
                return;
            }
        }
    } catch (const StoreError&) {
    }
}

QString MacClientDetailViewModel::displayName() const { return m_client ? m_client->displayName() : QString(); }
QString MacClientDetailViewModel::initials() const { return m_client ? m_client->initials() : QString(); }

QColor MacClientDetailViewModel::avatarColor() const
{
    return m_client ? PeopleFormatting::clientAvatarColor(m_client->color(), int(m_client->avatarColorIndex())) : QColor();
}

QString MacClientDetailViewModel::subtitle() const
{
    if (!m_client)
        return {};
    QStringList parts;
    // Empty parts are left out before joining, so a client with the company "Acme" and no e-mail
    // address reads "Acme" with no stray separator.
    for (const QString& part : {m_client->company(), m_client->email()}) {
        if (!part.isEmpty())
            parts.append(part);
    }
    return parts.join(QStringLiteral(" · "));
}

void MacClientDetailViewModel::setPendingNameEdit(const QString& text)
{
    if (text == m_pendingNameEdit)
        return;
    m_pendingNameEdit = text;
    emit pendingNameEditChanged();
}

bool MacClientDetailViewModel::isFavorite() const { return m_client && m_client->isFavorite(); }
QString MacClientDetailViewModel::company() const { return m_client ? m_client->company() : QString(); }
QString MacClientDetailViewModel::email() const { return m_client ? m_client->email() : QString(); }
QString MacClientDetailViewModel::notes() const { return m_client ? m_client->notes() : QString(); }

void MacClientDetailViewModel::setCompany(const QString& text)
{
    if (!m_client || text == m_client->company())
        return;
    m_client->setCompany(text);
    // Also refreshes the subtitle, which is built from the company and the e-mail address.
    emit clientChanged();
}

void MacClientDetailViewModel::setEmail(const QString& text)
{
    if (!m_client || text == m_client->email())
        return;
    m_client->setEmail(text);
    emit clientChanged();
}

void MacClientDetailViewModel::setNotes(const QString& text)
{
    if (!m_client || text == m_client->notes())
        return;
    m_client->setNotes(text);
    touchAndSave();
    // Sent here as well as after a reported save, so the views follow the record even when the
    // save fails.
    emit clientChanged();
}

QString MacClientDetailViewModel::meetingCountText() const
{
    return m_client ? QString::number(m_client->meetingCount()) : QString();
}

QString MacClientDetailViewModel::lastMeetingText() const
{
    if (!m_client)
        return {};
    const auto last = m_client->lastMeetingAt();
    return last ? DateFormat::abbreviatedDate(*last) : QStringLiteral("—");
}

// Builds the rows and the action item total in one pass, so both describe the same set of
// meetings. Three meetings with 2, 0 and 3 action items give a total of 5; without a client the
// rows are empty and the total is 0.
void MacClientDetailViewModel::refreshMeetings()
{
    QList<PeopleMeetingEntry> entries;
    int actionItems = 0;
    if (m_client) {
        const auto formatter = DateFormat::Formatter::withSkeleton(QStringLiteral("yMMMdjmm"));
        for (const auto& meeting : m_service.meetingsForClient(*m_client)) {
            PeopleMeetingEntry entry;
            entry.id = uuidText(meeting->id());
            entry.title = meeting->title().isEmpty() ? QStringLiteral("Untitled meeting") : meeting->title();
            // A meeting without a start time shows its creation time instead.
            entry.dateText = formatter.format(meeting->startTime().value_or(meeting->createdAt()));
            entry.isFavorite = meeting->isFavorite();
            entry.actionItemCount = int(meeting->actionItems().size());
            actionItems += entry.actionItemCount;
            entries.append(entry);
        }
    }
    m_meetingRows.setEntries(std::move(entries), PeopleMeetingRows::UpdateKind::sameQuery);
    // Stored before the signal, because actionItemCountText() reads this member when the views
    // react.
    m_actionItemCount = actionItems;
    emit meetingsChanged();
}

void MacClientDetailViewModel::start()
{
    if (!m_context)
        return;
    // Comes before the test for a client, so the service gets its context even on an empty page,
    // and before the recount that uses the service.
    m_service.setModelContext(m_context);
    if (!m_client)
        return;
    m_service.refreshClientStats(m_client);
    // Replaces whatever was in the name field, including an edit not yet committed.
    setPendingNameEdit(m_client->name());
    emit clientChanged();
    refreshMeetings();
}

void MacClientDetailViewModel::commitNameEdit()
{
    if (!m_client)
        return;
    // With the stored name "Acme", typing only blanks or "Acme " renames nothing, while "Acme Ltd
    // " asks the service for "Acme Ltd".
    const QString trimmed = Text::trimmed(m_pendingNameEdit);
    if (!trimmed.isEmpty() && trimmed != m_client->name())
        m_service.renameClient(m_client, trimmed);
    // Reads the name back from the record, so a blank entry or extra white space disappears from
    // the field.
    setPendingNameEdit(m_client->name());
    emit clientChanged();
}

void MacClientDetailViewModel::save()
{
    if (!m_context)
        return;
    try {
        m_context->save();
    } catch (const StoreError&) {
        // The change stays in the context for its next save.
    }
}

void MacClientDetailViewModel::touchAndSave()
{
    if (!m_client)
        return;
    // Stamped before saving, so the same save carries the new time.
    m_client->setUpdatedAt(Dates::now());
    save();
}

void MacClientDetailViewModel::toggleFavorite()
{
    if (!m_client)
        return;
    m_client->setIsFavorite(!m_client->isFavorite());
    // Calls save() and not touchAndSave(), so a change of the favourite flag does not stamp the
    // record here.
    save();
    emit clientChanged();
}

void MacClientDetailViewModel::deleteClient()
{
    // m_client stays set at this point; the recordsSaved handler drops it when the deletion is
    // reported.
    if (m_client)
        m_service.deleteClient(m_client);
}

}  // namespace tanvo
