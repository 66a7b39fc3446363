#pragma once

// The persisted record of one project workspace. Five lists (milestones, risks, hand-entered
// decisions, documents, stand-alone tasks) and the team are kept as JSON text; the typed list
// properties decode on every read (the empty list when the text cannot be decoded; a long text
// once, see `longListTextLength`) and encode the whole list on every write, which also sets
// `updatedAt`. Meetings, notes and commitments
// point to a project by its `id`; the project holds no link to them.
//
// Setters of stored fields store the value and nothing else; the typed status, health and list
// setters and `recalculateProgress` also set `updatedAt` to now. Nothing here saves.

#include "models/KeptLists.h"
#include "models/ProjectValueRecords.h"
#include "models/Record.h"
#include "models/StoredText.h"

#include <memory>
#include <optional>

namespace tanvo {

enum class ProjectStatus { planning, active, onHold, completed, archived, cancelled };
enum class ProjectHealth { green, amber, red, unknown };

QString rawValue(ProjectStatus status);
QString rawValue(ProjectHealth health);
std::optional<ProjectStatus> projectStatusFromRaw(QStringView raw);
std::optional<ProjectHealth> projectHealthFromRaw(QStringView raw);
QList<ProjectStatus> allProjectStatuses();
QList<ProjectHealth> allProjectHealths();
// The words every view and generated text uses for a status ("On Hold") and a health ("At Risk").
QString label(ProjectStatus status);
QString label(ProjectHealth health);

class Project : public Record {
public:
    enum Field {
        Id, Name, ProjectDescription, ClientId, ClientName, StatusRaw, HealthRaw, Progress,
        StartDate, TargetEndDate, ActualEndDate, ColorHex, IconName, IsFavorite, LeadContactId,
        TeamMemberIDsJSON, TagsString, ProjectType, BudgetHours, BudgetCurrencyAmount,
        BudgetCurrencyCode, Notes, MilestonesJSON, RisksJSON, ManualDecisionsJSON, DocumentsJSON,
        StandaloneActionItemsJSON, AiSummary, AiRisks, LastInsightsGeneratedAt, CreatedAt, UpdatedAt,
    };

    static const RecordType& schema();

    // Every field at its default ("active", "green", "USD", "0EA5E9", "folder.fill", lists "[]").
    Project();
    // The designated initializer: defaults, then these six fields. Not inserted anywhere.
    static std::shared_ptr<Project> make(const QUuid& id, const QString& name, const std::optional<QUuid>& clientId,
                                         const QString& clientName, const QString& colorHex, const QString& iconName);

    QUuid id() const { return uuidValue(Id); }
    void setId(const QUuid& value) { setValue(Id, value); }
    QString name() const { return textValue(Name); }
    void setName(const QString& value) { setValue(Name, storedText(value)); }
    QString projectDescription() const { return textValue(ProjectDescription); }
    void setProjectDescription(const QString& value) { setValue(ProjectDescription, storedText(value)); }
    std::optional<QUuid> clientId() const { return optionalUuidValue(ClientId); }
    void setClientId(const std::optional<QUuid>& value) { setOptional(ClientId, value); }
    QString clientName() const { return textValue(ClientName); }
    void setClientName(const QString& value) { setValue(ClientName, storedText(value)); }
    QString statusRaw() const { return textValue(StatusRaw); }
    void setStatusRaw(const QString& value) { setValue(StatusRaw, storedText(value)); }
    QString healthRaw() const { return textValue(HealthRaw); }
    void setHealthRaw(const QString& value) { setValue(HealthRaw, storedText(value)); }
    double progress() const { return doubleValue(Progress); }
    void setProgress(double value) { setValue(Progress, value); }
    std::optional<QDateTime> startDate() const { return optionalDateValue(StartDate); }
    void setStartDate(const std::optional<QDateTime>& value) { setOptional(StartDate, value); }
    std::optional<QDateTime> targetEndDate() const { return optionalDateValue(TargetEndDate); }
    void setTargetEndDate(const std::optional<QDateTime>& value) { setOptional(TargetEndDate, value); }
    std::optional<QDateTime> actualEndDate() const { return optionalDateValue(ActualEndDate); }
    void setActualEndDate(const std::optional<QDateTime>& value) { setOptional(ActualEndDate, value); }
    QString colorHex() const { return textValue(ColorHex); }
    void setColorHex(const QString& value) { setValue(ColorHex, storedText(value)); }
    QString iconName() const { return textValue(IconName); }
    void setIconName(const QString& value) { setValue(IconName, storedText(value)); }
    bool isFavorite() const { return boolValue(IsFavorite); }
    void setIsFavorite(bool value) { setValue(IsFavorite, value); }
    std::optional<QUuid> leadContactId() const { return optionalUuidValue(LeadContactId); }
    void setLeadContactId(const std::optional<QUuid>& value) { setOptional(LeadContactId, value); }
    QString teamMemberIDsJSON() const { return textValue(TeamMemberIDsJSON); }
    void setTeamMemberIDsJSON(const QString& value) { setValue(TeamMemberIDsJSON, storedText(value)); }
    QString tagsString() const { return textValue(TagsString); }
    void setTagsString(const QString& value) { setValue(TagsString, storedText(value)); }
    QString projectType() const { return textValue(ProjectType); }
    void setProjectType(const QString& value) { setValue(ProjectType, storedText(value)); }
    std::optional<double> budgetHours() const { return optionalDoubleValue(BudgetHours); }
    void setBudgetHours(const std::optional<double>& value) { setOptional(BudgetHours, value); }
    std::optional<double> budgetCurrencyAmount() const { return optionalDoubleValue(BudgetCurrencyAmount); }
    void setBudgetCurrencyAmount(const std::optional<double>& value) { setOptional(BudgetCurrencyAmount, value); }
    QString budgetCurrencyCode() const { return textValue(BudgetCurrencyCode); }
    void setBudgetCurrencyCode(const QString& value) { setValue(BudgetCurrencyCode, storedText(value)); }
    QString notes() const { return textValue(Notes); }
    void setNotes(const QString& value) { setValue(Notes, storedText(value)); }
    QString milestonesJSON() const { return textValue(MilestonesJSON); }
    void setMilestonesJSON(const QString& value) { setValue(MilestonesJSON, storedText(value)); }
    QString risksJSON() const { return textValue(RisksJSON); }
    void setRisksJSON(const QString& value) { setValue(RisksJSON, storedText(value)); }
    QString manualDecisionsJSON() const { return textValue(ManualDecisionsJSON); }
    void setManualDecisionsJSON(const QString& value) { setValue(ManualDecisionsJSON, storedText(value)); }
    QString documentsJSON() const { return textValue(DocumentsJSON); }
    void setDocumentsJSON(const QString& value) { setValue(DocumentsJSON, storedText(value)); }
    QString standaloneActionItemsJSON() const { return textValue(StandaloneActionItemsJSON); }
    void setStandaloneActionItemsJSON(const QString& value) { setValue(StandaloneActionItemsJSON, storedText(value)); }
    QString aiSummary() const { return textValue(AiSummary); }
    void setAiSummary(const QString& value) { setValue(AiSummary, storedText(value)); }
    QString aiRisks() const { return textValue(AiRisks); }
    void setAiRisks(const QString& value) { setValue(AiRisks, storedText(value)); }
    std::optional<QDateTime> lastInsightsGeneratedAt() const { return optionalDateValue(LastInsightsGeneratedAt); }
    void setLastInsightsGeneratedAt(const std::optional<QDateTime>& value) { setOptional(LastInsightsGeneratedAt, value); }
    QDateTime createdAt() const { return dateValue(CreatedAt); }
    void setCreatedAt(const QDateTime& value) { setValue(CreatedAt, value); }
    QDateTime updatedAt() const { return dateValue(UpdatedAt); }
    void setUpdatedAt(const QDateTime& value) { setValue(UpdatedAt, value); }

