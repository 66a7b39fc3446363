/*
 * Keeps one contact record in step with the page that shows and edits it. setContactID picks the
 * record out of the store; start then loads its meetings in a coroutine, rewrites the stored
 * figures from them and goes on to the address-book lookup. Phone, company and notes are saved as
 * they change, while an edited address goes to the contact service as a delayed propagation.
 * m_shownEmail tells an edit made elsewhere from the page's own, and m_lastPropagatedEmail keeps
 * the same trimmed address from being scheduled twice in a row. The getters read m_contact afresh,
 * so a change to it must be followed by the matching signal.
 */
#include "views/people/MacContactDetailViewModel.h"

#include "integrations/MailComposer.h"
#include "models/Contact.h"
#include "models/Meeting.h"
#include "platform/ColorHex.h"
#include "platform/DateFormat.h"
#include "platform/Dates.h"
#include "platform/Ids.h"
#include "platform/Text.h"
#include "store/DataContext.h"
#include "store/DataController.h"
#include "store/StoreError.h"
#include "views/people/PeopleFormatting.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QTimer>

#include <algorithm>

namespace tanvo {

MacContactDetailViewModel::MacContactDetailViewModel(QObject* parent)
    : MacContactDetailViewModel(DataController::shared().mainContext(), ContactService::shared(), parent)
{
}

// The context is held weakly and checked before use, but the service is a plain reference and must
// outlive this object.
MacContactDetailViewModel::MacContactDetailViewModel(DataContext& context, ContactService& service, QObject* parent)
    : QObject(parent), m_context(&context), m_service(service), m_openUrl([](const QUrl& url) { return QDesktopServices::openUrl(url); })
{
    // Runs after a save of any contact, not just the one shown. Passing `this` as the context
    // object ends the connection with the page.
    connect(&context, &DataContext::recordsSaved, this, [this](const QString& typeName, const SavedRecords& records) {
        if (!m_contact || typeName != Contact::schema().name)
            return;
        for (const auto& record : records.deleted) {
            // The cast rests on the type name tested above: only contacts get this far.
            if (static_cast<const Contact&>(*record).id() == m_contact->id()) {
                // The record is let go before the signals, so whatever reads the properties in
                // response sees an empty page. The return matters too, as the code below
                // dereferences m_contact.
                m_contact.reset();
                m_meetingRows.setEntries({}, PeopleMeetingRows::UpdateKind::newQuery);
                emit contactChanged();
                emit meetingsChanged();
                return;
            }
        }
        // An address changed elsewhere (a suggestion applied, a meeting's attendees tab) was
        // carried into the meetings by whoever changed it.
        if (m_contact->email() != m_shownEmail) {
            // The page's own typing doesn't come here, because setEmail has already moved
            // m_shownEmail along. Counting the new address as propagated keeps a later Return in
            // the field from scheduling it again.
            m_shownEmail = m_contact->email();
            m_lastPropagatedEmail = Text::trimmed(m_shownEmail);
        }
        emit contactChanged();
        emit suggestionChanged();
    });
    connect(&service, &ContactService::hasContactsAccessChanged, this, &MacContactDetailViewModel::canResyncChanged);
}

MacContactDetailViewModel::~MacContactDetailViewModel() = default;

QString MacContactDetailViewModel::contactID() const
{
    return m_contact ? uuidText(m_contact->id()) : QString();
}

void MacContactDetailViewModel::setContactID(const QString& contactID)
{
    // Setting the id already shown changes nothing, so a loaded history stays.
    if (contactID == this->contactID())
        return;
    // Cleared first, so that text which is no id, or an id not in the store, leaves an empty page
    // and not the previous contact.
    m_contact.reset();
    if (const auto id = uuidFromText(contactID))
        load(*id);
    // The starting point for spotting outside edits; with the previous contact's address left
    // here, the next save of contacts would look like one.
    m_shownEmail = m_contact ? m_contact->email() : QString();
    // The history stays empty until start loads it.
    m_meetingRows.setEntries({}, PeopleMeetingRows::UpdateKind::newQuery);
    emit contactChanged();
    emit meetingsChanged();
    emit suggestionChanged();
}

// Leaves m_contact as it was when nothing matches or the store cannot be read, so the caller
// clears it beforehand.
void MacContactDetailViewModel::load(const QUuid& id)
{
    if (!m_context)
        return;
    try {
        for (const auto& contact : m_context->fetch<Contact>()) {
            if (contact->id() == id) {
                m_contact = contact;
                return;
            }
        }
    } catch (const StoreError&) {
    }
}

QString MacContactDetailViewModel::displayName() const { return m_contact ? m_contact->displayName() : QString(); }
QString MacContactDetailViewModel::initials() const { return m_contact ? m_contact->initials() : QString(); }

QColor MacContactDetailViewModel::avatarColor() const
{
    return PeopleFormatting::contactAvatarColor(m_contact ? int(m_contact->avatarColorIndex()) : 0);
}

bool MacContactDetailViewModel::isFavorite() const { return m_contact && m_contact->isFavorite(); }

QString MacContactDetailViewModel::sourceLabel() const
{
    const QString source = m_contact ? m_contact->source() : QString();
    // Any other source, and no contact at all, falls through to "Manual". The symbol and colour
    // getters test the same two values, so a new source has to be added to all three.
    if (source == QLatin1String("calendar"))
        return QStringLiteral("From Calendar");
    if (source == QLatin1String("contacts"))
        return QStringLiteral("Linked to your vCard address book");
    return QStringLiteral("Manual");
}

QString MacContactDetailViewModel::sourceSymbol() const
{
    const QString source = m_contact ? m_contact->source() : QString();
    if (source == QLatin1String("calendar"))
        return QStringLiteral("calendar");
    if (source == QLatin1String("contacts"))
        return QStringLiteral("person.crop.square.filled.and.at.rectangle");
    return QStringLiteral("person.fill.badge.plus");
}

QColor MacContactDetailViewModel::sourceColor() const
{
    const QString source = m_contact ? m_contact->source() : QString();
    if (source == QLatin1String("calendar"))
        return colorFromHex(u"0EA5E9");
    if (source == QLatin1String("contacts"))
        return colorFromHex(u"10B981");
    return colorFromHex(u"5856D6");
}

bool MacContactDetailViewModel::hasEmail() const { return m_contact && !m_contact->email().isEmpty(); }
QString MacContactDetailViewModel::email() const { return m_contact ? m_contact->email() : QString(); }
QString MacContactDetailViewModel::phone() const { return m_contact ? m_contact->phone() : QString(); }
QString MacContactDetailViewModel::company() const { return m_contact ? m_contact->company() : QString(); }
QString MacContactDetailViewModel::notes() const { return m_contact ? m_contact->notes() : QString(); }

void MacContactDetailViewModel::setEmail(const QString& text)
{
    if (!m_contact || text == m_contact->email())
        return;
    // The record keeps the text as typed, spaces included; only the propagated copy is trimmed.
    m_contact->setEmail(text);
    m_shownEmail = text;
    emit contactChanged();
    emit suggestionChanged();
    scheduleEmailPropagation(text);
}

void MacContactDetailViewModel::setPhone(const QString& text)
{
    if (!m_contact || text == m_contact->phone())
        return;
    m_contact->setPhone(text);
    touchAndSave();
    emit contactChanged();
}

void MacContactDetailViewModel::setCompany(const QString& text)
{
    if (!m_contact || text == m_contact->company())
        return;
    m_contact->setCompany(text);
    touchAndSave();
    emit contactChanged();
}

void MacContactDetailViewModel::setNotes(const QString& text)
{
    if (!m_contact || text == m_contact->notes())
        return;
    m_contact->setNotes(text);
    touchAndSave();
    emit contactChanged();
}

QString MacContactDetailViewModel::lastMetText() const
{
    const auto last = m_contact ? m_contact->lastMeetingAt() : std::nullopt;
    return last ? DateFormat::relativeAbbreviated(*last, Dates::now()) : QStringLiteral("Never");
}

QString MacContactDetailViewModel::statusText() const
{
    return hasEmail() ? QStringLiteral("Linked") : QStringLiteral("Email needed");
}

QString MacContactDetailViewModel::statusSymbol() const
{
    return hasEmail() ? QStringLiteral("checkmark.seal.fill") : QStringLiteral("exclamationmark.circle");
}

bool MacContactDetailViewModel::showsSuggestion() const
{
    // Case is ignored, so a suggestion differing from the stored address only in capitals is not
    // offered.
    return m_contact && m_suggestion && !m_suggestion->email.isEmpty()
           && Text::lowercased(m_suggestion->email) != Text::lowercased(m_contact->email());
}

bool MacContactDetailViewModel::canApplyEmailToAllMeetings() const
{
    // Stricter than hasEmail: an address of two spaces counts as present there, but trims to
    // nothing here.
    return m_contact && !Text::trimmed(m_contact->email()).isEmpty();
}

void MacContactDetailViewModel::save()
{
    if (!m_context)
        return;
    try {
        m_context->save();
    } catch (const StoreError&) {
        // The change stays in the context for its next save.
    }
}

// Callers must have checked m_contact. The stamp comes first so that it goes out in the same save
// as the edit.
void MacContactDetailViewModel::touchAndSave()
{
    m_contact->setUpdatedAt(Dates::now());
    save();
}

void MacContactDetailViewModel::start()
{
    if (!m_contact || !m_context)
        return;
    // The service needs the context before loadMeetings reads through it. The returned task can be
    // dropped, since a QCoro task starts at once and runs on without its handle.
    m_service.setModelContext(m_context);
    loadMeetings();
}

QCoro::Task<void> MacContactDetailViewModel::loadMeetings()
{
    // The page may be destroyed or switched to another contact during the wait. The local shared
    // pointer keeps the record alive, so the comparison afterwards cannot be fooled by a reused
    // address.
    QPointer<MacContactDetailViewModel> self(this);
    const std::shared_ptr<Contact> contact = m_contact;
    // Read on a worker for a large store: the page shows at once, its history when it is in.
    auto reading = m_service.readMeetingsForContact(contact);
    const std::optional<QList<ContactMeeting>> fetched = co_await std::move(reading);
    // The order counts: m_contact is a member and may be read only once self is known to be alive.
    if (!self || m_contact != contact)
        co_return;
    QList<PeopleMeetingEntry> entries;
    if (fetched) {
        entries.reserve(fetched->size());
        for (const ContactMeeting& meeting : *fetched) {
            PeopleMeetingEntry entry;
            entry.id = uuidText(meeting.id);
            entry.title = meeting.title;
            entry.dateText = meeting.dateText;
            entry.hasTranscript = meeting.hasTranscript;
            entries.append(entry);
        }
        // last() on an empty list is undefined, hence the guard.
        if (!entries.isEmpty())
            entries.last().isLast = true;
        // Unreadable meetings would look like none: the stored figures then stay. The meetings
        // come newest first; the last one met is the first that has taken place.
        m_contact->setMeetingCount(fetched->size());
        const QDateTime now = Dates::now();
        // With meetings dated tomorrow, yesterday and last week, the count becomes 3 and the
        // last-met date yesterday's. If none has taken place the date is cleared, and lastMetText
        // gives "Never".
        const auto held = std::find_if(fetched->begin(), fetched->end(),
                                       [&](const ContactMeeting& meeting) { return Meeting::isHeldBy(meeting.date, now); });
        m_contact->setLastMeetingAt(held == fetched->end() ? std::nullopt : std::optional(held->date));
    }
    m_meetingRows.setEntries(std::move(entries), PeopleMeetingRows::UpdateKind::newQuery);
    // The address as loaded counts as already propagated, so only one that differs after trimming
    // is scheduled.
    m_lastPropagatedEmail = Text::trimmed(m_contact->email());
    m_shownEmail = m_contact->email();
    // Not touchAndSave: merely opening the page leaves the contact's updated stamp alone.
    save();
    emit contactChanged();
    emit meetingsChanged();
    lookupAppleSuggestion();
}

QCoro::Task<void> MacContactDetailViewModel::lookupAppleSuggestion()
{
    if (!m_service.hasContactsAccess() || !m_contact)
        co_return;
    QPointer<MacContactDetailViewModel> self(this);
    const QString name = m_contact->name();
    const auto suggestion = co_await m_service.lookupContactSuggestion(name);
    if (!self || !suggestion)
        co_return;
    m_suggestion = suggestion;
    emit suggestionChanged();
}

void MacContactDetailViewModel::toggleFavorite()
{
    if (!m_contact)
        return;
    m_contact->setIsFavorite(!m_contact->isFavorite());
    save();
    // Sent even when the save failed, because the record already carries the new flag.
    emit contactChanged();
}

bool MacContactDetailViewModel::openEmail()
{
    if (!m_contact || m_contact->email().isEmpty())
        return false;
    // The address is percent-encoded, so a "?" or "&" in it cannot add a subject, body or
    // further recipients to the message.
    const auto url = MacEmailComposerService::mailtoURL({m_contact->email()}, {}, {});
    if (!url)
        return false;
    return m_openUrl(*url);
}

void MacContactDetailViewModel::copyEmail()
{
    if (!m_contact)
        return;
    QGuiApplication::clipboard()->setText(m_contact->email());
    m_showCopyConfirmation = true;
    emit showCopyConfirmationChanged();
    // Tied to this object, so the timer cannot fire into a destroyed page.
    QTimer::singleShot(copyConfirmationDuration, this, [this] {
        if (!m_showCopyConfirmation)
            return;
        m_showCopyConfirmation = false;
        emit showCopyConfirmationChanged();
    });
}

void MacContactDetailViewModel::scheduleEmailPropagation(const QString& value)
{
    const QString trimmed = Text::trimmed(value);
    // Compared after trimming, so a space typed at the end schedules nothing. The member holds the
    // last address scheduled, not the last carried out: going from "ab" to "abc" and back to "ab"
    // schedules both times.
    if (trimmed == m_lastPropagatedEmail)
        return;
    m_lastPropagatedEmail = trimmed;
    const QString key = Text::lowercased(m_contact->name());
    // The service runs the propagation, so it still happens when the page closes within the pause.
    m_service.scheduleContactEmailPropagation(key, propagationDelay, m_contact->id(), trimmed);
}

// Does nothing when setEmail has already scheduled the same address; it does not shorten the
// pause.
void MacContactDetailViewModel::submitEmail()
{
    if (m_contact)
        scheduleEmailPropagation(m_contact->email());
}

void MacContactDetailViewModel::applySuggestion()
{
    if (!m_contact || !m_suggestion)
        return;
    m_service.setModelContext(m_context);
    m_service.applyContactSuggestion(m_contact, *m_suggestion);
    // The address may now match the suggestion, which makes showsSuggestion false, so both signals
    // are needed.
    emit contactChanged();
    emit suggestionChanged();
}

void MacContactDetailViewModel::applyEmailToAllMeetings()
{
    // Also the null check for m_contact, which is dereferenced below.
    if (!canApplyEmailToAllMeetings())
        return;
    // Noted before the call, which skips the typing pause, so Return on the same address
    // afterwards schedules no second run.
    m_lastPropagatedEmail = Text::trimmed(m_contact->email());
    m_service.assignEmailToContact(m_contact, m_lastPropagatedEmail);
}

void MacContactDetailViewModel::resyncFromAppleContacts()
{
    lookupAppleSuggestion();
}

// m_contact is not cleared here; the recordsSaved handler empties the page once the deletion is
// reported.
void MacContactDetailViewModel::deleteContact()
{
    if (m_contact)
        m_service.deleteContact(m_contact);
}

}  // namespace tanvo
