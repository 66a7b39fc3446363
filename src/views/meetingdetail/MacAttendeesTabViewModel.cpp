/*
 * Keeps the attendee list, its addresses and the speaker names of one meeting in step with the
 * store and the contacts. m_emails is the tab's working copy of the addresses, and refresh()
 * derives the rows, counts and speaker choices from it and the record. Edits change the record
 * first, save it, and then pass the change on to the contacts or the search index. The meeting's
 * text fields serve as cache keys, so a refresh that finds them unchanged does little work.
 * Contact lookups run as a coroutine that refreshes the tab after each find.
 */
#include "views/meetingdetail/MacAttendeesTabViewModel.h"

#include "analysis/MeetingIntelligenceService.h"
#include "models/Meeting.h"
#include "models/PersonText.h"
#include "platform/Dates.h"
#include "platform/Text.h"
#include "store/DataContext.h"
#include "views/meetingdetail/DetailRowsModel.h"
#include "views/meetingdetail/MacMeetingDetailViewModel.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QUuid>

#include <algorithm>
#include <array>
#include <chrono>
#include <set>

namespace tanvo {

namespace {

// The avatar palette: blue, purple, pink, orange, green, teal, indigo, red, mint.

// The pause after the last change of an address before it reaches the contact.
constexpr std::chrono::milliseconds emailPropagationDelay{400};

// Meetings whose participants were recorded on their contacts while the application runs:
// showing the tab again must not count the meeting on each contact again.
QSet<QUuid>& recordedMeetings()
{
    // One set for the whole process, made at first use, so another tab object showing the same
    // meeting finds it recorded too.
    static QSet<QUuid> meetings;
    return meetings;
}


void writeParticipants(Meeting& meeting, const QStringList& names)
{
    meeting.setParticipantsString(names.join(QLatin1Char(',')));
}

}  // namespace

MacAttendeesTabViewModel::MacAttendeesTabViewModel(QObject* parent)
    : MeetingSubTabModel(parent),
      // A name's initials and colour are worked out as its row is read: a meeting may list
      // thousands of participants.
      m_attendees(new DetailRowsModel({QStringLiteral("rowID"), QStringLiteral("name"), QStringLiteral("email"),
                                       QStringLiteral("subtitle"), QStringLiteral("hasEmail"), QStringLiteral("isRenaming"),
                                       QStringLiteral("suggestionEmail"), QStringLiteral("showsSuggestion"),
                                       QStringLiteral("isLast")},
                                      {QStringLiteral("initials"), QStringLiteral("avatarColor")},
                                      [](const QVariantMap& row, const QString& role) -> QVariant {
                                          // Only two roles are computed, so whatever is not
                                          // "initials" is the colour.
                                          const QString name = row.value(QStringLiteral("name")).toString();
                                          return role == QLatin1String("initials") ? attendeeInitials(name) : avatarColor(name);
                                      },
                                      this)),
      m_speakers(new SpeakerLabelsModel(this))
{
}

MacAttendeesTabViewModel::~MacAttendeesTabViewModel()
{
    // An address typed within the last pause reaches the contact and the other meetings now.
    ContactService& contacts = ContactService::shared();
    // These are the lower-cased names under which commitEmail scheduled its propagations.
    for (const QString& key : std::as_const(m_propagationKeys))
        contacts.runPendingPropagation(key);
}

// Does nothing without a context. A failed save is not reported to the callers, which go on to
// update contacts and the search index.
void MacAttendeesTabViewModel::save()
{
    DataContext* current = context();
    if (!current)
        return;
    try {
        current->save();
    } catch (const std::exception&) {
        // The records keep their changes in memory; the next successful save writes them.
    }
}

// MARK: - Derived values

bool MacAttendeesTabViewModel::hasAttendees() const
{
    return m_participantCount > 0;
}

// Takes the addresses from the working copy, in participant order; people without one are left
// out.
QList<std::pair<QString, QString>> MacAttendeesTabViewModel::attendeesWithEmails() const
{
    QList<std::pair<QString, QString>> pairs;
    if (!meeting())
        return pairs;
    for (const QString& name : meeting()->participants()) {
        const QString address = m_emails.value(name);
        if (!address.isEmpty())
            pairs.append({name, address});
    }
    return pairs;
}

bool MacAttendeesTabViewModel::showsEmailSummary() const
{
    return m_participantsWithEmailCount > 0;
}

QString MacAttendeesTabViewModel::emailSummaryText() const
{
    // With three participants, two of them with an address, this reads "2 of 3 have emails". Both
    // counts date from the last refreshAttendeeRows.
    return QStringLiteral("%1 of %2 have emails").arg(m_participantsWithEmailCount).arg(m_participantCount);
}

bool MacAttendeesTabViewModel::canAdd() const
{
    return !Text::trimmedOfSpacesAndTabs(m_newAttendeeName).isEmpty();
}

bool MacAttendeesTabViewModel::showsSpeakerNames() const
{
    return meeting() && !meeting()->detectedSpeakerLabels().isEmpty();
}

// The two stored texts are cheap to compare, unlike the lists made from them. hasMeeting tells a
// meeting with nobody in it from no meeting at all, as both have empty texts.
MacAttendeesTabViewModel::SpeakerChoiceInputs MacAttendeesTabViewModel::speakerChoiceInputs() const
{
    if (!meeting())
        return {};
    return {meeting()->participantsString(), meeting()->assigneesJSON(), true};
}

const QStringList& MacAttendeesTabViewModel::speakerEntries() const
{
    // Made again only when the participants or the assignees changed: a meeting of thousands of
    // people sorted tens of thousands of names on every refresh, and every save of any meeting
    // refreshes the tab.
    SpeakerChoiceInputs inputs = speakerChoiceInputs();
    if (m_speakerEntries && m_speakerEntries->first == inputs)
        return m_speakerEntries->second;
    QStringList entries{QStringLiteral("Unassigned")};
    if (inputs.hasMeeting) {
        // The set sorts the names and drops duplicates: participants Bob and Anna with assignee
        // Anna give "Unassigned", "Anna", "Bob".
        std::set<QString> names;
        for (const QString& name : meeting()->participants())
            names.insert(name);
        for (const MeetingAssignee& assignee : meeting()->assignees())
            names.insert(assignee.name);
        // QString's operator< compares UTF-16 code units: upper-case letters before lower-case ones.
        entries.reserve(qsizetype(names.size()) + 1);
        entries.append(QStringList(names.begin(), names.end()));
    }
    m_speakerEntries.emplace(std::move(inputs), std::move(entries));
    // The reference points into the cache and holds only until the entries are made again.
    return m_speakerEntries->second;
}

QStringList MacAttendeesTabViewModel::speakerChoices() const
{
    // Skips "Unassigned", which speakerEntries puts first in every case.
    return speakerEntries().mid(1);
}

bool MacAttendeesTabViewModel::hasSpeakerChoices() const
{
    // "Unassigned" alone makes a size of 1, so a real choice needs at least 2.
    return speakerEntries().size() > 1;
}

QStringList MacAttendeesTabViewModel::speakerMenuEntries() const
{
    return speakerEntries();
}

QString MacAttendeesTabViewModel::attendeeInitials(const QString& name)
{
    return PersonText::initials(name, QString());
}

QString MacAttendeesTabViewModel::avatarColor(const QString& name)
{
    return PersonText::avatarColorHex(PersonText::avatarColorIndex(name));
}

// MARK: - Refresh

void MacAttendeesTabViewModel::reloadEmailsIfStoredChanged()
{
    // Comparing the stored text, not the map, lets typed text that was not stored, such as an
    // added trailing space, survive a refresh. Once the stored text differs, the whole working
    // copy is replaced.
    const QString stored = meeting() ? meeting()->attendeeEmailsJSON() : QString();
    if (stored == m_loadedEmailsJSON)
        return;
    m_loadedEmailsJSON = stored;
    m_emails.clear();
    if (meeting()) {
        const TextMap emails = meeting()->attendeeEmails();
        for (auto it = emails.cbegin(); it != emails.cend(); ++it)
            m_emails.insert(it.key(), it.value());
    }
}

void MacAttendeesTabViewModel::refreshAttendeeRows()
{
    QList<QVariantMap> rows;
    // The counts are kept here so that hasAttendees and the summary need not split the
    // participants again.
    m_participantCount = 0;
    m_participantsWithEmailCount = 0;
    if (const auto& record = meeting()) {
        const QStringList names = record->participants();
        m_participantCount = names.size();
        for (qsizetype i = 0; i < names.size(); ++i) {
            const QString& name = names[i];
            const QString address = m_emails.value(name);
            m_participantsWithEmailCount += address.isEmpty() ? 0 : 1;
            const auto suggestion = m_suggestions.constFind(name);
            // A suggestion is offered only while the attendee has no address; typing one hides it,
            // and clearing the address brings it back.
            const bool showsSuggestion = suggestion != m_suggestions.cend() && !suggestion->email.isEmpty() && address.isEmpty();
            // The row's id is its position, so it belongs to another person once somebody before
            // it is removed.
            rows.append({{QStringLiteral("rowID"), QString::number(i)},
                         {QStringLiteral("name"), name},
                         {QStringLiteral("email"), address},
                         {QStringLiteral("subtitle"), address.isEmpty() ? QStringLiteral("No email on file") : address},
                         {QStringLiteral("hasEmail"), !address.isEmpty()},
                         {QStringLiteral("isRenaming"), m_renamingName && *m_renamingName == name},
                         {QStringLiteral("suggestionEmail"), showsSuggestion ? suggestion->email : QString()},
                         {QStringLiteral("showsSuggestion"), showsSuggestion},
                         {QStringLiteral("isLast"), i == names.size() - 1}});
        }
    }
    m_attendees->setRows(rows);
}

void MacAttendeesTabViewModel::refresh()
{
    // The connection is made on the first refresh with a context and moved when the context
    // changes. Dropping the old one first keeps a former store from refreshing this tab.
    if (DataContext* current = context(); current != m_connectedContext) {
        // Addresses written elsewhere (a contact's propagation, another window) come in through
        // the store's change signal.
        disconnect(m_meetingConnection);
        m_connectedContext = current;
        if (current)
            m_meetingConnection = connect(current, &DataContext::recordsChanged, this, [this](const QString& type) {
                // The signal reports a record type, not a record, so a change to another meeting
                // passes too; the comparisons below make that cheap.
                if (type == Meeting::schema().name)
                    refresh();
            });
    }
    reloadEmailsIfStoredChanged();

    // The rows are made again only when what they show changed: a meeting of thousands of
    // participants made thousands of row maps on every save of any meeting, and twice as the
    // tab first came on screen.
    RowInputs inputs{meeting() ? meeting()->participantsString() : QString(), m_emails, m_suggestions, m_renamingName,
                     meeting() != nullptr};
    // The inputs must name everything refreshAttendeeRows reads. A new source left out of them
    // would leave old rows on screen.
    if (!m_rowInputs || !(*m_rowInputs == inputs)) {
        m_rowInputs = std::move(inputs);
        refreshAttendeeRows();
    }

    // The speaker choices are sorted only for a transcript with labels to map: no other part of
    // the tab offers them.
    const auto& record = meeting();
    const QStringList labels = record ? record->detectedSpeakerLabels() : QStringList();
    if (!labels.isEmpty())
        m_speakers->show(labels, record->speakerLabels(), speakerEntries());
    else
        m_speakers->show({}, {}, {});

    const SpeakerChoiceInputs choices = speakerChoiceInputs();
    // The participants and assignees texts stand in for the speaker choices: a change in either
    // emits changed() without the choices being sorted.
    const QVariantList values{hasAttendees(), showsEmailSummary(), emailSummaryText(), !labels.isEmpty(),
                              choices.participants, choices.assignees, choices.hasMeeting};
    // Emitting only on a difference keeps bindings from being evaluated again on every save.
    if (values != m_lastValues) {
        m_lastValues = values;
        emit changed();
    }
}

// MARK: - Appearing and suggestions

void MacAttendeesTabViewModel::appear()
{
    const auto record = meeting();
    if (!record)
        return;
    ContactService& contacts = ContactService::shared();
    // The context is set first because the service's calls below work on stored contacts. The
    // addresses are filled in before the refresh, so the rows show them at once.
    contacts.setModelContext(context());
    contacts.refreshContactsAccess();
    contacts.fillAttendeeEmails(record);
    if (!recordedMeetings().contains(record->id())) {
        // Marked before the work starts, so appearing again while the parts still run does not
        // start a second round.
        recordedMeetings().insert(record->id());
        // In parts: a meeting of thousands of participants makes as many contacts.
        contacts.syncMeetingParticipantsInParts(record);
    }
    // No stored JSON text equals this control character, so the comparison in
    // reloadEmailsIfStoredChanged fails even for a meeting without addresses.
    m_loadedEmailsJSON = QStringLiteral("\x01");  // reads the map afresh
    refresh();
    loadContactSuggestions();
}

// Callers do not wait for it: the task runs up to its first suspension and goes on from the event
// loop. Each find refreshes the rows, so suggestions appear one by one.
QCoro::Task<void> MacAttendeesTabViewModel::loadContactSuggestions()
{
    ContactService& contacts = ContactService::shared();
    if (!contacts.hasContactsAccess() || !meeting())
        co_return;
    QPointer<MacAttendeesTabViewModel> self(this);
    // A copy, since the participants may change while a lookup is waited for.
    const QStringList names = meeting()->participants();
    // A count, because adding an attendee can start a second run while the first still waits.
    ++m_runningLookups;
    for (const QString& name : names) {
        // Checked again for each name just before its lookup, so an address typed meanwhile, or a
        // suggestion found by another run, saves the lookup.
        if (!m_emails.value(name).isEmpty() || m_suggestions.contains(name))
            continue;
        const std::optional<ContactSuggestion> found = co_await contacts.lookupContactSuggestion(name);
        // The tab may be destroyed during the wait; no member may be touched before this check.
        if (!self)
            co_return;
        if (found) {
            m_suggestions.insert(name, *found);
            refresh();
        }
    }
    --m_runningLookups;
}

// MARK: - Add form

void MacAttendeesTabViewModel::setNewAttendeeName(const QString& text)
{
    // Unchanged text emits nothing, so a field bound in both directions settles.
    if (text == m_newAttendeeName)
        return;
    m_newAttendeeName = text;
    emit formChanged();
}

void MacAttendeesTabViewModel::setNewAttendeeEmail(const QString& text)
{
    if (text == m_newAttendeeEmail)
        return;
    m_newAttendeeEmail = text;
    emit formChanged();
}

void MacAttendeesTabViewModel::addAttendee()
{
    const auto record = meeting();
    const QString name = Text::trimmed(m_newAttendeeName);
    const QString address = Text::trimmed(m_newAttendeeEmail);
    if (!record || name.isEmpty())
        return;
    QStringList names = record->participants();
    // A name already listed is not added twice, but an address typed with it is still stored, so
    // the form can also give an address to a present attendee.
    if (!names.contains(name)) {
        names.append(name);
        writeParticipants(*record, names);
    }
    if (!address.isEmpty()) {
        // The address comes first and the name second, the reverse of the map insert below.
        record->setAttendeeEmail(address, name);
        m_emails.insert(name, address);
    }
    record->setUpdatedAt(Dates::now());
    save();

    ContactService& contacts = ContactService::shared();
    if (!address.isEmpty()) {
        contacts.findOrCreateContact(name, address, QStringLiteral("manual"));
        contacts.assignEmail(name, address, record);
    } else {
        // Without an address the contact is still looked up or made, but no address is assigned.
        contacts.findOrCreateContact(name, std::nullopt, QStringLiteral("manual"));
    }
    m_newAttendeeName.clear();
    m_newAttendeeEmail.clear();
    emit formChanged();
    refresh();
    // The new attendee may have no address yet, so the suggestions are looked up again.
    loadContactSuggestions();
}

void MacAttendeesTabViewModel::copyAllEmails()
{
    QStringList addresses;
    for (const auto& [name, address] : attendeesWithEmails())
        addresses.append(address);
    const QString text = addresses.join(QStringLiteral(", "));
    // With no addresses the clipboard keeps what it held.
    if (!text.isEmpty())
        copyToClipboard(text);
}

void MacAttendeesTabViewModel::copyToClipboard(const QString& text)
{
    if (QClipboard* clipboard = QGuiApplication::clipboard()) {
        clipboard->clear();
        clipboard->setText(text);
    }
}

// MARK: - Rename

void MacAttendeesTabViewModel::beginRename(const QString& name)
{
    m_renamingName = name;
    m_renameDraft = name;
    m_renameError.reset();
    emit renameChanged();
    // The row is marked as renaming before the focus is requested, so the view can have its field
    // ready by then.
    refresh();
    emit renameFocusRequested();
}

void MacAttendeesTabViewModel::setRenameDraft(const QString& text)
{
    if (text == m_renameDraft)
        return;
    m_renameDraft = text;
    emit renameChanged();
}

// Ends the rename and drops draft and error; a successful commitRename finishes through here as
// well.
void MacAttendeesTabViewModel::cancelRename()
{
    m_renamingName.reset();
    m_renameDraft.clear();
    m_renameError.reset();
    emit renameChanged();
    refresh();
}

// Carries a new name through every place that keys or shows people by name: participants,
// addresses, speaker labels, the working copies and the contact. The checks come first, so a
// refused name changes nothing but the error text, and the draft stays open for correction.
void MacAttendeesTabViewModel::commitRename(const QString& oldName)
{
    const auto record = meeting();
    if (!record)
        return;
    const QString renamed = Text::trimmed(m_renameDraft);
    if (renamed.isEmpty()) {
        m_renameError = QStringLiteral("Name can't be empty");
        emit renameChanged();
        return;
    }
    if (renamed == oldName) {
        cancelRename();
        return;
    }
    QStringList names = record->participants();
    const QString folded = Text::lowercased(renamed);
    // Compared without regard to case: with "Anna Lee" listed, renaming Bob to "anna lee" is
    // refused.
    if (std::any_of(names.cbegin(), names.cend(), [&](const QString& name) { return Text::lowercased(name) == folded; })) {
        m_renameError = QStringLiteral("Already in attendees");
        emit renameChanged();
        return;
    }

    // The new name takes the old one's place in the order; if the old name is no longer listed, it
    // goes to the end.
    const qsizetype position = names.indexOf(oldName);
    if (position >= 0)
        names[position] = renamed;
    else
        names.append(renamed);
    writeParticipants(*record, names);

    // Addresses are keyed by name, so the entry must move to the new key or the attendee would
    // lose the address.
    TextMap emails = record->attendeeEmails();
    if (emails.contains(oldName))
        emails.insert(renamed, emails.take(oldName));
    record->setAttendeeEmails(emails);

    // One person may stand behind several labels, so every label with the old name is changed. The
    // labels themselves stay.
    TextMap labels = record->speakerLabels();
    for (auto it = labels.begin(); it != labels.end(); ++it) {
        if (it.value() == oldName)
            it.value() = renamed;
    }
    record->setSpeakerLabels(labels);

    record->setUpdatedAt(Dates::now());
    save();
    reindexForSearch(record);

    // The working copies move too. The old key may be gone already if a refresh has reloaded the
    // addresses, hence the check.
    if (m_emails.contains(oldName))
        m_emails.insert(renamed, m_emails.take(oldName));
    if (m_suggestions.contains(oldName))
        m_suggestions.insert(renamed, m_suggestions.take(oldName));
    // Marks the working copy as matching the record, so the refresh at the end does not load it
    // again.
    m_loadedEmailsJSON = record->attendeeEmailsJSON();

    const auto address = m_emails.constFind(renamed);
    ContactService::shared().findOrCreateContact(
        renamed, address != m_emails.cend() ? std::optional<QString>(*address) : std::nullopt, QStringLiteral("manual"));
    cancelRename();
}

// MARK: - Addresses

void MacAttendeesTabViewModel::editEmail(const QString& name, const QString& text)
{
    // A row being renamed ignores address changes, as its name, the key of the address, is about
    // to change.
    if (m_renamingName && *m_renamingName == name)
        return;
    // The text goes in as typed; commitEmail trims what it stores. The refresh after it updates
    // the "has email" state and the summary.
    m_emails.insert(name, text);
    commitEmail(name);
    refresh();
}

void MacAttendeesTabViewModel::commitEmail(const QString& name)
{
    const auto record = meeting();
    if (!record)
        return;
    // Trimmed text equal to the stored address ends here, so a typed space neither saves nor
    // schedules anything. Cleared text differs from a stored address and is passed on as empty.
    const QString typed = Text::trimmed(m_emails.value(name));
    const QString stored = record->attendeeEmails().value(name);
    if (typed == stored)
        return;
    record->setAttendeeEmail(typed, name);
    record->setUpdatedAt(Dates::now());
    save();
    // One propagation per attendee, 0.4 s after the last change: a newer keystroke replaces the
    // waiting one.
    const QString key = Text::lowercased(name);
    // The key is the lower-cased name, while the name itself is passed on as written.
    ContactService::shared().scheduleEmailPropagation(key, emailPropagationDelay, name, typed, record);
    // Remembered for the destructor, which runs what still waits.
    m_propagationKeys.insert(key);
}

void MacAttendeesTabViewModel::finishEmailEditing(const QString& name)
{
    // Catches text that is not stored yet; after editEmail it usually matches and nothing happens.
    commitEmail(name);
}

void MacAttendeesTabViewModel::applySuggestion(const QString& name)
{
    const auto record = meeting();
    const auto suggestion = m_suggestions.constFind(name);
    if (!record || suggestion == m_suggestions.cend())
        return;
    // A copy, because the iterator points into m_suggestions and would not survive a change to it
    // during the calls below.
    const ContactSuggestion chosen = *suggestion;
    m_emails.insert(name, chosen.email);
    record->setAttendeeEmail(chosen.email, name);
    record->setUpdatedAt(Dates::now());
    save();
    ContactService& contacts = ContactService::shared();
    // The contact is made without an address, and the suggestion is then applied to it as a whole.
    // Without a contact that step is skipped, but the address is still assigned.
    if (const auto contact = contacts.findOrCreateContact(name, std::nullopt, QStringLiteral("manual")))
        contacts.applyContactSuggestion(contact, chosen);
    contacts.assignEmail(name, chosen.email, record);
    refresh();
}

void MacAttendeesTabViewModel::copyEmail(const QString& name)
{
    const QString address = m_emails.value(name);
    if (!address.isEmpty())
        copyToClipboard(address);
}

// MARK: - Speaker names

void MacAttendeesTabViewModel::setSpeakerName(const QString& label, const QString& name)
{
    const auto record = meeting();
    if (!record)
        return;
    // The name comes first here, the label second, the reverse of this method's own parameters.
    record->setSpeakerLabel(name, label);
    save();
    reindexForSearch(record);
    refresh();
}

// Called after a save by the edits that change a speaker's or attendee's name. A meeting that was
// not indexed yet is skipped.
void MacAttendeesTabViewModel::reindexForSearch(const std::shared_ptr<Meeting>& meeting)
{
    // The meeting's search documents carry its people under the names the user gave them: a
    // renamed speaker is found, and shown, under the new name. Not waited for; a meeting whose
    // documents already match is left alone.
    if (meeting && meeting->isIndexed())
        MeetingIntelligenceService::shared().indexMeeting(meeting);
}

}  // namespace tanvo
