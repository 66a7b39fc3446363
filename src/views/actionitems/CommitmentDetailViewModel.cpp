/*
 * Backs a pane that shows one commitment and edits its notes and status. Setting the id first
 * writes the waiting notes of the previous record, then fetches the new one, its meeting's speaker
 * names and its notes draft. Store notices later refresh the held record or drop it once it is
 * deleted. The getters are worked out from that record and the names at each read, so a change of
 * either is followed by commitmentChanged. Both edits go through save, which can take the edit
 * back and passes the outcome to the error message.
 */
#include "views/actionitems/CommitmentDetailViewModel.h"

#include "models/Commitment.h"
#include "models/Meeting.h"
#include "platform/AppNotificationCenter.h"
#include "platform/DateFormat.h"
#include "platform/Dates.h"
#include "platform/Ids.h"
#include "store/DataContext.h"
#include "store/DataController.h"
#include "store/StoreError.h"
#include "views/actionitems/ChangeSaving.h"
#include "views/actionitems/CommitmentRules.h"

#include <QVariantMap>

namespace tanvo {

namespace {

// An omitted action is stored as an empty string, so a row has the same four keys whether or not
// it can be followed.
QVariantMap fact(const QString& label, const QString& symbol, const QString& value, const QString& action = {})
{
    return {{QStringLiteral("label"), label},
            {QStringLiteral("symbol"), symbol},
            {QStringLiteral("value"), value},
            {QStringLiteral("action"), action}};
}

}  // namespace

CommitmentDetailViewModel::CommitmentDetailViewModel(QObject* parent)
    : QObject(parent), m_context(&DataController::shared().mainContext())
{
    m_notesTimer.setSingleShot(true);
    m_notesTimer.setInterval(notesDelayMs);
    connect(&m_notesTimer, &QTimer::timeout, this, &CommitmentDetailViewModel::flushNotes);
    // The notice carries a type name and no record, so a change to some other commitment also
    // lands here and simply causes another read. A change to meetings matters only if it alters
    // the speaker names, hence the test before the signal.
    connect(m_context.data(), &DataContext::recordsChanged, this, [this](const QString& typeName) {
        if (!m_commitment)
            return;
        if (typeName == Meeting::schema().name) {
            if (readSpeakerNames())
                emit commitmentChanged();
            return;
        }
        if (typeName != Commitment::schema().name)
            return;
        // The record is let go before the names are read again: without a commitment
        // readSpeakerNames comes out empty, so no name of the deleted one's meeting stays behind.
        // The return value is not needed, as the signal follows anyway.
        if (m_context->isDeleted(*m_commitment))
            m_commitment.reset();
        readSpeakerNames();
        emit commitmentChanged();
    });
}

CommitmentDetailViewModel::~CommitmentDetailViewModel()
{
    // The destructor body runs before the members are destroyed, so the draft, the timer and the
    // record can still be used here.
    flushNotes();
}

QString CommitmentDetailViewModel::commitmentID() const
{
    return m_id ? uuidText(*m_id) : QString();
}

void CommitmentDetailViewModel::setCommitmentID(const QString& id)
{
    const auto parsed = uuidFromText(id);
    // The parsed ids are compared, not the texts, so another spelling of the same id does not
    // reload. Text that gives no id counts as no commitment and empties the pane.
    if (parsed == m_id)
        return;
    // Notes typed for the previous commitment are kept before another one shows.
    flushNotes();
    m_id = parsed;
    emit commitmentIDChanged();
    load();
}

void CommitmentDetailViewModel::load()
{
    // Cleared first, so that a missing id, an id without a record and a failed fetch all end with
    // an empty pane and not with the previous commitment.
    m_commitment.reset();
    if (m_id && m_context) {
        try {
            const auto found = m_context->fetch<Commitment>(FetchDescriptor().whereEqual(QStringLiteral("id"), *m_id).limitTo(1));
            if (!found.isEmpty())
                m_commitment = found.front();
        } catch (const StoreError&) {
            // A commitment that cannot be read shows nothing.
        }
    }
    // Read before the signals below, because the facts and the receipt that are read again on
    // commitmentChanged are worded with these names.
    readSpeakerNames();
    // Loading the draft writes nothing.
    m_notesDraft = m_commitment ? m_commitment->notes() : QString();
    // The draft was assigned directly and not through setNotesDraft, which would start the write
    // timer.
    emit notesDraftChanged();
    emit commitmentChanged();
}

// Builds the set afresh for the one meeting of the commitment and swaps it in only when it
// differs. No commitment, no meeting id or a failed read gives an empty set, which can itself be a
// change.
bool CommitmentDetailViewModel::readSpeakerNames()
{
    SpeakerNames names;
    const std::optional<QUuid> meetingId = m_commitment ? m_commitment->meetingId() : std::nullopt;
    if (meetingId && m_context) {
        try {
            const auto found = m_context->fetch<Meeting>(FetchDescriptor().whereEqual(QStringLiteral("id"), *meetingId).limitTo(1));
            if (!found.isEmpty())
                names.add(*meetingId, found.front()->speakerLabels());
        } catch (const StoreError&) {
            // A meeting that cannot be read leaves the people as stored.
        }
    }
    if (names == m_speakerNames)
        return false;
    m_speakerNames = std::move(names);
    return true;
}

// --- What the pane shows -------------------------------------------------------------------------

QString CommitmentDetailViewModel::statusLabel() const
{
    return m_commitment ? CommitmentRules::statusLabel(m_commitment->status()) : QString();
}

QString CommitmentDetailViewModel::statusSymbol() const
{
    return m_commitment ? CommitmentRules::statusSymbol(m_commitment->status()) : QString();
}

QString CommitmentDetailViewModel::statusColor() const
{
    // The rules give bare hex digits; the leading # is added here.
    return m_commitment ? u'#' + CommitmentRules::shownStatusColorHex(*m_commitment) : QString();
}

bool CommitmentDetailViewModel::isOverdue() const
{
    return m_commitment && m_commitment->isOverdue();
}

QString CommitmentDetailViewModel::promise() const
{
    return m_commitment ? m_commitment->text() : QString();
}

// From, To and Made are listed for any commitment; Due, Meeting and Project appear only when they
// have a value. With a meeting title but no due date and no project, the rows are From, To, Made,
// Meeting.
QVariantList CommitmentDetailViewModel::facts() const
{
    QVariantList list;
    if (!m_commitment)
        return list;
    const Commitment& commitment = *m_commitment;
    const QString from = CommitmentRules::fromPerson(commitment, m_speakerNames);
    const QString to = CommitmentRules::toPerson(commitment, m_speakerNames);
    // "Unknown" carries no action, matching showFromPerson, which emits nothing for an empty
    // promiser.
    list.append(fact(QStringLiteral("From"), QStringLiteral("person.fill"), from.isEmpty() ? QStringLiteral("Unknown") : from,
                     from.isEmpty() ? QString() : QStringLiteral("person")));
    list.append(fact(QStringLiteral("To"), QStringLiteral("person.crop.circle"), to.isEmpty() ? QStringLiteral("Not specified") : to));
    if (const auto due = commitment.dueDate())
        list.append(fact(QStringLiteral("Due"), QStringLiteral("calendar"), DateFormat::abbreviatedDate(*due)));
    list.append(fact(QStringLiteral("Made"), QStringLiteral("clock"),
                     DateFormat::withSkeleton(commitment.utteredAt(), QStringLiteral("yMMMdjmm"))));
    if (!commitment.meetingTitle().isEmpty())
        list.append(fact(QStringLiteral("Meeting"), QStringLiteral("waveform"), commitment.meetingTitle(), QStringLiteral("meeting")));
    if (!commitment.projectName().isEmpty())
        list.append(fact(QStringLiteral("Project"), QStringLiteral("folder.fill"), commitment.projectName()));
    return list;
}

bool CommitmentDetailViewModel::hasReceipt() const
{
    return m_commitment && !m_commitment->transcriptSnippet().isEmpty();
}

QString CommitmentDetailViewModel::receiptText() const
{
    return hasReceipt() ? u'\u201C' + m_speakerNames.quote(m_commitment->meetingId(), m_commitment->transcriptSnippet()) + u'\u201D'
                        : QString();
}

QVariantList CommitmentDetailViewModel::statusButtons() const
{
    QVariantList list;
    // Pending is only a filler when there is no commitment: isCurrent also asks for the record, so
    // then no button is marked as current.
    const auto current = m_commitment ? m_commitment->status() : CommitmentStatus::pending;
    for (const CommitmentStatus status : allCommitmentStatuses())
        list.append(QVariantMap{{QStringLiteral("raw"), rawValue(status)},
                                {QStringLiteral("label"), CommitmentRules::statusLabel(status)},
                                {QStringLiteral("symbol"), CommitmentRules::statusSymbol(status)},
                                {QStringLiteral("color"), u'#' + CommitmentRules::statusColorHex(status)},
                                {QStringLiteral("isCurrent"), m_commitment && status == current}});
    return list;
}

// --- Changes -----------------------------------------------------------------------------------

void CommitmentDetailViewModel::save(const std::function<void(Commitment&)>& edit)
{
    // The callers have checked m_commitment, which is dereferenced here. Once the context is gone
    // the edit changes the record in memory and nothing is saved.
    if (!m_context) {
        edit(*m_commitment);
    } else {
        // Noted from before the edit, so that a failed save undoes this edit and no other.
        DataContext::UndoableEdit undoable(*m_context);
        edit(*m_commitment);
        undoable.close();
        // The result replaces whatever message an earlier save left.
        setErrorMessage(saveOrUndo(*m_context, QStringLiteral("the commitment"), undoable));
    }
    // Sent after a failed save too, so that the pane reads the values as they stand after the
    // undo.
    emit commitmentChanged();
}

void CommitmentDetailViewModel::setNotesDraft(const QString& text)
{
    if (text == m_notesDraft)
        return;
    m_notesDraft = text;
    emit notesDraftChanged();
    // Starting a running timer begins its wait again. Keystrokes at 0, 200 and 500 ms therefore
    // lead to one write, at 1100 ms.
    m_notesTimer.start();
}

void CommitmentDetailViewModel::flushNotes()
{
    // Stopped first, so that a direct flush is not followed by a timeout for the same text.
    m_notesTimer.stop();
    // Compared when writing and not when typing: a letter typed and removed within the delay
    // leaves the record and its updatedAt alone.
    if (!m_commitment || m_notesDraft == m_commitment->notes())
        return;
    // The record may still be held here although the context already counts it as deleted; such a
    // record gets no edit.
    if (m_context && m_context->isDeleted(*m_commitment))
        return;
    save([this](Commitment& commitment) {
        commitment.setNotes(m_notesDraft);
        commitment.setUpdatedAt(Dates::now());
    });
}

void CommitmentDetailViewModel::setStatus(const QString& raw)
{
    const auto status = commitmentStatusFromRaw(raw);
    // A raw text that names no status changes nothing.
    if (!status || !m_commitment)
        return;
    save([&status](Commitment& commitment) {
        commitment.setStatus(*status);
        // Any status but pending stamps the time of this press, broken included. Fulfilled at
        // 10:00 and then broken at 11:00 leaves 11:00; going back to pending clears it.
        commitment.setResolvedAt(*status == CommitmentStatus::pending ? std::nullopt : std::optional<QDateTime>(Dates::now()));
        commitment.setUpdatedAt(Dates::now());
    });
}

void CommitmentDetailViewModel::showFromPerson()
{
    if (!m_commitment)
        return;
    // The name sent is the one shown, after speaker names are applied, not the label stored in the
    // record.
    if (const QString from = CommitmentRules::fromPerson(*m_commitment, m_speakerNames); !from.isEmpty())
        emit fromPersonClicked(from);
}

void CommitmentDetailViewModel::openMeeting()
{
    if (!m_commitment || !m_commitment->meetingId())
        return;
    AppNotificationCenter::shared().post(QString::fromLatin1(AppNotificationCenter::macNavigateToMeeting),
                                         {{QString::fromLatin1(AppNotificationCenter::meetingIDKey), uuidText(*m_commitment->meetingId())}});
}

void CommitmentDetailViewModel::setErrorMessage(const QString& message)
{
    // The same failure twice in a row gives one signal. After a dismissal the message is empty, so
    // the failure is announced again.
    if (message == m_errorMessage)
        return;
    m_errorMessage = message;
    emit errorMessageChanged();
}

void CommitmentDetailViewModel::dismissError()
{
    setErrorMessage(QString());
}

}  // namespace tanvo
