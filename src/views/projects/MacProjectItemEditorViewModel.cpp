/*
 * Backs one editor sheet that serves milestones, risks, tasks, decisions and documents, told apart
 * by the text in m_kind. Setting the workspace or the kind runs load, which resets the defaults
 * and copies in the item being edited, if the workspace's open sheet is an edit sheet of that
 * kind. save builds the matching record and hands it to the workspace. A document with a picked
 * file takes a longer path: it is indexed asynchronously by the shared MacPDFIndexService first,
 * and a shared cancel flag decides whether the result is kept once the wait ends.
 */
#include "views/projects/MacProjectItemEditorViewModel.h"

#include "integrations/search/MacPDFIndexService.h"
#include "platform/DateFormat.h"
#include "platform/Dates.h"
#include "platform/DomainError.h"
#include "platform/Ids.h"
#include "platform/Log.h"
#include "platform/Text.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>


namespace tanvo {

namespace {

// Due dates proposed for a new item, counted from the moment load runs: 7 × 86,400 s and 3 ×
// 86,400 s. They are stored only while m_hasDueDate is on.
constexpr qint64 milestoneDueSeconds = 604'800;  // seven days
constexpr qint64 taskDueSeconds = 259'200;       // three days

// The fixed texts, symbol and accent color of one kind. The pointers refer to string literals, so
// a copy stays valid for the whole run.
struct KindLook {
    const char* newTitle;
    const char* editTitle;
    const char* symbol;
    const char* accent;
    const char* placeholder;
};

// Any kind not named here gets the document look, just as the last branch of save builds a
// document. Decisions and documents repeat one title because load never puts them in edit mode.
KindLook look(const QString& kind)
{
    if (kind == QStringLiteral("milestone"))
        return {"New Milestone", "Edit Milestone", "flag.checkered", "5856D6", "e.g. UAT sign-off"};
    if (kind == QStringLiteral("risk"))
        return {"New Risk", "Edit Risk", "exclamationmark.triangle.fill", "FF9500", "e.g. Vendor availability for cutover"};
    if (kind == QStringLiteral("task"))
        return {"New Task", "Edit Task", "checklist", "007AFF", "What needs to be done?"};
    if (kind == QStringLiteral("decision"))
        return {"Log Decision", "Log Decision", "checkmark.seal", "AF52DE", "e.g. Going with NetSuite-native pricing model"};
    return {"Add Document", "Add Document", "doc.badge.plus", "30B0C7", "e.g. Statement of Work"};
}

// Swaps the calendar day in local time and keeps the local clock time. At UTC-5, 2 March 02:00 UTC
// is 1 March 21:00 local; picking the 5th gives 5 March 21:00 local, which is 6 March 02:00 UTC.
QDateTime withDay(const QDateTime& time, const QDate& day)
{
    QDateTime local = time.toLocalTime();
    local.setDate(day);
    return local.toUTC();
}

}  // namespace

MacProjectItemEditorViewModel::MacProjectItemEditorViewModel(QObject* parent) : QObject(parent)
{
    m_madeAt = Dates::now();
    // canSave, indexStatus and indexProgress read the shared service, so its changes are passed on
    // as formChanged. Without this, Save would not be seen to become available when another
    // document finishes indexing.
    connect(&MacPDFIndexService::shared(), &MacPDFIndexService::isIndexingChanged, this, &MacProjectItemEditorViewModel::formChanged);
    connect(&MacPDFIndexService::shared(), &MacPDFIndexService::statusMessageChanged, this, &MacProjectItemEditorViewModel::formChanged);
    connect(&MacPDFIndexService::shared(), &MacPDFIndexService::indexingProgressChanged, this, &MacProjectItemEditorViewModel::formChanged);
}

// The running saveDocument holds its own shared_ptr to this flag, so it can still read it after
// the editor is gone.
MacProjectItemEditorViewModel::~MacProjectItemEditorViewModel()
{
    // A sheet that goes away while its file is being indexed leaves nothing behind.
    if (m_isIndexing)
        *m_cancelled = true;
}

// The workspace and the kind may be set in either order: each change reloads, and load finds an
// item to edit only once both fit. The workspace's sheet and its editing item must be in place by
// then, because load reads them at that moment.
void MacProjectItemEditorViewModel::setWorkspace(MacProjectDetailViewModel* workspace)
{
    if (workspace == m_workspace)
        return;
    m_workspace = workspace;
    load();
}

void MacProjectItemEditorViewModel::setKind(const QString& kind)
{
    if (kind == m_kind)
        return;
    m_kind = kind;
    load();
}

void MacProjectItemEditorViewModel::load()
{
    const bool isMilestone = m_kind == QStringLiteral("milestone");
    m_dueDate = Dates::now().addSecs(isMilestone ? milestoneDueSeconds : taskDueSeconds);
    // m_status serves milestones and risks, whose raw values come from different enums, so the
    // default depends on the kind.
    m_status = isMilestone ? rawValue(MilestoneStatus::upcoming) : rawValue(RiskStatus::open);
    m_milestone.reset();
    m_risk.reset();
    m_task.reset();
    m_isEditing = false;
    // Kind and sheet must both match. An item still held by the workspace is therefore not picked
    // up by a sheet meant for a new one. At most one of the three items can be set, as each needs
    // a different kind.
    if (m_workspace && isMilestone && m_workspace->sheet() == QStringLiteral("editMilestone"))
        m_milestone = m_workspace->editingMilestone();
    if (m_workspace && m_kind == QStringLiteral("risk") && m_workspace->sheet() == QStringLiteral("editRisk"))
        m_risk = m_workspace->editingRisk();
    if (m_workspace && m_kind == QStringLiteral("task") && m_workspace->sheet() == QStringLiteral("editTask"))
        m_task = m_workspace->editingTask();
    if (m_milestone) {
        m_isEditing = true;
        m_itemTitle = m_milestone->title;
        m_details = m_milestone->details;
        // An item without a due date leaves the proposed day in m_dueDate for the picker.
        if (m_milestone->dueDate) {
            m_dueDate = *m_milestone->dueDate;
            m_hasDueDate = true;
        }
        // Status text that matches no known value opens as upcoming, and a later save writes that
        // value back.
        m_status = rawValue(milestoneStatusFromRaw(m_milestone->statusRaw).value_or(MilestoneStatus::upcoming));
        m_person = m_milestone->owner;
    }
    if (m_risk) {
        m_isEditing = true;
        m_itemTitle = m_risk->title;
        m_details = m_risk->details;
        // Unknown severity text opens as medium and unknown status text as open; saving then
        // stores those values.
        m_severity = rawValue(riskSeverityFromRaw(m_risk->severityRaw).value_or(RiskSeverity::medium));
        m_status = rawValue(riskStatusFromRaw(m_risk->statusRaw).value_or(RiskStatus::open));
        m_person = m_risk->owner;
        m_mitigation = m_risk->mitigation;
    }
    if (m_task) {
        m_isEditing = true;
        m_itemTitle = m_task->title;
        m_person = m_task->assignee;
        if (m_task->dueDate) {
            m_dueDate = *m_task->dueDate;
            m_hasDueDate = true;
        }
        // A priority text the menu does not offer opens as Normal and is saved as "normal".
        const QString priority = m_task->priorityRaw;
        m_priority = priority == QStringLiteral("low") || priority == QStringLiteral("high") ? priority : QStringLiteral("normal");
        m_notes = m_task->notes;
    }
    // Emitted last, when the defaults and the loaded item are all in place.
    emit setupChanged();
    emit formChanged();
}

QString MacProjectItemEditorViewModel::title() const
{
    const KindLook kind = look(m_kind);
    return QString::fromUtf8(m_isEditing ? kind.editTitle : kind.newTitle);
}

QString MacProjectItemEditorViewModel::symbol() const { return QString::fromLatin1(look(m_kind).symbol); }
QString MacProjectItemEditorViewModel::accentHex() const { return QString::fromLatin1(look(m_kind).accent); }
QString MacProjectItemEditorViewModel::titlePlaceholder() const { return QString::fromUtf8(look(m_kind).placeholder); }

QString MacProjectItemEditorViewModel::dueDateText() const { return DateFormat::abbreviatedDate(m_dueDate); }
void MacProjectItemEditorViewModel::setDueDay(const QDate& day) { setDueDate(withDay(m_dueDate, day)); }
QString MacProjectItemEditorViewModel::madeAtText() const { return DateFormat::abbreviatedDate(m_madeAt); }
void MacProjectItemEditorViewModel::setMadeDay(const QDate& day) { setMadeAt(withDay(m_madeAt, day)); }

QString MacProjectItemEditorViewModel::pickedFileName() const
{
    return m_pickedFile.isEmpty() ? QString() : QFileInfo(m_pickedFile).fileName();
}

// A URL that is not a local file is ignored and the earlier pick stays. The file name fills the
// title only while that is blank, so typed text is never replaced. Only the last suffix is
// dropped: "contract.v2.pdf" gives "contract.v2".
void MacProjectItemEditorViewModel::pickFile(const QUrl& url)
{
    if (!url.isLocalFile())
        return;
    m_pickedFile = url.toLocalFile();
    if (Text::trimmedOfSpacesAndTabs(m_itemTitle).isEmpty())
        m_itemTitle = QFileInfo(m_pickedFile).completeBaseName();
    emit formChanged();
}

// A title taken from the file name stays. Saving now adds the document without indexing.
void MacProjectItemEditorViewModel::clearPickedFile()
{
    m_pickedFile.clear();
    emit formChanged();
}

QVariantList MacProjectItemEditorViewModel::statusOptions() const
{
    QVariantList options;
    if (m_kind == QStringLiteral("milestone")) {
        // Both arrays are matched by position to allMilestoneStatuses() and must have its order
        // and length. A new status needs an entry in each, because the loop runs to the size of
        // that list.
        const char* symbols[] = {"circle", "circle.lefthalf.filled", "checkmark.circle.fill", "exclamationmark.triangle.fill"};
        const char* titles[] = {"Upcoming", "In Progress", "Completed", "Missed"};
        const auto statuses = allMilestoneStatuses();
        for (qsizetype i = 0; i < statuses.size(); ++i)
            options.append(QVariantMap{{QStringLiteral("raw"), rawValue(statuses[i])}, {QStringLiteral("title"), QString::fromLatin1(titles[i])},
                                       {QStringLiteral("symbol"), QString::fromLatin1(symbols[i])}});
    } else {
        for (RiskStatus status : allRiskStatuses())
            options.append(QVariantMap{{QStringLiteral("raw"), rawValue(status)}, {QStringLiteral("title"), Text::capitalizedFirst(rawValue(status))}});
    }
    return options;
}

QVariantList MacProjectItemEditorViewModel::severityOptions() const
{
    // One color for each entry of allRiskSeverities(), in the same order; extend both together.
    const char* colors[] = {"10B981", "F59E0B", "EF4444", "B91C1C"};
    QVariantList options;
    const auto severities = allRiskSeverities();
    for (qsizetype i = 0; i < severities.size(); ++i)
        options.append(QVariantMap{{QStringLiteral("raw"), rawValue(severities[i])}, {QStringLiteral("title"), Text::capitalizedFirst(rawValue(severities[i]))},
                                   {QStringLiteral("color"), QString::fromLatin1(colors[i])}});
    return options;
}

// These raw values are the ones load recognizes; a priority added here must be added there too, or
// it would reopen as "normal".
QVariantList MacProjectItemEditorViewModel::priorityOptions() const
{
    return {QVariantMap{{QStringLiteral("raw"), QStringLiteral("low")}, {QStringLiteral("title"), QStringLiteral("Low")}, {QStringLiteral("color"), QStringLiteral("94A3B8")}},
            QVariantMap{{QStringLiteral("raw"), QStringLiteral("normal")}, {QStringLiteral("title"), QStringLiteral("Normal")}, {QStringLiteral("color"), QStringLiteral("0EA5E9")}},
            QVariantMap{{QStringLiteral("raw"), QStringLiteral("high")}, {QStringLiteral("title"), QStringLiteral("High")}, {QStringLiteral("color"), QStringLiteral("EF4444")}}};
}

QStringList MacProjectItemEditorViewModel::teamMemberIDs() const
{
    QStringList ids;
    if (m_workspace) {
        for (const QUuid& id : m_workspace->teamMemberIDs())
            ids.append(uuidText(id));
    }
    return ids;
}

// Only documents wait for indexing; the other kinds can be saved meanwhile. The own flag covers
// the whole run of saveDocument, so a second Save cannot start in between, and the service's flag
// covers indexing begun elsewhere.
bool MacProjectItemEditorViewModel::canSave() const
{
    if (Text::isBlank(m_itemTitle))
        return false;
    return m_kind != QStringLiteral("document") || (!m_isIndexing && !MacPDFIndexService::shared().isIndexing());
}

bool MacProjectItemEditorViewModel::isIndexRunning() const
{
    return MacPDFIndexService::shared().isIndexing();
}

double MacProjectItemEditorViewModel::indexProgress() const
{
    // Keeps a progress bar within its range: a reported 1.2 shows as 1.0.
    return qBound(0.0, MacPDFIndexService::shared().indexingProgress(), 1.0);
}

QString MacProjectItemEditorViewModel::indexStatus() const
{
    if (!isIndexRunning())
        return {};
    // Save waits for any indexing, also one started elsewhere: the line says why.
    if (!m_isIndexing)
        return QStringLiteral("Another document is being indexed. Save is available when it finishes.");
    const QString message = MacPDFIndexService::shared().statusMessage();
    return message.isEmpty() ? QStringLiteral("Indexing document…") : message;
}

// Follows the branch saveDocument will take: without a picked file nothing is indexed.
QString MacProjectItemEditorViewModel::saveTitle() const
{
    return m_kind == QStringLiteral("document") && !m_pickedFile.isEmpty() ? QStringLiteral("Index & Save") : QStringLiteral("Save");
}

void MacProjectItemEditorViewModel::save()
{
    if (!canSave() || !m_workspace)
        return;
    if (m_kind == QStringLiteral("milestone")) {
        // Starting from the loaded milestone carries over the fields this form does not set.
        // Without one, a default record is filled and added instead of updated.
        ProjectMilestone milestone = m_milestone.value_or(ProjectMilestone());
        milestone.title = m_itemTitle;
        milestone.details = m_details;
        milestone.dueDate = m_hasDueDate ? std::optional<QDateTime>(m_dueDate) : std::nullopt;
        milestone.setStatus(milestoneStatusFromRaw(m_status).value_or(MilestoneStatus::upcoming));
        milestone.owner = m_person;
        if (m_milestone)
            m_workspace->updateMilestone(milestone);
        else
            m_workspace->addMilestone(milestone);
    } else if (m_kind == QStringLiteral("risk")) {
        ProjectRisk risk = m_risk.value_or(ProjectRisk());
        risk.title = m_itemTitle;
        risk.details = m_details;
        risk.severityRaw = m_severity;
        risk.setStatus(riskStatusFromRaw(m_status).value_or(RiskStatus::open));
        risk.owner = m_person;
        risk.mitigation = m_mitigation;
        if (m_risk)
            m_workspace->updateRisk(risk);
        else
            m_workspace->addRisk(risk);
    } else if (m_kind == QStringLiteral("task")) {
        // An edited task keeps its identifier, its completion and its creation time.
        ProjectActionItem task = m_task.value_or(ProjectActionItem());
        task.title = m_itemTitle;
        task.assignee = m_person;
        task.dueDate = m_hasDueDate ? std::optional<QDateTime>(m_dueDate) : std::nullopt;
        task.priorityRaw = m_priority;
        task.notes = m_notes;
        if (m_task)
            m_workspace->updateTask(task);
        else
            m_workspace->addTask(task);
    } else if (m_kind == QStringLiteral("decision")) {
        // Decisions are only ever added here, so there is no loaded one to start from.
        ProjectDecision decision;
        decision.summary = m_itemTitle;
        decision.rationale = m_details;
        decision.madeBy = m_person;
        decision.madeAt = m_madeAt;
        m_workspace->addDecision(decision);
    } else {
        // The task is not awaited. The coroutine runs up to its first suspension and continues on
        // its own, so save can return before the document has been added.
        saveDocument();
    }
}

// The editor may be destroyed while the coroutine waits for the index. What is needed after the
// wait is therefore held in locals, and members are touched again only once self is known to be
// alive.
QCoro::Task<void> MacProjectItemEditorViewModel::saveDocument()
{
    QPointer<MacProjectItemEditorViewModel> self(this);
    ProjectDocumentRef document;
    document.title = Text::trimmedOfSpacesAndTabs(m_itemTitle);
    document.urlString = m_urlString;
    document.notes = m_notes;
    // Nothing has suspended since save checked m_workspace, so it can be used here without another
    // test.
    if (m_pickedFile.isEmpty()) {
        m_workspace->addDocument(document);
        co_return;
    }
    const QString path = m_pickedFile;
    // The index entry is filed under the document's own identifier, which lets the cancel path
    // below remove exactly that entry.
    const QString documentID = uuidText(document.id);
    const std::shared_ptr<bool> cancelled = m_cancelled;
    m_indexingError.clear();
    // Set before formChanged, so that listeners reading canSave already find it false.
    m_isIndexing = true;
    emit formChanged();
    QString failure;
    std::optional<MacIndexedPDFMetadata> indexed;
    // An unreadable file never reaches the service, but it leaves through the same failure path as
    // an indexing error.
    if (!QFileInfo(path).isReadable()) {
        failure = QStringLiteral("The file couldn't be read.");
    } else {
        try {
            // The index reads the file itself, on a worker and bounded in size.
            QCoro::Task<MacIndexedPDFMetadata> indexing = MacPDFIndexService::shared().indexDocument(path, documentID, document.title);
            const MacIndexedPDFMetadata metadata = co_await std::move(indexing);
            indexed = metadata;
        } catch (const std::exception& error) {
            failure = errorDescription(error);
        }
    }
    // Tested before self on purpose. A destroyed editor has set this flag, and its finished entry
    // must still be taken out of the index; returning on a null self first would leave it there.
    // This block uses only locals and the shared service.
    if (*cancelled) {
        // The sheet was cancelled meanwhile: nothing is added, and nothing stays in the index.
        if (indexed)
            MacPDFIndexService::shared().removeDocument(documentID);
        co_return;
    }
    if (!self)
        co_return;
    m_isIndexing = false;
    // On failure no document is added. The message is kept for display, and with m_isIndexing off
    // again the user can retry.
    if (!indexed) {
        m_indexingError = failure;
        emit formChanged();
        co_return;
    }
    emit formChanged();
    // Links the document to its index entry, which was created under the text form of the same
    // identifier.
    document.pdfDocumentID = document.id;
    // What the user typed wins; the stored location and the generated note only fill fields left
    // empty.
    if (document.urlString.isEmpty() && indexed->storedURL)
        document.urlString = indexed->storedURL->toString();
    if (document.notes.isEmpty())
        document.notes = QStringLiteral("Indexed ") + indexed->kindLabel() + QStringLiteral(" • ") + indexed->sizeSummary();
    // Tested again because the check in save was made before the wait.
    if (m_workspace)
        m_workspace->addDocument(document);
}

// The flag is set before the sheet closes, so an indexing run that ends afterwards adds nothing.
// The run itself is not interrupted; its result is discarded when it arrives.
void MacProjectItemEditorViewModel::cancel()
{
    if (m_isIndexing)
        *m_cancelled = true;
    if (m_workspace)
        m_workspace->closeSheet();
}

// Deletes the workspace's current editing item, not the copy held here. Every kind other than
// milestone that passes showsDelete() is treated as a risk, so offering deletion for a further
// kind needs a branch of its own.
void MacProjectItemEditorViewModel::remove()
{
    if (!m_workspace || !showsDelete())
        return;
    if (m_kind == QStringLiteral("milestone"))
        m_workspace->deleteEditingMilestone();
    else
        m_workspace->deleteEditingRisk();
}

}  // namespace tanvo
