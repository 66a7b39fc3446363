/*
 * Holds the editable values of a project form and turns them into a stored project. Construction
 * sets starting dates and reads the client list; setProjectID may then copy an existing project
 * over the form, which also switches the titles and the save path to editing. The setters go
 * through assign, so formChanged follows only a real change. save writes the values to the loaded
 * project, to a new one kept from a failed save, or to a freshly inserted one, and then has
 * ProjectStore save the context. cancel takes out a new record that never got stored.
 */
#include "views/projects/MacProjectFormSheetViewModel.h"

#include "models/Client.h"
#include "models/Project.h"
#include "platform/DateFormat.h"
#include "platform/Dates.h"
#include "platform/Ids.h"
#include "platform/Log.h"
#include "platform/Text.h"
#include "store/DataContext.h"
#include "store/DataController.h"
#include "store/StoreError.h"
#include "views/projects/ProjectPresentation.h"
#include "views/projects/ProjectStore.h"

#include <algorithm>
#include <cmath>

namespace tanvo {

namespace {

// Distance from the initial start date to the initial end date: 30 × 86,400 s. It only seeds the
// form; save stores the end date only while m_hasEndDate is on.
constexpr qint64 defaultTargetSeconds = 2'592'000;  // 30 days

void logWarning(const QString& message)
{
    Log::write(QStringLiteral("⚠️"), QStringLiteral("MacProjectFormSheet"), message);
}

// The day is replaced in local time, because that is the day the user picks. At UTC+7, 1 March
// 20:00 UTC is 2 March 03:00 local; picking the 10th gives 10 March 03:00 local, returned as 9
// March 20:00 UTC. Replacing the day directly in UTC would show as the 11th.
QDateTime withDay(const QDateTime& time, const QDate& day)
{
    QDateTime local = time.toLocalTime();
    local.setDate(day);
    return local.toUTC();
}

}  // namespace

// RRGGBB text without a leading "#". The first entry equals the initial m_colorHex, so a new form
// opens on an offered color; keep the two in step.
const QStringList& MacProjectFormSheetViewModel::projectColorChoices()
{
    static const QStringList choices{
        QStringLiteral("0EA5E9"), QStringLiteral("10B981"), QStringLiteral("8B5CF6"), QStringLiteral("F59E0B"),
        QStringLiteral("EC4899"), QStringLiteral("6366F1"), QStringLiteral("14B8A6"), QStringLiteral("F43F5E"),
        QStringLiteral("06B6D4"), QStringLiteral("84CC16"), QStringLiteral("EAB308"), QStringLiteral("64748B"),
    };
    return choices;
}

// As with the colors, the first entry is also the initial m_iconName.
const QStringList& MacProjectFormSheetViewModel::projectIconChoices()
{
    static const QStringList choices{
        QStringLiteral("folder.fill"), QStringLiteral("briefcase.fill"), QStringLiteral("paperplane.fill"),
        QStringLiteral("lightbulb.fill"), QStringLiteral("hammer.fill"), QStringLiteral("graduationcap.fill"),
        QStringLiteral("globe"), QStringLiteral("chart.bar.fill"), QStringLiteral("doc.text.fill"),
        QStringLiteral("person.2.fill"), QStringLiteral("wrench.and.screwdriver.fill"), QStringLiteral("paintpalette.fill"),
        QStringLiteral("cart.fill"), QStringLiteral("building.2.fill"), QStringLiteral("leaf.fill"),
    };
    return choices;
}

std::optional<double> MacProjectFormSheetViewModel::parseNumber(const QString& text)
{
    const QString trimmed = Text::trimmed(text);
    if (trimmed.isEmpty())
        return std::nullopt;
    // Digits, a dot, a sign and an exponent only: no grouping, no words for infinity.
    for (const QChar c : trimmed) {
        if (!c.isDigit() && c != u'.' && c != u'+' && c != u'-' && c != u'e' && c != u'E')
            return std::nullopt;
    }
    bool ok = false;
    const double value = trimmed.toDouble(&ok);
    // Text can pass the character check and still be no number ("1e", "--2") or be too large for a
    // double ("1e400").
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QString MacProjectFormSheetViewModel::numberText(double value)
{
    // A whole budget reads as people write it ("150000", not "150000.0" or "1.5e+05").
    if (std::isfinite(value) && value == std::trunc(value) && std::abs(value) < 1e15)
        return QString::number(qint64(value));
    // Fractions and magnitudes from 1e15 up get the shortest text that reads back as the same
    // double: 7.5 gives "7.5", 1e15 gives "1e+15". parseNumber accepts both forms, so a loaded
    // budget survives an unedited save.
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

MacProjectFormSheetViewModel::MacProjectFormSheetViewModel(QObject* parent)
    : MacProjectFormSheetViewModel(DataController::shared().mainContext(), parent)
{
}

MacProjectFormSheetViewModel::MacProjectFormSheetViewModel(DataContext& context, QObject* parent)
    : QObject(parent), m_context(&context)
{
    // Both dates get a value although their switches start off, so turning one on has a sensible
    // day to show.
    m_startDate = Dates::now();
    m_endDate = m_startDate.addSecs(defaultTargetSeconds);
    loadClients();
}

MacProjectFormSheetViewModel::~MacProjectFormSheetViewModel() = default;

// Called from the constructor only: the list is a snapshot, and clients added to the store later
// do not appear in an open form.
void MacProjectFormSheetViewModel::loadClients()
{
    m_clients = ProjectStore::clientsByName(m_context, QStringLiteral("MacProjectFormSheet"));
}

QString MacProjectFormSheetViewModel::projectID() const
{
    return m_project ? uuidText(m_project->id()) : QString();
}

// Text that is no UUID, the project already loaded and a failed lookup all return before anything
// is assigned, so the form keeps its values and its mode.
void MacProjectFormSheetViewModel::setProjectID(const QString& id)
{
    const auto uuid = uuidFromText(id);
    if (!uuid || !m_context || (m_project && m_project->id() == *uuid))
        return;
    const auto found = ProjectStore::project(m_context, id, QStringLiteral("MacProjectFormSheet"));
    if (!found)
        return;
    m_project = found;
    const Project& project = *m_project;
    // The members are written directly instead of through the setters, so listeners are told once,
    // after the whole project is in place, and never see a half-loaded form.
    m_name = project.name();
    m_description = project.projectDescription();
    m_clientID = project.clientId();
    m_status = rawValue(project.status());
    m_health = rawValue(project.health());
    m_iconName = project.iconName();
    m_colorHex = project.colorHex();
    // Only a date the project has replaces the value set at construction and turns its switch on.
    if (const auto start = project.startDate()) {
        m_startDate = *start;
        m_hasStartDate = true;
    }
    if (const auto end = project.targetEndDate()) {
        m_endDate = *end;
        m_hasEndDate = true;
    }
    m_tagsText = project.tagsString();
    m_projectType = project.projectType();
    // The test is for presence, not for a nonzero amount: a stored budget of 0 shows as "0", a
    // missing one as an empty field.
    m_budgetHoursText = project.budgetHours() ? numberText(*project.budgetHours()) : QString();
    m_budgetCurrencyText = project.budgetCurrencyAmount() ? numberText(*project.budgetCurrencyAmount()) : QString();
    m_budgetCurrencyCode = project.budgetCurrencyCode();
    emit modeChanged();
    emit formChanged();
}

QString MacProjectFormSheetViewModel::title() const
{
    return isEditMode() ? QStringLiteral("Edit Project") : QStringLiteral("New Project");
}

QString MacProjectFormSheetViewModel::subtitle() const
{
    return isEditMode() ? QStringLiteral("Update settings, schedule, and metadata.")
                        : QStringLiteral("Set up a workspace for a client engagement or initiative.");
}

QString MacProjectFormSheetViewModel::confirmTitle() const
{
    return isEditMode() ? QStringLiteral("Save Changes") : QStringLiteral("Create Project");
}

QString MacProjectFormSheetViewModel::createdText() const
{
    // Edit mode means that m_project is set, which is what makes the dereference valid.
    return isEditMode() ? QStringLiteral("Created ") + DateFormat::abbreviatedDate(m_project->createdAt()) : QString();
}

QString MacProjectFormSheetViewModel::clientIDText() const
{
    return m_clientID ? uuidText(*m_clientID) : QString();
}

// Text that yields no UUID becomes an empty optional and so clears the choice.
void MacProjectFormSheetViewModel::setClientIDText(const QString& id)
{
    assign(m_clientID, uuidFromText(id));
}

// Looks the chosen identifier up in the loaded list. The label and save both use this result, so
// an identifier without a match reads "None" and is saved as no client.
std::shared_ptr<Client> MacProjectFormSheetViewModel::chosenClient() const
{
    if (!m_clientID)
        return nullptr;
    for (const auto& client : m_clients) {
        if (client->id() == *m_clientID)
            return client;
    }
    return nullptr;
}

QString MacProjectFormSheetViewModel::clientLabel() const
{
    const auto client = chosenClient();
    return client ? client->displayName() : QStringLiteral("None");
}

QVariantList MacProjectFormSheetViewModel::clientOptions() const
{
    QVariantList options;
    for (const auto& client : m_clients) {
        options.append(QVariantMap{
            {QStringLiteral("id"), uuidText(client->id())},
            {QStringLiteral("title"), client->displayName()},
            {QStringLiteral("symbol"), m_clientID == client->id() ? QStringLiteral("checkmark") : QStringLiteral("person.crop.circle")},
        });
    }
    return options;
}

// "raw" is the text setStatus takes and save parses back into the enum.
QVariantList MacProjectFormSheetViewModel::statusOptions() const
{
    QVariantList options;
    for (ProjectStatus status : allProjectStatuses()) {
        options.append(QVariantMap{{QStringLiteral("raw"), rawValue(status)},
                                   {QStringLiteral("title"), ProjectPresentation::label(status)},
                                   {QStringLiteral("symbol"), ProjectPresentation::symbol(status)}});
    }
    return options;
}

QVariantList MacProjectFormSheetViewModel::healthOptions() const
{
    QVariantList options;
    for (ProjectHealth health : allProjectHealths()) {
        options.append(QVariantMap{{QStringLiteral("raw"), rawValue(health)},
                                   {QStringLiteral("title"), ProjectPresentation::label(health)},
                                   {QStringLiteral("color"), ProjectPresentation::colorHex(health)}});
    }
    return options;
}

QString MacProjectFormSheetViewModel::startDateText() const
{
    return DateFormat::abbreviatedDate(m_startDate);
}

QString MacProjectFormSheetViewModel::endDateText() const
{
    return DateFormat::abbreviatedDate(m_endDate);
}

void MacProjectFormSheetViewModel::setStartDay(const QDate& day)
{
    setStartDate(withDay(m_startDate, day));
}

void MacProjectFormSheetViewModel::setEndDay(const QDate& day)
{
    setEndDate(withDay(m_endDate, day));
}

// The name is the only required field. save tests this again, since it can be called whatever
// state the button is in.
bool MacProjectFormSheetViewModel::canSave() const
{
    return !Text::isBlank(m_name);
}

void MacProjectFormSheetViewModel::setSaveError(const QString& error)
{
    if (error == m_saveError)
        return;
    m_saveError = error;
    emit saveErrorChanged();
}

void MacProjectFormSheetViewModel::save()
{
    if (!canSave() || !m_context)
        return;
    const QString name = Text::trimmed(m_name);
    const auto client = chosenClient();
    // The order matters for a retry: a first Save inserts the record and fails, the user renames
    // the project, and the second Save finds that same record here, skips the insert and writes
    // the new name.
    std::shared_ptr<Project> project = m_project ? m_project : m_unsavedNewProject;
    if (!project) {
        project = Project::make(QUuid::createUuid(), name, client ? std::optional<QUuid>(client->id()) : std::nullopt,
                                client ? client->name() : QString(), m_colorHex, m_iconName);
        m_context->insert(project);
        // Remembered before the store is asked to save, so that both a retry and cancel can find
        // the record if that save fails.
        m_unsavedNewProject = project;
    }
    // A new record passes through these setters as well, which gives creation, retry and update
    // one common path.
    project->setName(name);
    project->setProjectDescription(m_description);
    project->setClientId(client ? std::optional<QUuid>(client->id()) : std::nullopt);
    project->setClientName(client ? client->name() : QString());
    // Raw text that matches no known status or health falls back to the same defaults a new form
    // starts with.
    project->setStatus(projectStatusFromRaw(m_status).value_or(ProjectStatus::active));
    project->setHealth(projectHealthFromRaw(m_health).value_or(ProjectHealth::green));
    project->setIconName(m_iconName);
    project->setColorHex(m_colorHex);
    // A date whose switch is off is stored as none, which also removes one the project had before.
    project->setStartDate(m_hasStartDate ? std::optional<QDateTime>(m_startDate) : std::nullopt);
    project->setTargetEndDate(m_hasEndDate ? std::optional<QDateTime>(m_endDate) : std::nullopt);
    project->setTagsString(m_tagsText);
    project->setProjectType(m_projectType);
    // Budget text that does not parse is stored as no amount; it does not stop the save.
    project->setBudgetHours(parseNumber(m_budgetHoursText));
    project->setBudgetCurrencyAmount(parseNumber(m_budgetCurrencyText));
    project->setBudgetCurrencyCode(m_budgetCurrencyCode.isEmpty() ? QStringLiteral("USD") : m_budgetCurrencyCode);
    project->setUpdatedAt(Dates::now());
    if (const QString error = ProjectStore::save(m_context, QStringLiteral("MacProjectFormSheet"),
                                                 QStringLiteral("Could not save the project: "));
        !error.isEmpty()) {
        setSaveError(error);
        return;
    }
    // Once stored, the record must stop counting as unsaved, or a later cancel would remove it
    // from the context. This happens before saved is emitted, so handlers already see the settled
    // state.
    m_unsavedNewProject.reset();
    setSaveError({});
    emit saved(uuidText(project->id()));
}

void MacProjectFormSheetViewModel::cancel()
{
    // A new project whose save failed is not left behind for the next save of the context.
    if (m_unsavedNewProject && m_context) {
        m_context->remove(m_unsavedNewProject);
        m_unsavedNewProject.reset();
    }
    emit cancelled();
}

}  // namespace tanvo
