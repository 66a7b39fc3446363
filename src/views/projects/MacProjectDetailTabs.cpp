// The decisions, risks, milestones, notes, documents and insights tabs of the project
// workspace: their rows, their edits of the project's lists, and the status report card.
#include "views/projects/MacProjectDetailViewModel.h"

#include "analysis/reports/MacProjectIntelligenceService.h"
#include "integrations/search/MacPDFIndexService.h"
#include "models/Meeting.h"
#include "models/Project.h"
#include "models/VectorDocument.h"
#include "platform/DateFormat.h"
#include "platform/Dates.h"
#include "platform/DomainError.h"
#include "platform/Ids.h"
#include "platform/Text.h"
#include "store/ProjectService.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QLocale>
#include <QUrl>

#include <algorithm>

namespace tanvo {

namespace {

// How a milestone status is drawn: a symbol name, a hex color of six digits without the leading #,
// and the text beside it.
struct MilestoneLook {
    QString symbol, color, text;
};

// A raw text that matches no status is drawn as upcoming, so a row has a symbol and a text
// whatever was stored. The stored text itself is not changed.
MilestoneLook milestoneLook(const QString& raw)
{
    switch (milestoneStatusFromRaw(raw).value_or(MilestoneStatus::upcoming)) {
    case MilestoneStatus::upcoming: return {QStringLiteral("circle"), QStringLiteral("94A3B8"), QStringLiteral("Upcoming")};
    case MilestoneStatus::inProgress: return {QStringLiteral("circle.lefthalf.filled"), QStringLiteral("0EA5E9"), QStringLiteral("In Progress")};
    case MilestoneStatus::completed: return {QStringLiteral("checkmark.circle.fill"), QStringLiteral("10B981"), QStringLiteral("Completed")};
    case MilestoneStatus::missed: return {QStringLiteral("exclamationmark.triangle.fill"), QStringLiteral("EF4444"), QStringLiteral("Missed")};
    }
    // Reached only by a value outside the enumerators. The switch has no default, so a compiler
    // can warn when a status is added and has no look yet.
    return {};
}

QString severityColor(RiskSeverity severity)
{
    switch (severity) {
    case RiskSeverity::low: return QStringLiteral("10B981");
    case RiskSeverity::medium: return QStringLiteral("F59E0B");
    case RiskSeverity::high: return QStringLiteral("EF4444");
    case RiskSeverity::critical: return QStringLiteral("B91C1C");
    }
    return {};
}

// A missing date gives an empty text here, where the overview's dateOrDash gives a dash.
QString dateText(const std::optional<QDateTime>& date)
{
    return date ? DateFormat::abbreviatedDate(*date) : QString();
}

// The byte count in kilobytes or megabytes only, as the file-size style writes it.
QString fileSizeText(qint64 bytes)
{
    const QLocale locale;
    // The units are decimal, not 1024-based. 1 gives "1 byte", 999 gives "999 bytes", 1,499 rounds
    // to "1 KB" and 1,500 to "2 KB"; 2,500,000 gives 2.5 MB with the decimal mark of the locale.
    if (bytes < 1000)
        return locale.toString(bytes) + (bytes == 1 ? QStringLiteral(" byte") : QStringLiteral(" bytes"));
    if (bytes < 1000 * 1000)
        return locale.toString(qRound64(bytes / 1000.0)) + QStringLiteral(" KB");
    return locale.toString(bytes / 1.0e6, 'f', 1) + QStringLiteral(" MB");
}

// Sorts its own copy and hands it back, so the project's stored order is not touched. The sort is
// stable: milestones that compare equal keep the order they were stored in.
QList<ProjectMilestone> byDueDate(QList<ProjectMilestone> milestones)
{
    std::stable_sort(milestones.begin(), milestones.end(), &ProjectService::milestoneDueDateOrder);
    return milestones;
}

}  // namespace

// Brings the tab lists up to date after a change of the project, its meetings or the document
// index. Each entry of m_tabRows carries the member function that makes its rows, so a new tab
// list needs an entry there and no change here.
void MacProjectDetailViewModel::deriveTabRows()
{
    // A list whose tab was never shown is derived when it first is: a project of thousands of
    // decisions and risks opens on its Overview without making a row of them.
    for (TabRows& list : m_tabRows) {
        if (list.isRead)
            (this->*list.derive)();
        else
            list.isStale = true;
    }
}

// Makes the rows of one list on first demand. From then on isRead stays set, and deriveTabRows
// derives the list directly on each change, so later calls find nothing to do.
void MacProjectDetailViewModel::deriveIfStale(TabRowsList which)
{
    // The enumerator is the index, so the entries of m_tabRows have to stand in the order of
    // TabRowsList.
    TabRows& list = m_tabRows[std::size_t(which)];
    if (list.isStale || !list.isRead) {
        // The flags are set before the rows are made: should setting the rows lead back here, the
        // list already counts as current and is not derived a second time.
        list.isRead = true;
        list.isStale = false;
        (this->*list.derive)();
    }
}

// The decision rows are given the linked meetings as well as the project's own decisions, so they
// have to be derived again when either changes. Without a project the decisions are an empty list,
// which clears that part.
void MacProjectDetailViewModel::deriveDecisionRows()
{
    m_decisionRows.setDecisions(m_project ? m_project->manualDecisions() : QList<ProjectDecision>(), m_meetingRows.items());
}

// Builds one map per risk under the names in riskRoles and hands them over in a single setRows.
// Without a project the list stays empty and the old rows go.
void MacProjectDetailViewModel::deriveRiskRows()
{
    QList<QVariantMap> risks;
    if (m_project) {
        // Counts how often an id has come up, to keep the row keys distinct. Two risks with the
        // same id get keys ending in #0 and #1, while riskID stays the plain id that the actions
        // take.
        QHash<QUuid, int> seen;
        QList<ProjectRisk> shownRisks = m_project->risks();
        // Sorted on a copy, for display only. The sort is stable, so risks that compare equal keep
        // their stored order and do not jump about between two derivations.
        std::stable_sort(shownRisks.begin(), shownRisks.end(), ProjectRisk::displayOrder);
        // The statuses a risk can move to, made once for each status and shared by its rows.
        QHash<RiskStatus, QVariantList> choicesByStatus;
        for (RiskStatus status : allRiskStatuses()) {
            // The reference into the hash holds only as long as nothing is inserted; the inner
            // loop fills this one list and adds no other status.
            QVariantList& choices = choicesByStatus[status];
            for (RiskStatus choice : allRiskStatuses()) {
                // The present status is left out of its own choices: an open risk is offered each
                // status but open.
                if (choice != status)
                    choices.append(QVariantMap{{QStringLiteral("raw"), rawValue(choice)},
                                               {QStringLiteral("title"), Text::capitalizedFirst(rawValue(choice))}});
            }
        }
        for (const ProjectRisk& risk : shownRisks) {
            // A raw text that cannot be read falls back to medium severity and open status, for
            // the row alone: the risk keeps its stored text.
            const RiskSeverity severity = riskSeverityFromRaw(risk.severityRaw).value_or(RiskSeverity::medium);
            const RiskStatus status = riskStatusFromRaw(risk.statusRaw).value_or(RiskStatus::open);
            const QVariantList choices = choicesByStatus.value(status);
            const bool closed = status == RiskStatus::closed;
            risks.append({
                {QStringLiteral("key"), uuidText(risk.id) + u'#' + QString::number(seen[risk.id]++)},
                {QStringLiteral("riskID"), uuidText(risk.id)},
                {QStringLiteral("title"), risk.title},
                {QStringLiteral("details"), risk.details},
                {QStringLiteral("severityName"), Text::capitalizedFirst(rawValue(severity))},
                {QStringLiteral("severityColor"), severityColor(severity)},
                {QStringLiteral("statusName"), Text::capitalizedFirst(rawValue(status))},
                {QStringLiteral("statusSymbol"), closed ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle")},
                {QStringLiteral("statusColor"), closed ? QStringLiteral("34C759") : QString()},
                {QStringLiteral("owner"), risk.owner},
                {QStringLiteral("isClosed"), closed},
                {QStringLiteral("statusChoices"), choices},
            });
        }

    }
    m_riskRows.setRows(risks);
}

// Works like deriveRiskRows, with the rows in due date order and the same numbered keys for
// repeated ids.
void MacProjectDetailViewModel::deriveMilestoneRows()
{
    QList<QVariantMap> milestones;
    if (m_project) {
        QHash<QUuid, int> seen;
        for (const ProjectMilestone& milestone : byDueDate(m_project->milestones())) {
            const MilestoneLook look = milestoneLook(milestone.statusRaw);
            // Completion is read from the stored text, not from the look. A status that cannot be
            // read is therefore shown as upcoming and offers "Mark as completed", which is also
            // what toggleMilestoneCompletion does with it.
            const bool completed = milestone.statusRaw == rawValue(MilestoneStatus::completed);
            milestones.append({
                {QStringLiteral("key"), uuidText(milestone.id) + u'#' + QString::number(seen[milestone.id]++)},
                {QStringLiteral("milestoneID"), uuidText(milestone.id)},
                {QStringLiteral("title"), milestone.title},
                {QStringLiteral("details"), milestone.details},
                {QStringLiteral("dueText"), dateText(milestone.dueDate)},
                {QStringLiteral("owner"), milestone.owner},
                {QStringLiteral("statusSymbol"), look.symbol},
                {QStringLiteral("statusColor"), look.color},
                {QStringLiteral("statusText"), look.text},
                {QStringLiteral("isCompleted"), completed},
                {QStringLiteral("toggleToolTip"), completed ? QStringLiteral("Mark as incomplete") : QStringLiteral("Mark as completed")},
            });
        }

    }
    m_milestoneRows.setRows(milestones);
}

// Joins each document reference with what the PDF index knows of it. An indexed document shows its
// kind, size and age; one without an index entry shows its link. The rows therefore depend on the
// index too, whose change signal leads to deriveTabRows.
void MacProjectDetailViewModel::deriveDocumentRows()
{
    QList<QVariantMap> documents;
    if (m_project) {
        QHash<QUuid, int> seen;
        // One moment for the whole list, so two documents indexed at the same time get the same
        // age text.
        const QDateTime now = Dates::now();
        for (const ProjectDocumentRef& document : m_project->documents()) {
            const auto indexed = indexedDocument(document);
            QString detail = document.urlString;
            QString openURL;
            QString openToolTip;
            if (indexed) {
                detail = indexed->kindLabel() + QStringLiteral(" • ") + indexed->sizeSummary() + QStringLiteral(" • ")
                         + fileSizeText(indexed->fileSize) + QStringLiteral(" • indexed ")
                         + relativeDateTimeText(indexed->indexedAt, now);
                // The location noted with the index entry comes first; the index is asked for one
                // only when the entry has none.
                const auto file = indexed->storedURL ? indexed->storedURL : MacPDFIndexService::shared().storedFileURL(indexed->documentId);
                if (file) {
                    openURL = file->toString();
                    openToolTip = QStringLiteral("Open indexed document");
                }
            }
            // With no indexed file the reference's own link is used, if it parses as a URL. The
            // tooltip stays empty in that case, and a row with neither keeps an empty openURL,
            // which openDocument takes as nothing to open.
            if (openURL.isEmpty()) {
                const QUrl url(document.urlString);
                if (url.isValid() && !document.urlString.isEmpty())
                    openURL = document.urlString;
            }
            documents.append({
                {QStringLiteral("key"), uuidText(document.id) + u'#' + QString::number(seen[document.id]++)},
                {QStringLiteral("documentID"), uuidText(document.id)},
                {QStringLiteral("title"), document.title},
                {QStringLiteral("isIndexed"), indexed.has_value()},
                {QStringLiteral("detailText"), detail},
                {QStringLiteral("notes"), document.notes},
                {QStringLiteral("openURL"), openURL},
                {QStringLiteral("openToolTip"), openToolTip},
            });
        }
    }
    m_documentRows.setRows(documents);
}

// Empty in two cases: the reference names no PDF, or the index has no document under that id.
// Callers treat both as not indexed.
std::optional<MacIndexedPDFMetadata> MacProjectDetailViewModel::indexedDocument(const ProjectDocumentRef& document) const
{
    if (!document.pdfDocumentID)
        return std::nullopt;
    return MacPDFIndexService::shared().document(uuidText(*document.pdfDocumentID));
}

// --- Decisions, risks, milestones, documents ------------------------------------------------------

void MacProjectDetailViewModel::deleteProjectDecision(const QString& decisionID)
{
    // The identifiers come from the rows as text. One that cannot be parsed ends the call before
    // anything is changed or saved.
    const auto id = uuidFromText(decisionID);
    if (!m_project || !id)
        return;
    auto decisions = m_project->manualDecisions();
    decisions.removeIf([&](const ProjectDecision& decision) { return decision.id == *id; });
    m_project->setManualDecisions(decisions);
    save();
}

// Takes the `raw` value of one of the row's statusChoices. An unreadable id or status, or a risk
// that is no longer in the list, ends the call without a save.
void MacProjectDetailViewModel::setRiskStatus(const QString& riskID, const QString& raw)
{
    const auto id = uuidFromText(riskID);
    const auto status = riskStatusFromRaw(raw);
    if (!m_project || !id || !status)
        return;
    auto risks = m_project->risks();
    const auto found = std::find_if(risks.begin(), risks.end(), [&](const ProjectRisk& risk) { return risk.id == *id; });
    if (found == risks.end())
        return;
    // The iterator points into the local copy: the change reaches the project only through
    // setRisks below.
    found->setStatus(*status);
    m_project->setRisks(risks);
    save();
}

// The row's own delete: it takes the id from the row, where deleteEditingRisk takes the item of
// the open editor, and it leaves the sheet alone.
void MacProjectDetailViewModel::deleteRisk(const QString& riskID)
{
    const auto id = uuidFromText(riskID);
    if (!m_project || !id)
        return;
    auto risks = m_project->risks();
    risks.removeIf([&](const ProjectRisk& risk) { return risk.id == *id; });
    m_project->setRisks(risks);
    save();
}

void MacProjectDetailViewModel::editRisk(const QString& riskID)
{
    const auto id = uuidFromText(riskID);
    if (!m_project || !id)
        return;
    for (const ProjectRisk& risk : m_project->risks()) {
        if (risk.id == *id) {
            // The editor reads the item when it is made, as soon as the sheet is named: the item
            // is in place first, and a sheet already open for another one is made anew.
            closeSheet();
            // A copy of the risk, so typing in the editor does not touch the project until
            // updateRisk is handed the result.
            m_editingRisk = risk;
            setSheet(QStringLiteral("editRisk"));
            return;
        }
    }
}

void MacProjectDetailViewModel::editMilestone(const QString& milestoneID)
{
    const auto id = uuidFromText(milestoneID);
    if (!m_project || !id)
        return;
    for (const ProjectMilestone& milestone : m_project->milestones()) {
        if (milestone.id == *id) {
            // The editor reads the item when it is made, as soon as the sheet is named: the item
            // is in place first, and a sheet already open for another one is made anew.
            closeSheet();
            // Has to follow closeSheet, since leaving the sheet resets the item. The close is
            // needed too: setSheet ignores a name that is already current, so going straight from
            // one milestone to another would send no signal.
            m_editingMilestone = milestone;
            setSheet(QStringLiteral("editMilestone"));
            return;
        }
    }
}

void MacProjectDetailViewModel::editTask(const QString& taskID)
{
    const auto id = uuidFromText(taskID);
    if (!m_project || !id)
        return;
    // Only the project's own tasks are searched; tasks that came out of a meeting are not found
    // here and open no sheet.
    for (const ProjectActionItem& task : m_project->standaloneActionItems()) {
        if (task.id == *id) {
            // The editor reads the item when it is made, as soon as the sheet is named: the item
            // is in place first, and a sheet already open for another one is made anew.
            closeSheet();
            m_editingTask = task;
            setSheet(QStringLiteral("editTask"));
            return;
        }
    }
}

// Flips between completed and in progress. The status before completion is not remembered: an
// upcoming milestone that is ticked and unticked ends as in progress. Ticking a missed one makes
// it completed.
void MacProjectDetailViewModel::toggleMilestoneCompletion(const QString& milestoneID)
{
    const auto id = uuidFromText(milestoneID);
    if (!m_project || !id)
        return;
    auto milestones = m_project->milestones();
    const auto found = std::find_if(milestones.begin(), milestones.end(), [&](const ProjectMilestone& m) { return m.id == *id; });
    if (found == milestones.end())
        return;
    const bool completed = found->statusRaw == rawValue(MilestoneStatus::completed);
    found->setStatus(completed ? MilestoneStatus::inProgress : MilestoneStatus::completed);
    m_project->setMilestones(milestones);
    // A toggle changes how many milestones are completed, so the progress is worked out again
    // before the save writes both.
    m_project->recalculateProgress();
    save();
}

void MacProjectDetailViewModel::deleteProjectDocument(const QString& documentID)
{
    const auto id = uuidFromText(documentID);
    if (!m_project || !id)
        return;
    auto documents = m_project->documents();
    // The index entries are removed while the references are still at hand, since pdfDocumentID is
    // the only way from a reference to its entry and goes with it below.
    for (const ProjectDocumentRef& document : documents) {
        if (document.id == *id && document.pdfDocumentID)
            MacPDFIndexService::shared().removeDocument(uuidText(*document.pdfDocumentID));
    }
    documents.removeIf([&](const ProjectDocumentRef& document) { return document.id == *id; });
    m_project->setDocuments(documents);
    save();
}

// Opens what the row was derived with, so the choice between the indexed file and the link is made
// in one place, deriveDocumentRows.
void MacProjectDetailViewModel::openDocument(const QString& documentID)
{
    for (const QVariantMap& row : documentRows()->rows()) {
        if (row.value(QStringLiteral("documentID")).toString() != documentID)
            continue;
        const QString url = row.value(QStringLiteral("openURL")).toString();
        if (!url.isEmpty())
            QDesktopServices::openUrl(QUrl(url));
        // The first row with the id settles it: one without a URL opens nothing, and no later row
        // is tried.
        return;
    }
}

void MacProjectDetailViewModel::chatWithDocument(const QString& documentID)
{
    const auto id = uuidFromText(documentID);
    if (!m_project || !id)
        return;
    for (const ProjectDocumentRef& document : m_project->documents()) {
        if (document.id != *id)
            continue;
        if (const auto indexed = indexedDocument(document)) {
            // setSheet sends its signal before the new identifier is in place, and sends none when
            // the chat is already open for another document. The second sheetChanged covers both
            // cases: whoever listens reads the identifier set just before it.
            setSheet(QStringLiteral("pdfChat"));
            m_pdfChatDocumentID = indexed->documentId;
            emit sheetChanged();
        }
        return;
    }
}

QString MacProjectDetailViewModel::pdfChatTitle() const
{
    // Looked up on each call, so the title follows the index and is empty once the document is
    // gone from it.
    const auto indexed = MacPDFIndexService::shared().document(m_pdfChatDocumentID);
    return indexed ? indexed->title : QString();
}

// --- Notes --------------------------------------------------------------------------------------

QString MacProjectDetailViewModel::notes() const
{
    return m_project ? m_project->notes() : QString();
}

void MacProjectDetailViewModel::setNotes(const QString& notes)
{
    // A text equal to the stored one is ignored, so a field that hands back what it was given
    // neither stamps the project nor saves it.
    if (!m_project || notes == m_project->notes())
        return;
    m_project->setNotes(notes);
    m_project->setUpdatedAt(Dates::now());
    save();
}

// --- Insights -----------------------------------------------------------------------------------

QString MacProjectDetailViewModel::aiSummary() const { return m_project ? m_project->aiSummary() : QString(); }
QString MacProjectDetailViewModel::aiRisks() const { return m_project ? m_project->aiRisks() : QString(); }

// Empty until insights have been generated once. In the skeleton, j stands for the hour in the
// locale's own 12 or 24 hour form.
QString MacProjectDetailViewModel::lastInsightsText() const
{
    const auto when = m_project ? m_project->lastInsightsGeneratedAt() : std::nullopt;
    return when ? QStringLiteral("Last generated ") + DateFormat::withSkeleton(*when, QStringLiteral("yMMMdjmm")) : QString();
}

// Composes the summary and the risk digest from the project's own figures and stores both as
// Markdown. It runs from start to end in this call and waits for nothing, unlike generateReport.
void MacProjectDetailViewModel::regenerateInsights()
{
    if (!m_project)
        return;
    // No return lies between here and the line that lowers the flag again; an early return added
    // below would have to lower it first.
    m_insightsBusy = true;
    emit insightsBusyChanged();
    Project& project = *m_project;
    // One moment serves the target date, the overdue count and the generated stamp, so the texts
    // cannot disagree about what has passed.
    const QDateTime now = Dates::now();
    QList<ProjectMilestone> pending = project.milestones();
    // Only completed milestones leave the list. Missed ones stay pending and can appear among the
    // next milestones and in the overdue count.
    pending.removeIf([](const ProjectMilestone& m) { return m.statusRaw == rawValue(MilestoneStatus::completed); });
    pending = byDueDate(pending);

    // The choice of "There is" or "There are" follows the meeting count alone, as the meetings
    // come first: one meeting and four open risks still begin with "There is".
    QString summary = project.name() + QStringLiteral(" is currently **") + Text::lowercased(label(project.status()))
                      + QStringLiteral("** with health rated **") + label(project.health()) + QStringLiteral("**. ")
                      + (meetingCount() == 1 ? QStringLiteral("There is ") : QStringLiteral("There are "))
                      + Text::countedNoun(meetingCount(), QStringLiteral("meeting")) + QStringLiteral(" on file, ")
                      + Text::countedNoun(openTaskCount(), QStringLiteral("open task")) + QStringLiteral(", and ")
                      + Text::countedNoun(openRiskCount(), QStringLiteral("open risk")) + u'.';
    // A project without a target end date gets no sentence about it.
    if (const auto target = project.targetEndDate()) {
        if (*target < now)
            summary += QStringLiteral(" The target end date (") + DateFormat::abbreviatedDate(*target) + QStringLiteral(") has passed.");
        else
            summary += QStringLiteral(" Target end date is in ") + Text::countedNoun(project.daysUntilTargetEnd().value_or(0), QStringLiteral("day")) + u'.';
    }
    if (!pending.isEmpty()) {
        summary += QStringLiteral("\n\nNext milestones:");
        // Three at most, by due date: of five pending milestones the last two are not mentioned.
        // One without a date is listed as TBD.
        for (qsizetype i = 0; i < pending.size() && i < 3; ++i) {
            summary += QStringLiteral("\n• ") + pending[i].title + QStringLiteral(" (")
                       + (pending[i].dueDate ? DateFormat::abbreviatedDate(*pending[i].dueDate) : QStringLiteral("TBD")) + u')';
        }
    }

    QString digest;
    for (const ProjectRisk& risk : project.risks()) {
        // Both tests compare the stored text, without the fallbacks of the risk rows: a status
        // that cannot be read counts as not closed, and a severity that cannot be read is left
        // out.
        if (risk.statusRaw == rawValue(RiskStatus::closed))
            continue;
        if (risk.severityRaw != QStringLiteral("high") && risk.severityRaw != QStringLiteral("critical"))
            continue;
        digest += QStringLiteral("• **") + Text::capitalizedFirst(risk.severityRaw) + QStringLiteral("** — ") + risk.title + u'\n';
    }
    // Tested before the overdue line is added, so that line can follow either the list or this
    // sentence. After a list it stands off by a blank line, as each risk already ends in a line
    // break.
    if (digest.isEmpty())
        digest = QStringLiteral("No high-severity risks open.");
    const auto overdue = std::count_if(pending.begin(), pending.end(), [&](const ProjectMilestone& m) { return m.dueDate && *m.dueDate < now; });
    if (overdue > 0)
        digest += QStringLiteral("\nOverdue milestones: ") + QString::number(overdue);

    project.setAiSummary(summary);
    project.setAiRisks(digest);
    project.setLastInsightsGeneratedAt(now);
    project.setUpdatedAt(Dates::now());
    save();
    m_insightsBusy = false;
    emit insightsBusyChanged();
    // Sent from here because save itself sends no projectChanged when it succeeds.
    emit projectChanged();
}

QString MacProjectDetailViewModel::weeklyDigest() const
{
    return m_project ? ProjectService::shared().weeklyDigestMarkdown(*m_project) : QString();
}

// The four figures on the report card. The open tasks are those of the linked meetings alone,
// where openTaskCount adds the project's own.
QVariantList MacProjectDetailViewModel::reportStats() const
{
    int dueSoon = 0;
    if (m_project) {
        // 2'592'000 seconds are 30 days of 86,400 seconds. A milestone without a due date is not
        // counted.
        const QDateTime limit = Dates::now().addSecs(2'592'000);
        for (const ProjectMilestone& milestone : m_project->milestones()) {
            if (milestone.statusRaw != rawValue(MilestoneStatus::completed) && milestone.dueDate && *milestone.dueDate <= limit)
                ++dueSoon;
        }
    }
    const auto stat = [](const char* symbol, int count, const char* label) {
        return QVariantMap{{QStringLiteral("symbol"), QString::fromLatin1(symbol)}, {QStringLiteral("count"), count},
                           {QStringLiteral("label"), QString::fromLatin1(label)}};
    };
    return {stat("calendar", meetingCount(), "meetings"), stat("checklist", m_meetingTaskRows.rowCount(), "open tasks"),
            stat("exclamationmark.triangle.fill", openRiskCount(), "open risks"), stat("flag.checkered", dueSoon, "next 30 days")};
}

QString MacProjectDetailViewModel::reportAgeText() const
{
    // Named presentation: a report made a moment ago is "now", not "in 0 seconds".
    const RelativeDateTimeStyle named{RelativeDateTimeStyle::Units::full, RelativeDateTimeStyle::Presentation::named};
    return m_report ? relativeDateTimeText(m_report->generatedAt, Dates::now(), named) : QString();
}

QString MacProjectDetailViewModel::reportSubtitle() const
{
    // A report at hand comes first, then the hint for a project without meetings, then the
    // invitation with the count: one meeting reads "from 1 linked meeting.", four read "from 4
    // linked meetings."
    if (m_report)
        return QStringLiteral("Last generated ") + reportAgeText() + u'.';
    const int meetings = meetingCount();
    if (meetings == 0)
        return QStringLiteral("Auto-links new meetings into this project as they're recorded.");
    return QStringLiteral("AI-written status update from ") + QString::number(meetings) + QStringLiteral(" linked meeting")
           + (meetings == 1 ? QString() : QStringLiteral("s")) + u'.';
}

// Names this project to the shared report service, which serves other workspaces as well.
QString MacProjectDetailViewModel::reportScopeKey() const
{
    return m_project ? MacProjectIntelligenceService::scopeKey(m_project->id()) : QString();
}

// The service is shared, so its stream may belong to another project. The streaming texts below go
// through this test and stay empty for a stream that is not this project's.
bool MacProjectDetailViewModel::isReportStreaming() const
{
    return m_project && MacProjectIntelligenceService::shared().isGenerating(reportScopeKey());
}

QString MacProjectDetailViewModel::streamingMarkdown() const
{
    return isReportStreaming() ? MacProjectIntelligenceService::shared().streamingMarkdown() : QString();
}

QString MacProjectDetailViewModel::streamingThinking() const
{
    return isReportStreaming() ? MacProjectIntelligenceService::shared().streamingThinking() : QString();
}

// Does not ask whose stream it is, so the label means something only while isReportStreaming is
// true.
QString MacProjectDetailViewModel::streamingLabel() const
{
    return MacProjectIntelligenceService::shared().streamingIsThinking() ? QStringLiteral("Reasoning…") : QStringLiteral("Drafting…");
}

// Replaces the report with the cached one, or with none, and sends the signal either way, so the
// last project's report does not stay on the card.
void MacProjectDetailViewModel::loadCachedStatusReport()
{
    m_report = m_project ? MacProjectIntelligenceService::shared().cachedReport(*m_project, context()) : std::nullopt;
    emit reportChanged();
}

void MacProjectDetailViewModel::generateStatusReport()
{
    // The returned task is dropped on purpose of the call's shape: a QCoro task starts at once and
    // runs on without its handle, and generateReport handles its own exceptions.
    generateReport();
}

QCoro::Task<void> MacProjectDetailViewModel::generateReport()
{
    if (!m_project)
        co_return;
    // The workspace can be destroyed while the report is awaited. The guarded pointer turns null
    // then, and no member may be touched after the wait before it is checked.
    QPointer<MacProjectDetailViewModel> self(this);
    // Keeps the project alive during the wait and remembers which one the report is for, as
    // m_project may be another by the time it arrives.
    const std::shared_ptr<Project> project = m_project;
    // The last failure is cleared and announced before the work starts, so it does not stand
    // beside the new attempt.
    m_reportError.clear();
    emit reportChanged();
    try {
        QCoro::Task<ProjectStatusReport> generating = MacProjectIntelligenceService::shared().generate(project, context());
        const ProjectStatusReport report = co_await std::move(generating);
        if (!self)
            co_return;
        // A report for a project this workspace no longer shows is kept in the cache only.
        if (m_project == project)
            m_report = report;
    } catch (const std::exception& error) {
        // A failure can also arrive after the wait, so the same check comes before the error is
        // stored.
        if (!self)
            co_return;
        m_reportError = errorDescription(error);
    }
    // Reached after success and failure alike, so the card reads the report and the error in one
    // go.
    emit reportChanged();
}

void MacProjectDetailViewModel::copyStatusReport()
{
    // Without a report the clipboard keeps what it holds. What is copied is the Markdown source.
    if (m_report)
        if (auto* clipboard = QGuiApplication::clipboard())
            clipboard->setText(m_report->markdown);
}

}  // namespace tanvo