    // Typed views of the raw-text fields: unknown text reads as active / green. Assigning stores
    // the raw text and then sets `updatedAt`.
    ProjectStatus status() const;
    void setStatus(ProjectStatus value);
    ProjectHealth health() const;
    void setHealth(ProjectHealth value);

    // The typed lists. Reading never fails (undecodable text reads as empty). Writing stores the
    // compact JSON ("[]" when it cannot be encoded) and then sets `updatedAt`, even when the text
    // did not change. A write over stored text that holds items but cannot be decoded is refused
    // (logged, nothing changes) and returns false, so those items are not lost.
    QList<QUuid> teamMemberIDs() const;
    bool setTeamMemberIDs(const QList<QUuid>& ids);
    QList<ProjectMilestone> milestones() const;
    bool setMilestones(const QList<ProjectMilestone>& values);
    QList<ProjectRisk> risks() const;
    bool setRisks(const QList<ProjectRisk>& values);
    QList<ProjectDecision> manualDecisions() const;
    bool setManualDecisions(const QList<ProjectDecision>& values);
    QList<ProjectDocumentRef> documents() const;
    bool setDocuments(const QList<ProjectDocumentRef>& values);
    QList<ProjectActionItem> standaloneActionItems() const;
    bool setStandaloneActionItems(const QList<ProjectActionItem>& values);

    // `tagsString` split at ",", each piece trimmed of spaces and tabs, empty pieces dropped;
    // order and duplicates kept.
    QStringList tags() const;
    // Whole days from now to `targetEndDate` in the local calendar and time zone, truncated
    // toward zero (negative once passed); absent without a target date.
    std::optional<qint64> daysUntilTargetEnd() const;
    // The target date has passed by at least a whole day and the project is still planning,
    // active or on hold (unknown status text counts as active).
    bool isOverdue() const;
    // `progress` becomes the share of milestones whose `statusRaw` is exactly "completed"
    // (0 with none); then `updatedAt` is set.
    void recalculateProgress();

    // The five lists of thousands (a project fed for years, or by an import) decode for tens of
    // milliseconds. A list text at least `longListTextLength` long is decoded once and kept until
    // the text changes; a screen that must not wait has
    // `decodeLongLists` decode them on a worker first.
    static constexpr qsizetype longListTextLength = 32 * 1024;
    // The long list texts not decoded yet, as they are now (read on the project's own thread).
    struct UndecodedLists {
        QList<std::pair<int, QString>> texts;
        bool isEmpty() const { return texts.isEmpty(); }
    };
    UndecodedLists undecodedLongLists() const;
    // Decodes those texts and keeps each list for the reads of its text. May run on a worker
    // while the project is used on its own thread: it touches the kept lists alone.
    void decodeLongLists(const UndecodedLists& lists) const;

private:
    bool storeListText(int field, bool storedTextDecodes, const QString& text);
    template <typename T, typename Decode>
    QList<T> readList(int field, Decode decode) const;
    template <typename T, typename Decode, typename Encode>
    bool writeList(int field, const QList<T>& values, Decode decode, Encode encode);

    KeptLists m_keptLists;
};

}  // namespace tanvo
