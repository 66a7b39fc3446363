/*
 * Holds the state behind the compose sheet and carries it from the choice of scope, template and
 * time window to a generated draft and its export. The origin determines which scopes are offered,
 * and appear picks the first one, so the origin should be set before it is called. From then on
 * generate hands the choices to the drafting service, and deliverDraft brings the outcome back
 * through finishGeneration as a draft or an error text. Setters emit their signal after storing a
 * changed value, and the option lists are rebuilt at each call from the current state. Export and
 * email problems reach the view as a notice.
 */
#include "views/compose/MacComposeSheetViewModel.h"

#include "integrations/ExportSupport.h"
#include "integrations/MacDraftExportService.h"
#include "integrations/MultiSourceDraftService.h"
#include "models/Project.h"
#include "platform/DateFormat.h"
#include "platform/Dates.h"
#include "platform/Ids.h"
#include "store/ProjectService.h"
#include "views/models/TaskSupport.h"

#include <QClipboard>
#include <QGuiApplication>

namespace tanvo {

namespace {

std::optional<MacDraftExportService::Format> exportFormat(int format)
{
    // The view knows a format by its index in this list, the same index that exportOptions hands
    // out. Negative or too large numbers give nullopt, which the callers treat as nothing to do.
    const auto formats = MacDraftExportService::allFormats();
    if (format < 0 || format >= formats.size())
        return std::nullopt;
    return formats[format];
}

QString exportTitle(MacDraftExportService::Format format)
{
    switch (format) {
    case MacDraftExportService::Format::pdf: return QStringLiteral("PDF (.pdf)");
    case MacDraftExportService::Format::docx: return QStringLiteral("Word Document (.docx)");
    case MacDraftExportService::Format::plainText: return QStringLiteral("Plain Text (.txt)");
    }
    return {};
}

QString scopeSymbolFor(ResolvedScope::Kind kind)
{
    return kind == ResolvedScope::Kind::project ? QStringLiteral("folder.fill") : QStringLiteral("person.2.fill");
}

QDateTime onDay(const QDateTime& time, const QDate& day)
{
    // Replaces the date but keeps the local time of day: 3 May 14:30 moved to 10 May gives 10 May
    // 14:30 local, stored in UTC. The conversion to local time must come first, as the UTC time of
    // day would be shifted by the zone's offset.
    return QDateTime(day, time.toLocalTime().time(), Qt::LocalTime).toUTC();
}

// Awaits the service's draft; the sheet may be gone by then, and then nothing is shown.
QCoro::Task<void> deliverDraft(QPointer<MacComposeSheetViewModel> sheet, QCoro::Task<MultiSourceDraft> generation)
{
    // Shared between this coroutine and the helper below. It stays empty when the generation
    // fails, which is how finishGeneration recognises a failure.
    auto draft = std::make_shared<std::optional<MultiSourceDraft>>();
    // Wraps the task with a result in one without, so that failureOf can await it while the draft
    // is stored aside. The lambda captures nothing on purpose of lifetime: a coroutine's
    // parameters are copied into its frame, whereas captures stay in the lambda object.
    auto keeping = [](QCoro::Task<MultiSourceDraft> task, std::shared_ptr<std::optional<MultiSourceDraft>> out) -> QCoro::Task<void> {
        *out = co_await std::move(task);
    };
    const std::optional<DomainError> failure = co_await failureOf(keeping(std::move(generation), draft));
    // The QPointer turns null when the sheet is destroyed during the wait, so it has to be tested
    // after the co_await, not before.
    if (sheet)
        sheet->finishGeneration(*draft, failure ? failure->description() : QString());
}

}  // namespace

MacComposeSheetViewModel::MacComposeSheetViewModel(QObject* parent)
    : MacComposeSheetViewModel(MultiSourceDraftService::shared(), ProjectService::shared(), parent)
{
}

MacComposeSheetViewModel::MacComposeSheetViewModel(MultiSourceDraftService& drafts, ProjectService& projects, QObject* parent)
    : QObject(parent), m_drafts(drafts), m_projects(projects)
{
    // The custom window starts out as the last three calendar months. If the calendar cannot go
    // back that far, it starts at the present moment instead.
    const QDateTime now = Dates::now();
    const QDateTime back = now.toLocalTime().addMonths(-3);
    m_customStart = back.isValid() ? back.toUTC() : now;
    m_customEnd = Dates::now();
    // These connections forward a service's signal as one of the sheet's own. Qt drops them when
    // either side is destroyed.
    connect(&m_drafts, &MultiSourceDraftService::isGeneratingChanged, this, &MacComposeSheetViewModel::serviceChanged);
    connect(&m_drafts, &MultiSourceDraftService::statusChanged, this, &MacComposeSheetViewModel::serviceChanged);
    // The global scope list is read from the project service, so a new model context can change
    // what is offered. The scope already selected is left as it is.
    connect(&m_projects, &ProjectService::modelContextChanged, this, &MacComposeSheetViewModel::scopeChanged);
}

MacComposeSheetViewModel::~MacComposeSheetViewModel() = default;

// --- Origin and scope ----------------------------------------------------------------------

QString MacComposeSheetViewModel::originKind() const
{
    switch (m_origin.kind) {
    case MacComposeOrigin::Kind::project: return QStringLiteral("project");
    case MacComposeOrigin::Kind::client: return QStringLiteral("client");
    case MacComposeOrigin::Kind::global: return QStringLiteral("global");
    }
    return {};
}

void MacComposeSheetViewModel::setOriginKind(const QString& kind)
{
    MacComposeOrigin origin = m_origin;
    // Any text other than "project" or "client" counts as global, including an empty one.
    origin.kind = kind == u"project" ? MacComposeOrigin::Kind::project
                : kind == u"client"  ? MacComposeOrigin::Kind::client
                                     : MacComposeOrigin::Kind::global;
    setOrigin(origin);
}

QString MacComposeSheetViewModel::originID() const
{
    return m_origin.id.isNull() ? QString() : uuidText(m_origin.id);
}

void MacComposeSheetViewModel::setOriginID(const QString& id)
{
    // Each of the three origin setters changes one field of a copy and passes it to setOrigin.
    // Setting kind, id and name in turn therefore announces up to three changes, with half-filled
    // origins in between.
    MacComposeOrigin origin = m_origin;
    // Text that is not a UUID becomes the null id, which originID reports as an empty string.
    origin.id = uuidFromText(id).value_or(QUuid());
    setOrigin(origin);
}

void MacComposeSheetViewModel::setOriginName(const QString& name)
{
    MacComposeOrigin origin = m_origin;
    origin.name = name;
    setOrigin(origin);
}

void MacComposeSheetViewModel::setOrigin(const MacComposeOrigin& origin)
{
    // Equality covers kind, id and name, so setting the same origin again stays silent. A real
    // change updates the offered scopes but does not touch m_selectedScope.
    if (origin == m_origin)
        return;
    m_origin = origin;
    emit originChanged();
    emit scopeChanged();
}

QList<ResolvedScope> MacComposeSheetViewModel::availableScopes() const
{
    // A project or client origin offers exactly itself, built from the stored id and name without
    // asking the service. Just the global case goes on to list the projects.
    switch (m_origin.kind) {
    case MacComposeOrigin::Kind::project: return {{ResolvedScope::Kind::project, m_origin.id, m_origin.name}};
    case MacComposeOrigin::Kind::client: return {{ResolvedScope::Kind::client, m_origin.id, m_origin.name}};
    case MacComposeOrigin::Kind::global: break;
    }
    // Fetched afresh each time; clients are never offered here.
    QList<ResolvedScope> scopes;
    for (const auto& project : m_projects.allProjects())
        scopes.append({ResolvedScope::Kind::project, project->id(),
                       project->name().isEmpty() ? QStringLiteral("Untitled Project") : project->name()});
    return scopes;
}

ResolvedScope MacComposeSheetViewModel::defaultScope() const
{
    // The order of availableScopes decides the default: the origin itself, or the first project
    // when opened globally.
    const auto scopes = availableScopes();
    if (!scopes.isEmpty())
        return scopes.first();
    // Matches no project: a generation then reports that the scope cannot be resolved.
    return {ResolvedScope::Kind::project, QUuid::createUuid(), QStringLiteral("—")};
}

void MacComposeSheetViewModel::appear()
{
    // Only the first call selects a scope, so showing the sheet again keeps the user's choice.
    if (m_selectedScope)
        return;
    m_selectedScope = defaultScope();
    emit scopeChanged();
    // canGenerate depends on the selection as well as on the service, so the service signal is
    // needed here too.
    emit serviceChanged();
}

void MacComposeSheetViewModel::chooseScope(const QString& identifier)
{
    // Looks the identifier up in a fresh list, so one that is no longer offered changes nothing.
    for (const ResolvedScope& scope : availableScopes()) {
        if (scope.identifier() == identifier) {
            // Compares the name too. Choosing a project again after it was renamed therefore
            // stores the new name rather than returning early.
            if (m_selectedScope == scope)
                return;
            m_selectedScope = scope;
            emit scopeChanged();
            emit serviceChanged();
            return;
        }
    }
}

QString MacComposeSheetViewModel::scopeKindCaption() const
{
    if (!m_selectedScope)
        return {};
    return m_selectedScope->kind == ResolvedScope::Kind::project ? QStringLiteral("PROJECT") : QStringLiteral("CLIENT");
}

QString MacComposeSheetViewModel::scopeName() const
{
    return m_selectedScope ? m_selectedScope->name : QString();
}

QString MacComposeSheetViewModel::scopeSymbol() const
{
    // Falls back to the project symbol while nothing is selected, so the view has an icon before
    // appear runs.
    return scopeSymbolFor(m_selectedScope ? m_selectedScope->kind : ResolvedScope::Kind::project);
}

bool MacComposeSheetViewModel::showsScopeMenu() const
{
    const auto scopes = availableScopes();
    // A project or client origin has one scope and is locked. Opened globally, a single project
    // still gets a menu, while no projects at all means no menu.
    const bool isLocked = scopes.size() < 2 && m_origin.kind != MacComposeOrigin::Kind::global;
    return !isLocked && !scopes.isEmpty();
}

QVariantList MacComposeSheetViewModel::scopeOptions() const
{
    QVariantList options;
    for (const ResolvedScope& scope : availableScopes())
        options.append(QVariantMap{{QStringLiteral("id"), scope.identifier()},
                                   {QStringLiteral("name"), scope.name},
                                   {QStringLiteral("symbol"), scopeSymbolFor(scope.kind)}});
    return options;
}

QString MacComposeSheetViewModel::headerSubtitle() const
{
    return m_draft ? QStringLiteral("Review and copy your draft.") : QStringLiteral("Pull a long-form draft from your meetings.");
}

// --- Template, window, instructions --------------------------------------------------------

QVariantList MacComposeSheetViewModel::templateOptions() const
{
    QVariantList options;
    // isSelected is computed from m_template here, so the list must be read again after
    // selectedTemplateChanged to move the highlight.
    for (MultiSourceDraftTemplate draftTemplate : DraftTemplates::allCases())
        options.append(QVariantMap{{QStringLiteral("raw"), DraftTemplates::rawValue(draftTemplate)},
                                   {QStringLiteral("title"), DraftTemplates::title(draftTemplate)},
                                   {QStringLiteral("subtitle"), DraftTemplateCards::subtitle(draftTemplate)},
                                   {QStringLiteral("icon"), DraftTemplateCards::icon(draftTemplate)},
                                   {QStringLiteral("isSelected"), draftTemplate == m_template}});
    return options;
}

QString MacComposeSheetViewModel::selectedTemplateRaw() const
{
    return DraftTemplates::rawValue(m_template);
}

void MacComposeSheetViewModel::setSelectedTemplateRaw(const QString& raw)
{
    const auto chosen = DraftTemplates::fromRawValue(raw);
    // Unknown text is ignored and the current template stays, so m_template holds a valid case
    // throughout.
    if (!chosen || *chosen == m_template)
        return;
    m_template = *chosen;
    emit selectedTemplateChanged();
}

QVariantList MacComposeSheetViewModel::dateRangeOptions() const
{
    QVariantList options;
    // As with the templates, the highlight is part of the list and has to be read again after
    // dateRangeModeChanged.
    for (DateRangeMode mode : DateRangeModes::allCases())
        options.append(QVariantMap{{QStringLiteral("raw"), DateRangeModes::rawValue(mode)},
                                   {QStringLiteral("label"), DateRangeModes::label(mode)},
                                   {QStringLiteral("helpText"), DateRangeModes::helpText(mode)},
                                   {QStringLiteral("icon"), DateRangeModes::icon(mode)},
                                   {QStringLiteral("isSelected"), mode == m_dateRangeMode}});
    return options;
}

QString MacComposeSheetViewModel::dateRangeModeRaw() const
{
    return DateRangeModes::rawValue(m_dateRangeMode);
}

void MacComposeSheetViewModel::setDateRangeModeRaw(const QString& raw)
{
    const auto chosen = DateRangeModes::fromRawValue(raw);
    if (!chosen || *chosen == m_dateRangeMode)
        return;
    m_dateRangeMode = *chosen;
    emit dateRangeModeChanged();
}

void MacComposeSheetViewModel::setCustomStart(const QDateTime& time)
{
    // Rejects invalid times, so the window's ends stay usable. A start later than the end is
    // accepted here, because DateRangeModes::resolvedDateRange puts the two in order.
    if (!time.isValid() || time == m_customStart)
        return;
    m_customStart = time;
    emit customRangeChanged();
}

void MacComposeSheetViewModel::setCustomEnd(const QDateTime& time)
{
    if (!time.isValid() || time == m_customEnd)
        return;
    m_customEnd = time;
    emit customRangeChanged();
}

QString MacComposeSheetViewModel::customStartText() const
{
    return DateFormat::abbreviatedDate(m_customStart);
}

QString MacComposeSheetViewModel::customEndText() const
{
    return DateFormat::abbreviatedDate(m_customEnd);
}

void MacComposeSheetViewModel::setCustomStartDay(const QDate& day)
{
    // Goes through setCustomStart, which skips the signal when the same day is picked again.
    if (day.isValid())
        setCustomStart(onDay(m_customStart, day));
}

void MacComposeSheetViewModel::setCustomEndDay(const QDate& day)
{
    if (day.isValid())
        setCustomEnd(onDay(m_customEnd, day));
}

bool MacComposeSheetViewModel::isSelectableEndDay(const QDate& day) const
{
    // Compares local calendar days, not moments, so the start day itself can be chosen as the end.
    // This just answers the view; setCustomEndDay does not consult it.
    return day >= m_customStart.toLocalTime().date();
}

void MacComposeSheetViewModel::setUserPrompt(const QString& text)
{
    if (text == m_userPrompt)
        return;
    m_userPrompt = text;
    emit userPromptChanged();
}

std::optional<DraftDateRange> MacComposeSheetViewModel::resolvedDateRange(const QDateTime& now) const
{
    // The time is passed in rather than read here, so a relative window such as the last 7 days is
    // fixed at the moment of the request.
    return DateRangeModes::resolvedDateRange(m_dateRangeMode, now, m_customStart, m_customEnd);
}

// --- Generation ----------------------------------------------------------------------------

bool MacComposeSheetViewModel::isGenerating() const
{
    return m_drafts.isGenerating();
}

QString MacComposeSheetViewModel::statusText() const
{
    // Gives the view something to show before the service has reported its first status.
    return m_drafts.status().isEmpty() ? QStringLiteral("Drafting…") : m_drafts.status();
}

bool MacComposeSheetViewModel::canGenerate() const
{
    // One service carries the generation, so a draft running elsewhere on the same service also
    // blocks this sheet.
    return m_selectedScope.has_value() && !m_drafts.isGenerating();
}

void MacComposeSheetViewModel::setErrorText(const QString& text)
{
    if (text == m_errorText)
        return;
    m_errorText = text;
    emit errorTextChanged();
}

void MacComposeSheetViewModel::generate()
{
    // Also guards the dereference of m_selectedScope below, which needs a selection.
    if (!canGenerate())
        return;
    // Clears the message of an earlier attempt before the new one starts. A draft already shown
    // stays until a new one replaces it.
    setErrorText(QString());
    // Instructions as typed: empty means none, spaces are passed on.
    const std::optional<QString> instructions = m_userPrompt.isEmpty() ? std::nullopt : std::optional<QString>(m_userPrompt);
    // The returned task is not kept: a QCoro task starts at once and runs on without its handle.
    // The QPointer lets the sheet close in the meantime.
    deliverDraft(QPointer<MacComposeSheetViewModel>(this),
                 m_drafts.generateDraft(m_selectedScope->draftScope(), m_template, resolvedDateRange(Dates::now()),
                                        instructions));
}

void MacComposeSheetViewModel::finishGeneration(const std::optional<MultiSourceDraft>& draft, const QString& error)
{
    // On failure the error is shown and any earlier draft stays in place.
    if (!draft) {
        setErrorText(error);
        return;
    }
    m_draft = draft;
    emit draftChanged();
}

// --- The draft -----------------------------------------------------------------------------

QString MacComposeSheetViewModel::draftTitle() const
{
    return m_draft ? m_draft->title : QString();
}

QString MacComposeSheetViewModel::draftBody() const
{
    return m_draft ? m_draft->body : QString();
}

QString MacComposeSheetViewModel::draftIcon() const
{
    // Uses the template stored in the draft, as the selection in the sheet may have changed since
    // it was generated.
    return m_draft ? DraftTemplateCards::icon(m_draft->draftTemplate) : QString();
}

QString MacComposeSheetViewModel::draftGeneratedText() const
{
    return m_draft ? ExportSupport::mediumDateShortTime(m_draft->generatedAt) : QString();
}

QString MacComposeSheetViewModel::draftSourcesText() const
{
    return m_draft ? m_draft->sourceMeetingTitles.join(QStringLiteral(" · ")) : QString();
}

QVariantList MacComposeSheetViewModel::exportOptions() const
{
    QVariantList options;
    const auto formats = MacDraftExportService::allFormats();
    // The position in the list is the format number that the export methods take back and resolve
    // through exportFormat.
    for (qsizetype i = 0; i < formats.size(); ++i)
        options.append(QVariantMap{{QStringLiteral("format"), int(i)}, {QStringLiteral("title"), exportTitle(formats[i])}});
    return options;
}

void MacComposeSheetViewModel::copyDraftMarkdown()
{
    if (!m_draft)
        return;
    // Copies the body alone; the title is not part of the clipboard text.
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(m_draft->body);
}

QString MacComposeSheetViewModel::exportFileExtension(int format) const
{
    const auto chosen = exportFormat(format);
    return chosen ? MacDraftExportService::extension(*chosen) : QString();
}

QUrl MacComposeSheetViewModel::proposedExportLocation(int format) const
{
    const auto chosen = exportFormat(format);
    // Without a draft or with an unknown format the result is an empty URL.
    if (!m_draft || !chosen)
        return {};
    return ExportSupport::proposedSaveLocation(MacDraftExportService::fileName(*m_draft, *chosen));
}

void MacComposeSheetViewModel::exportToLocation(int format, const QUrl& location, const QUrl& folder, const QString& typedName)
{
    const auto chosen = exportFormat(format);
    if (!m_draft || !chosen)
        return;
    // Passes the same default file name that proposedExportLocation suggests, along with the
    // format's extension, so both steps agree on the name.
    const QString path = ExportSupport::savedFilePath(location, folder, typedName, MacDraftExportService::fileName(*m_draft, *chosen),
                                                      MacDraftExportService::extension(*chosen));
    // An empty path means that no usable file came out of the view's choice, so the user gets a
    // notice and nothing is exported.
    if (path.isEmpty()) {
        showNotice(ExportSupport::noFileChosenTitle, ExportSupport::noFileChosenText);
        return;
    }
    // The view asked for the location already; the exporter renders, writes atomically and
    // reports a failed write through the alert.
    QPointer<MacComposeSheetViewModel> self(this);
    // The alert callback holds a QPointer rather than this, so a message that arrives after the
    // sheet has closed is dropped.
    const ExportInteraction interaction =
        ExportInteraction::toChosenPath(path, [self](AlertStyle, const QString& message, const QString& informative) {
            if (self)
                self->showNotice(message, informative);
        });
    MacDraftExportService(interaction).exportDraft(*m_draft, *chosen);
}

void MacComposeSheetViewModel::emailDraft()
{
    if (!m_draft)
        return;
    ExportInteraction interaction = ExportInteraction::desktop();
    QPointer<MacComposeSheetViewModel> self(this);
    // Replaces just the alert of the desktop interaction, so messages appear as the sheet's own
    // notice while its other settings stay as they are.
    interaction.showAlert = [self](AlertStyle, const QString& message, const QString& informative) {
        if (self)
            self->showNotice(message, informative);
    };
    MacDraftExportService(interaction).emailDraft(*m_draft);
}

void MacComposeSheetViewModel::startNewDraft()
{
    if (!m_draft)
        return;
    // Drops the draft alone. Scope, template, window and instructions remain for the next attempt.
    m_draft.reset();
    emit draftChanged();
}

void MacComposeSheetViewModel::showNotice(const QString& title, const QString& text)
{
    // Emits without comparing to the old texts, so the same failure twice in a row is announced
    // both times.
    m_noticeTitle = title;
    m_noticeText = text;
    emit noticeChanged();
}

void MacComposeSheetViewModel::dismissNotice()
{
    // Dismissing when no notice is shown emits nothing, so the view may call this more than once.
    if (m_noticeTitle.isEmpty() && m_noticeText.isEmpty())
        return;
    m_noticeTitle.clear();
    m_noticeText.clear();
    emit noticeChanged();
}

}  // namespace tanvo
