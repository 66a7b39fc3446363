/*
 * Maps commitment statuses to their stored text, lays out the commitment record, and decides when
 * a promise is overdue. Status is kept as text, and one table serves the conversions in both
 * directions as well as the list of statuses. status() and setStatus() go through that table, and
 * isOverdue() builds on status(), so its handling of unknown text carries over to the overdue
 * test.
 */
#include "models/Commitment.h"

#include "models/RawText.h"
#include "platform/Dates.h"

namespace tanvo {

namespace {

// A new status needs a row here. These texts are what records hold: if "broken" were changed,
// records already saved with it would no longer match and would read as pending.
const RawCase<CommitmentStatus> commitmentStatuses[] = {
    {CommitmentStatus::pending, u"pending"},
    {CommitmentStatus::fulfilled, u"fulfilled"},
    {CommitmentStatus::broken, u"broken"},
    {CommitmentStatus::cancelled, u"cancelled"},
};

}  // namespace

QString rawValue(CommitmentStatus status) { return rawTextIn(commitmentStatuses, status); }
std::optional<CommitmentStatus> commitmentStatusFromRaw(QStringView raw) { return caseIn(commitmentStatuses, raw); }
QList<CommitmentStatus> allCommitmentStatuses() { return casesIn(commitmentStatuses); }

const RecordType& Commitment::schema()
{
    // The order must match Commitment::Field, whose values index this list. The default for
    // statusRaw repeats the table's text for pending and has to change together with it.
    static const RecordType type{
        QStringLiteral("Commitment"),
        {
            uuidField(QStringLiteral("id")),
            textField(QStringLiteral("text")),
            textField(QStringLiteral("fromPerson")),
            textField(QStringLiteral("toPerson")),
            optionalDateField(QStringLiteral("dueDate")),
            textField(QStringLiteral("transcriptSnippet")),
            textField(QStringLiteral("statusRaw"), QStringLiteral("pending")),
            optionalUuidField(QStringLiteral("meetingId")),
            textField(QStringLiteral("meetingTitle")),
            optionalUuidField(QStringLiteral("projectId")),
            textField(QStringLiteral("projectName")),
            dateField(QStringLiteral("utteredAt")),
            optionalDateField(QStringLiteral("resolvedAt")),
            textField(QStringLiteral("notes")),
            dateField(QStringLiteral("createdAt")),
            dateField(QStringLiteral("updatedAt")),
        },
        {},
        [] { return std::make_shared<Commitment>(); }};
    return type;
}

Commitment::Commitment() : Record(schema()) {}

std::shared_ptr<Commitment> Commitment::make(const QUuid& id, const QString& text, const QString& fromPerson,
                                             const QString& toPerson, const std::optional<QDateTime>& dueDate,
                                             const QString& transcriptSnippet, const std::optional<QUuid>& meetingId,
                                             const QString& meetingTitle, const std::optional<QUuid>& projectId,
                                             const QString& projectName, const QDateTime& utteredAt)
{
    auto commitment = std::make_shared<Commitment>();
    commitment->setId(id);
    commitment->setText(text);
    commitment->setFromPerson(fromPerson);
    commitment->setToPerson(toPerson);
    commitment->setDueDate(dueDate);
    commitment->setTranscriptSnippet(transcriptSnippet);
    commitment->setMeetingId(meetingId);
    commitment->setMeetingTitle(meetingTitle);
    commitment->setProjectId(projectId);
    commitment->setProjectName(projectName);
    // The time the promise was spoken, separate from createdAt, which make() leaves at its
    // default.
    commitment->setUtteredAt(utteredAt);
    return commitment;
}

CommitmentStatus Commitment::status() const
{
    // Text such as "done" gives no case and becomes pending. The stored text is not rewritten, so
    // statusRaw() still returns "done".
    return commitmentStatusFromRaw(statusRaw()).value_or(CommitmentStatus::pending);
}

void Commitment::setStatus(CommitmentStatus value)
{
    setStatusRaw(rawValue(value));
}

bool Commitment::isOverdue() const
{
    // Settled commitments end here, so one fulfilled after its due date is not overdue.
    if (status() != CommitmentStatus::pending)
        return false;
    const auto due = dueDate();
    // The test of due comes first because dereferencing an empty optional is undefined. The
    // comparison is strict: due at 10:00:00, it is false at 10:00:00 and true one second later.
    // The answer moves with the clock, so a displayed value goes stale without any change to the
    // record.
    return due && *due < Dates::now();
}

}  // namespace tanvo
