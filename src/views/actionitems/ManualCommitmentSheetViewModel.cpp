/*
 * Holds the fields of the commitment form and turns them into a stored commitment on save. Setters
 * announce a change only when the value differs, which keeps two-way bindings from looping. The
 * project list is read at construction and again whenever the context announces a change of
 * projects; the choice is kept as an identifier and looked up in that list when needed. Saving
 * inserts within an undoable edit, so that a failed write can be taken back, and emits `created`
 * last.
 */
#include "views/actionitems/ManualCommitmentSheetViewModel.h"

#include "models/Commitment.h"
#include "models/Project.h"
#include "platform/DateFormat.h"
#include "platform/Dates.h"
#include "platform/Ids.h"
#include "platform/Text.h"
#include "store/DataContext.h"
#include "store/DataController.h"
#include "store/StoreError.h"
#include "views/actionitems/ActionItemsDerivation.h"
#include "views/actionitems/ChangeSaving.h"

#include <QCollator>
#include <QVariantMap>

#include <algorithm>

namespace tanvo {

ManualCommitmentSheetViewModel::ManualCommitmentSheetViewModel(QObject* parent)
    : QObject(parent), m_context(&DataController::shared().mainContext())
{
    // A week ahead by calendar days.
    m_dueDate = Dates::now().toLocalTime().date().addDays(7);
    // The signal names the changed type, so saves of other records do not cause a fetch. Passing
    // `this` as the receiver ends the connection when the sheet is destroyed.
    connect(m_context.data(), &DataContext::recordsChanged, this, [this](const QString& typeName) {
        if (typeName == Project::schema().name)
            loadProjects();
    });
    loadProjects();
}

ManualCommitmentSheetViewModel::~ManualCommitmentSheetViewModel() = default;

void ManualCommitmentSheetViewModel::loadProjects()
{
    // Emptied before the fetch, so a context that is gone or a failed read leaves no stale
    // projects on offer.
    m_projects.clear();
    if (m_context) {
        try {
            m_projects = m_context->fetch<Project>();
        } catch (const StoreError&) {
            // No projects to offer.
        }
    }
    // Numeric mode puts "Project 2" before "Project 10"; names that compare equal keep the order
    // of the fetch.
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(true);
    std::stable_sort(m_projects.begin(), m_projects.end(),
                     [&](const auto& a, const auto& b) { return collator.compare(a->name(), b->name()) < 0; });
    emit projectsChanged();
    // The selection is announced too, though the chosen identifier is unchanged: a rename or
    // deletion can alter the label and symbol taken from this list.
    emit projectSelectionChanged();
}

void ManualCommitmentSheetViewModel::setDefaultFromPerson(const QString& name)
{
    if (name == m_defaultFromPerson)
        return;
    m_defaultFromPerson = name;
    emit defaultFromPersonChanged();
    // The prefill: only into an empty From field, and only a name that is not blank.
    const QString trimmed = Text::trimmed(name);
    if (m_fromPerson.isEmpty() && !trimmed.isEmpty())
        setFromPerson(trimmed);
}

void ManualCommitmentSheetViewModel::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    emit textChanged();
}

bool ManualCommitmentSheetViewModel::canSave() const
{
    return !Text::isBlank(m_text);
}

void ManualCommitmentSheetViewModel::setFromPerson(const QString& name)
{
    if (name == m_fromPerson)
        return;
    m_fromPerson = name;
    emit fromPersonChanged();
}

void ManualCommitmentSheetViewModel::setToPerson(const QString& name)
{
    if (name == m_toPerson)
        return;
    m_toPerson = name;
    emit toPersonChanged();
}

void ManualCommitmentSheetViewModel::setHasDueDate(bool has)
{
    if (has == m_hasDueDate)
        return;
    m_hasDueDate = has;
    emit dueDateChanged();
}

QString ManualCommitmentSheetViewModel::dueDateText() const
{
    // Noon exists on days when a clock change skips midnight, so the text cannot slip to a
    // neighbouring day.
    return DateFormat::abbreviatedDate(QDateTime(m_dueDate, QTime(12, 0)));
}

