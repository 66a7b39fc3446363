#pragma once

// The persisted record of one verbal promise: who promised what to whom, by when, where it was
// said, and whether it was kept. It refers to its meeting and project by `id` and keeps a copy
// of their title and name. Setters store the value and nothing else; resolving (status, then
// `resolvedAt`, then `updatedAt`) is the commitments view's sequence.

#include "models/Record.h"
#include "models/StoredText.h"
#include "platform/Dates.h"

#include <memory>
#include <optional>

namespace tanvo {

enum class CommitmentStatus { pending, fulfilled, broken, cancelled };

QString rawValue(CommitmentStatus status);
std::optional<CommitmentStatus> commitmentStatusFromRaw(QStringView raw);
QList<CommitmentStatus> allCommitmentStatuses();

class Commitment : public Record {
public:
    enum Field {
        Id, Text, FromPerson, ToPerson, DueDate, TranscriptSnippet, StatusRaw, MeetingId, MeetingTitle,
        ProjectId, ProjectName, UtteredAt, ResolvedAt, Notes, CreatedAt, UpdatedAt,
    };

    static const RecordType& schema();

    Commitment();
    // The designated initializer: defaults, then these eleven fields in this order. Status stays
    // "pending", `resolvedAt` absent, `notes` empty. Arguments left out take a fresh id, empty
    // texts, no dates or links and `utteredAt` now. Not inserted anywhere.
    static std::shared_ptr<Commitment> make(const QUuid& id = QUuid::createUuid(), const QString& text = {},
                                            const QString& fromPerson = {}, const QString& toPerson = {},
                                            const std::optional<QDateTime>& dueDate = std::nullopt,
                                            const QString& transcriptSnippet = {},
                                            const std::optional<QUuid>& meetingId = std::nullopt,
                                            const QString& meetingTitle = {},
                                            const std::optional<QUuid>& projectId = std::nullopt,
                                            const QString& projectName = {}, const QDateTime& utteredAt = Dates::now());

    QUuid id() const { return uuidValue(Id); }
    void setId(const QUuid& value) { setValue(Id, value); }
    QString text() const { return textValue(Text); }
    void setText(const QString& value) { setValue(Text, storedText(value)); }
    QString fromPerson() const { return textValue(FromPerson); }
    void setFromPerson(const QString& value) { setValue(FromPerson, storedText(value)); }
    QString toPerson() const { return textValue(ToPerson); }
    void setToPerson(const QString& value) { setValue(ToPerson, storedText(value)); }
    std::optional<QDateTime> dueDate() const { return optionalDateValue(DueDate); }
    void setDueDate(const std::optional<QDateTime>& value) { setOptional(DueDate, value); }
    QString transcriptSnippet() const { return textValue(TranscriptSnippet); }
    void setTranscriptSnippet(const QString& value) { setValue(TranscriptSnippet, storedText(value)); }
    QString statusRaw() const { return textValue(StatusRaw); }
    void setStatusRaw(const QString& value) { setValue(StatusRaw, storedText(value)); }
    std::optional<QUuid> meetingId() const { return optionalUuidValue(MeetingId); }
    void setMeetingId(const std::optional<QUuid>& value) { setOptional(MeetingId, value); }
    QString meetingTitle() const { return textValue(MeetingTitle); }
    void setMeetingTitle(const QString& value) { setValue(MeetingTitle, storedText(value)); }
    std::optional<QUuid> projectId() const { return optionalUuidValue(ProjectId); }
    void setProjectId(const std::optional<QUuid>& value) { setOptional(ProjectId, value); }
    QString projectName() const { return textValue(ProjectName); }
    void setProjectName(const QString& value) { setValue(ProjectName, storedText(value)); }
    QDateTime utteredAt() const { return dateValue(UtteredAt); }
    void setUtteredAt(const QDateTime& value) { setValue(UtteredAt, value); }
    std::optional<QDateTime> resolvedAt() const { return optionalDateValue(ResolvedAt); }
    void setResolvedAt(const std::optional<QDateTime>& value) { setOptional(ResolvedAt, value); }
    QString notes() const { return textValue(Notes); }
    void setNotes(const QString& value) { setValue(Notes, storedText(value)); }
    QDateTime createdAt() const { return dateValue(CreatedAt); }
    void setCreatedAt(const QDateTime& value) { setValue(CreatedAt, value); }
    QDateTime updatedAt() const { return dateValue(UpdatedAt); }
    void setUpdatedAt(const QDateTime& value) { setValue(UpdatedAt, value); }

    // Unknown raw text reads as pending. Assigning stores the raw text and nothing else.
    CommitmentStatus status() const;
    void setStatus(CommitmentStatus value);
    // Pending (or unknown status text), with a due date strictly before now.
    bool isOverdue() const;
};

}  // namespace tanvo
