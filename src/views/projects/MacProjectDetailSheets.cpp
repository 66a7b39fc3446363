// How the project workspace writes back what its editing sheets hand it: each list is read,
// changed by element identifier, assigned back (which stamps `updatedAt`) and saved, and the
// sheet is closed. Milestone changes also recalculate the progress.
#include "views/projects/MacProjectDetailViewModel.h"

#include "models/Project.h"

namespace tanvo {

namespace {

// Overwrites the first element with the value's `id` and keeps its place in the list. With no
// match the list stays as it was, so an edit never adds an item. The new value replaces the old
// one whole: a field the caller left out is lost.
template <typename T>
void replaceFirst(QList<T>& list, const T& value)
{
    for (T& element : list) {
        if (element.id == value.id) {
            element = value;
            return;
        }
    }
}

}  // namespace

QList<QUuid> MacProjectDetailViewModel::teamMemberIDs() const
{
    return m_project ? m_project->teamMemberIDs() : QList<QUuid>();
}

void MacProjectDetailViewModel::addMilestone(const ProjectMilestone& milestone)
{
    // Without a project nothing is written, but the sheet closes all the same.
    if (m_project) {
        auto milestones = m_project->milestones();
        milestones.append(milestone);
        m_project->setMilestones(milestones);
        // The calculation is handed no list, so the new milestones have to be on the project
        // before it runs.
        m_project->recalculateProgress();
        save();
    }
    closeSheet();
}

void MacProjectDetailViewModel::updateMilestone(const ProjectMilestone& milestone)
{
    if (m_project) {
        auto milestones = m_project->milestones();
        replaceFirst(milestones, milestone);
        m_project->setMilestones(milestones);
        m_project->recalculateProgress();
        save();
    }
    closeSheet();
}

void MacProjectDetailViewModel::deleteEditingMilestone()
{
    if (m_project && m_editingMilestone) {
        // The id is copied while the item is still there: setSheet drops m_editingMilestone once
        // the sheet has another name.
        const QUuid id = m_editingMilestone->id;
        auto milestones = m_project->milestones();
        // Unlike replaceFirst, this takes out each element with the id, should it occur twice.
        milestones.removeIf([&](const ProjectMilestone& m) { return m.id == id; });
        m_project->setMilestones(milestones);
        m_project->recalculateProgress();
        save();
    }
    closeSheet();
}

void MacProjectDetailViewModel::addRisk(const ProjectRisk& risk)
{
    if (m_project) {
        auto risks = m_project->risks();
        risks.append(risk);
        m_project->setRisks(risks);
        save();
    }
    closeSheet();
}

void MacProjectDetailViewModel::updateRisk(const ProjectRisk& risk)
{
    if (m_project) {
        auto risks = m_project->risks();
        replaceFirst(risks, risk);
        m_project->setRisks(risks);
        save();
    }
    closeSheet();
}

void MacProjectDetailViewModel::deleteEditingRisk()
{
    // With no risk being edited there is nothing to delete and nothing to save, only the sheet to
    // close.
    if (m_project && m_editingRisk) {
        const QUuid id = m_editingRisk->id;
        auto risks = m_project->risks();
        risks.removeIf([&](const ProjectRisk& r) { return r.id == id; });
        m_project->setRisks(risks);
        save();
    }
    closeSheet();
}

void MacProjectDetailViewModel::addTask(const ProjectActionItem& task)
{
    if (m_project) {
        auto tasks = m_project->standaloneActionItems();
        tasks.append(task);
        m_project->setStandaloneActionItems(tasks);
        save();
    }
    closeSheet();
}

void MacProjectDetailViewModel::updateTask(const ProjectActionItem& task)
{
    if (m_project) {
        auto tasks = m_project->standaloneActionItems();
        // The completion state travels in the value too, so the caller has to hand back
        // isCompleted and completedAt along with the edited fields.
        replaceFirst(tasks, task);
        m_project->setStandaloneActionItems(tasks);
        save();
    }
    closeSheet();
}

void MacProjectDetailViewModel::addDecision(const ProjectDecision& decision)
{
    if (m_project) {
        auto decisions = m_project->manualDecisions();
        decisions.append(decision);
        m_project->setManualDecisions(decisions);
        save();
    }
    closeSheet();
}

void MacProjectDetailViewModel::addDocument(const ProjectDocumentRef& document)
{
    if (m_project) {
        auto documents = m_project->documents();
        // Only a reference is stored: deriveDocumentRows looks up the indexed file through its
        // pdfDocumentID, if it has one.
        documents.append(document);
        m_project->setDocuments(documents);
        save();
    }
    closeSheet();
}

}  // namespace tanvo