void ManualCommitmentSheetViewModel::pickDueDay(int year, int month, int day)
{
    // A day that does not exist, such as 31 February, is ignored and the earlier date stays.
    const QDate picked(year, month, day);
    if (!picked.isValid() || picked == m_dueDate)
        return;
    m_dueDate = picked;
    emit dueDateChanged();
}

QVariantList ManualCommitmentSheetViewModel::projectValues() const
{
    QVariantList list;
    for (const auto& project : m_projects)
        list.append(QVariantMap{{QStringLiteral("id"), uuidText(project->id())},
                                {QStringLiteral("name"), project->name().isEmpty() ? QStringLiteral("Untitled Project") : project->name()},
                                {QStringLiteral("isSelected"), m_selectedProjectID == project->id()}});
    return list;
}

void ManualCommitmentSheetViewModel::chooseProject(const QString& projectID)
{
    const auto id = uuidFromText(projectID);
    if (id == m_selectedProjectID)
        return;
    m_selectedProjectID = id;
    // The list is announced as well because its rows carry "isSelected".
    emit projectsChanged();
    emit projectSelectionChanged();
}

std::shared_ptr<Project> ManualCommitmentSheetViewModel::selectedProject() const
{
    if (!m_selectedProjectID)
        return nullptr;
    // A chosen project that has left the list gives null while its identifier stays, so the
    // commitment is then saved without a project.
    const auto found = std::find_if(m_projects.begin(), m_projects.end(),
                                    [&](const auto& project) { return project->id() == *m_selectedProjectID; });
    return found != m_projects.end() ? *found : nullptr;
}

QString ManualCommitmentSheetViewModel::projectLabel() const
{
    const auto project = selectedProject();
    return project && !project->name().isEmpty() ? project->name() : QStringLiteral("No project");
}

QString ManualCommitmentSheetViewModel::projectSymbol() const
{
    return selectedProject() ? QStringLiteral("folder.fill") : QStringLiteral("folder");
}

void ManualCommitmentSheetViewModel::setNotes(const QString& notes)
{
    if (notes == m_notes)
        return;
    m_notes = notes;
    emit notesChanged();
}

void ManualCommitmentSheetViewModel::setErrorMessage(const QString& message)
{
    if (message == m_errorMessage)
        return;
    m_errorMessage = message;
    emit errorMessageChanged();
}

bool ManualCommitmentSheetViewModel::save()
{
    const QString text = Text::trimmed(m_text);
    if (text.isEmpty() || !m_context)
        return false;
    const auto project = selectedProject();
    // A day chosen as the due date means the end of that day.
    const std::optional<QDateTime> due = m_hasDueDate ? std::optional<QDateTime>(ActionItems::endOfDay(m_dueDate)) : std::nullopt;
    const QDateTime utteredAt = Dates::now();
    auto commitment = Commitment::make(QUuid::createUuid(), text, Text::trimmed(m_fromPerson), Text::trimmed(m_toPerson), due,
                                       QStringLiteral("Manually recorded"), std::nullopt, QString(),
                                       project ? std::optional<QUuid>(project->id()) : std::nullopt,
                                       project ? project->name() : QString(), utteredAt);
    commitment->setNotes(Text::trimmed(m_notes));
    commitment->setCreatedAt(Dates::now());
    commitment->setUpdatedAt(Dates::now());
    // The edit must be open before the insert and closed before the save: it then covers just this
    // insertion, which is what `saveOrUndo` receives to take back on failure.
    DataContext::UndoableEdit insertion(*m_context);
    m_context->insert(commitment);
    insertion.close();
    const QString failure = saveOrUndo(*m_context, QStringLiteral("the commitment"), insertion);
    // Set on success too, where the empty text clears the message of an earlier failed attempt.
    setErrorMessage(failure);
    if (!failure.isEmpty())
        return false;
    emit created(uuidText(commitment->id()));
    return true;
}

}  // namespace tanvo
