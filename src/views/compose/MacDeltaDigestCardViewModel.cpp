#include "views/compose/MacDeltaDigestCardViewModel.h"

#include "ai/MLXService.h"
#include "ai/ModelReadiness.h"
#include "analysis/reports/MacDeltaDigestService.h"
#include "models/Commitment.h"
#include "models/Meeting.h"
#include "models/Project.h"
#include "platform/Dates.h"
#include "platform/Ids.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "store/ActionItemsInbox.h"
#include "store/DataContext.h"
#include "store/DataController.h"
#include "store/StoreError.h"
#include "views/compose/DeltaDigestCardText.h"
#include "views/models/TaskSupport.h"
#include "views/shared/NarrativePanel.h"

#include <QQmlExtensionPlugin>

#include <algorithm>

// The card shows a model's reasoning in the disclosure of the model runtime's views.
Q_IMPORT_QML_PLUGIN(Tanvo_AIPlugin)

namespace tanvo {

namespace {

constexpr int shownFeedItems = 6;

QString failureMessage(const QString& description)
{
    return QStringLiteral("Couldn't generate delta: ") + description;
}

DomainError noModelError()
{
    return DomainError(QStringLiteral("MacDeltaDigestCard"), 1, QStringLiteral("No downloaded model available."));
}

struct NarrativeInputs {
    DeltaScope scope = DeltaScope::global();
    QList<std::shared_ptr<Meeting>> meetings;
    QList<std::shared_ptr<Commitment>> commitments;
    std::shared_ptr<Project> project;
    QList<std::shared_ptr<Project>> projects;
};

QCoro::Task<void> keepingDigest(QCoro::Task<DeltaDigest> task, std::shared_ptr<std::optional<DeltaDigest>> out)
{
    *out = co_await std::move(task);
}

QCoro::Task<void> writeNarrative(QPointer<MacDeltaDigestCardViewModel> card, MacDeltaDigestService* digests,
                                 MLXService* model, QString selectedModelID, NarrativeInputs inputs)
{
    const std::optional<DomainError> notReady = co_await failureOf(ensureModelReady(*model, std::move(selectedModelID), noModelError()));
    if (notReady) {
        if (card)
            card->finishGeneration(std::nullopt, failureMessage(notReady->description()));
        co_return;
    }
    const DeltaSnapshot snapshot = digests->buildSnapshot(Dates::now(), inputs.scope, inputs.meetings, inputs.commitments,
                                                          inputs.project, inputs.projects);
    auto digest = std::make_shared<std::optional<DeltaDigest>>();
    const std::optional<DomainError> failure = co_await failureOf(
        keepingDigest(digests->generate(snapshot, inputs.project, DeltaDigestCardText::systemPrompt()), digest));
    if (card)
        card->finishGeneration(*digest, failure ? failureMessage(failure->description()) : QString());
}

QString secondsText(const QDateTime& time)
{
    return QString::number(double(time.toMSecsSinceEpoch()) / 1000.0, 'f', 3);
}

}  // namespace

MacDeltaDigestCardViewModel::MacDeltaDigestCardViewModel(QObject* parent)
    : MacDeltaDigestCardViewModel(DataController::shared().mainContext(), MacDeltaDigestService::shared(), MLXService::shared(),
                                  UserDefaults::standard(), parent)
{
}

MacDeltaDigestCardViewModel::MacDeltaDigestCardViewModel(DataContext& context, MacDeltaDigestService& digests,
                                                         MLXService& model, UserDefaults& defaults, QObject* parent)
    : QObject(parent), m_context(&context), m_digests(digests), m_model(model), m_defaults(defaults)
{
    for (const auto signal : {&MacDeltaDigestService::isGeneratingChanged, &MacDeltaDigestService::streamingMarkdownChanged,
                              &MacDeltaDigestService::streamingThinkingChanged,
                              &MacDeltaDigestService::streamingIsThinkingChanged,
                              &MacDeltaDigestService::streamingScopeKeyChanged}) {
        connect(&m_digests, signal, this, [this] {
            emit streamingChanged();
            emit errorMessageChanged();
        });
    }
    connect(&context, &DataContext::recordsChanged, this, &MacDeltaDigestCardViewModel::reloadRecords);
    connect(this, &MacDeltaDigestCardViewModel::digestChanged, this, &MacDeltaDigestCardViewModel::generatedTextChanged);
    m_clock.setInterval(30 * 1000);
    connect(&m_clock, &QTimer::timeout, this, &MacDeltaDigestCardViewModel::generatedTextChanged);
    m_clock.start();
    reloadRecords(Meeting::schema().name);
    reloadRecords(Commitment::schema().name);
    reloadRecords(Project::schema().name);
    // The first frame shows the header with its progress indicator; the snapshot follows.
    QTimer::singleShot(0, this, &MacDeltaDigestCardViewModel::followRecords);
}

MacDeltaDigestCardViewModel::~MacDeltaDigestCardViewModel() = default;

// --- Scope and records ---------------------------------------------------------------------

QString MacDeltaDigestCardViewModel::projectID() const
{
    return m_scope.projectId() ? uuidText(*m_scope.projectId()) : QString();
}

void MacDeltaDigestCardViewModel::setProjectID(const QString& projectID)
{
    const auto id = uuidFromText(projectID);
    const DeltaScope scope = id ? DeltaScope::project(*id) : DeltaScope::global();
    if (scope == m_scope)
        return;
    m_scope = scope;
    emit scopeChanged();
    if (m_snapshot)
        followRecords();
}

void MacDeltaDigestCardViewModel::sortMeetings(QList<std::shared_ptr<Meeting>>& meetings)
{
    sortByStartThenCreationNewestFirst(meetings);
}

void MacDeltaDigestCardViewModel::reloadRecords(const QString& typeName)
{
    if (!m_context)
        return;
    try {
        if (typeName == Meeting::schema().name) {
            m_meetings = m_context->fetch<Meeting>();
            sortMeetings(m_meetings);
        } else if (typeName == Commitment::schema().name) {
            m_commitments = m_context->fetch<Commitment>(FetchDescriptor().orderBy(QStringLiteral("utteredAt"), false));
        } else if (typeName == Project::schema().name) {
            m_projects = m_context->fetch<Project>();
        } else {
            return;
        }
    } catch (const StoreError& error) {
        Log::write(u"⚠️", u"MacDeltaDigestCard", error.description());
    }
    if (m_snapshot)
        followRecords();
}

void MacDeltaDigestCardViewModel::followRecords()
{
    const QString key = refreshKey();
    if (m_snapshot && key == m_lastKey)
        return;
    m_lastKey = key;
    rebuildSnapshot();
}

std::shared_ptr<Project> MacDeltaDigestCardViewModel::scopedProject() const
{
    const auto& id = m_scope.projectId();
    if (!id)
        return nullptr;
    for (const auto& project : m_projects) {
        if (project->id() == *id)
            return project;
    }
    return nullptr;
}

QList<std::shared_ptr<Project>> MacDeltaDigestCardViewModel::projectList() const
{
    return m_scope.isGlobal() ? m_projects : QList<std::shared_ptr<Project>>();
}

QString MacDeltaDigestCardViewModel::refreshKey() const
{
    const auto& projectId = m_scope.projectId();
    QStringList meetings;
    for (const auto& meeting : m_meetings) {
        const bool inScope = projectId ? meeting->projectId() == *projectId : !ActionItemsInbox::isActionItemsInboxMeeting(*meeting);
        if (inScope)
            meetings.append(uuidText(meeting->id()) + u':' + secondsText(meeting->updatedAt()));
    }
    QStringList commitments;
    for (const auto& commitment : m_commitments) {
        if (!projectId || commitment->projectId() == *projectId)
            commitments.append(uuidText(commitment->id()) + u':' + commitment->statusRaw() + u':'
                               + secondsText(commitment->updatedAt()));
    }
    QStringList projects;
    const auto projectEntry = [](const Project& project) {
        return uuidText(project.id()) + u':' + QString::number(project.risks().size()) + u':' + secondsText(project.updatedAt());
    };
    if (projectId) {
        if (const auto project = scopedProject())
            projects.append(projectEntry(*project));
    } else {
        for (const auto& project : m_projects)
            projects.append(projectEntry(*project));
    }
    return scopeKey() + QStringLiteral("::") + meetings.join(u'|') + QStringLiteral("::") + commitments.join(u'|')
           + QStringLiteral("::") + projects.join(u';');
}

void MacDeltaDigestCardViewModel::rebuildSnapshot()
{
    // The card's meetings are every stored one, newest first: the list the service would read
    // for the continuity, when it reads the card's store.
    const bool sameStore = m_context && m_digests.modelContext() == m_context.data();
    m_snapshot = m_digests.buildSnapshot(Dates::now(), m_scope, m_meetings, m_commitments, scopedProject(), projectList(),
                                         sameStore ? &m_meetings : nullptr);
    // The stored narrative of this scope and week, while the facts it was written from hold.
    m_digest = m_digests.currentDigest(*m_snapshot);
    emit snapshotChanged();
    emit digestChanged();
    emit streamingChanged();
}

// --- Header, tiles, feed -------------------------------------------------------------------

QString MacDeltaDigestCardViewModel::headerSubtitle() const
{
    return DeltaDigestCardText::headerSubtitle(m_snapshot ? &*m_snapshot : nullptr);
}

QVariantList MacDeltaDigestCardViewModel::statTiles() const
{
    QVariantList tiles;
    if (!m_snapshot)
        return tiles;
    for (const auto& tile : DeltaDigestCardText::statTiles(*m_snapshot))
        tiles.append(QVariantMap{{QStringLiteral("value"), tile.value},
                                 {QStringLiteral("label"), tile.label},
                                 {QStringLiteral("color"), u'#' + tile.color},
                                 {QStringLiteral("icon"), tile.icon}});
    return tiles;
}

QVariantList MacDeltaDigestCardViewModel::feedItems() const
{
    QVariantList items;
    if (!m_snapshot)
        return items;
    for (const auto& item : DeltaDigestCardText::feedItems(*m_snapshot).mid(0, shownFeedItems))
        items.append(QVariantMap{{QStringLiteral("icon"), item.icon},
                                 {QStringLiteral("tint"), u'#' + item.tint},
                                 {QStringLiteral("text"), item.text}});
    return items;
}

// --- Generation ----------------------------------------------------------------------------

bool MacDeltaDigestCardViewModel::isBusy() const
{
    return m_digests.isGenerating(scopeKey());
}

QString MacDeltaDigestCardViewModel::generateHelpText() const
{
    return hasChanges() ? QStringLiteral("Generate the AI delta narrative") : QStringLiteral("Nothing changed this week");
}

QString MacDeltaDigestCardViewModel::generateLabel() const
{
    return m_digest ? QStringLiteral("Refresh") : QStringLiteral("Generate");
}

QString MacDeltaDigestCardViewModel::generateSymbol() const
{
    return m_digest ? QStringLiteral("arrow.clockwise") : QStringLiteral("sparkles");
}

void MacDeltaDigestCardViewModel::generate()
{
    if (!canGenerate())
        return;
    setErrorMessage(QString());
    NarrativeInputs inputs{m_scope, m_meetings, m_commitments, scopedProject(), projectList()};
    const QString selectedModelID = m_defaults.optionalString(QStringLiteral("selectedModelID")).value_or(QString());
    writeNarrative(QPointer<MacDeltaDigestCardViewModel>(this), &m_digests, &m_model, selectedModelID, std::move(inputs));
}

void MacDeltaDigestCardViewModel::finishGeneration(const std::optional<DeltaDigest>& digest, const QString& error)
{
    if (!error.isEmpty()) {
        setErrorMessage(error);
        return;
    }
    if (digest) {
        m_digest = digest;
        emit digestChanged();
        emit streamingChanged();
    }
}

void MacDeltaDigestCardViewModel::setErrorMessage(const QString& text)
{
    if (text == m_errorMessage)
        return;
    m_errorMessage = text;
    emit errorMessageChanged();
}

// --- The narrative -------------------------------------------------------------------------

QString MacDeltaDigestCardViewModel::narrativeState() const
{
    // The card shows an error in a row of its own under the panel: a failure leaves the invitation.
    switch (narrativePanel(m_digest.has_value(), isBusy(), m_digests.streamingMarkdown(), m_digests.streamingThinking(),
                           false)) {
    case NarrativePanel::finished: return QStringLiteral("finished");
    case NarrativePanel::streaming: return QStringLiteral("streaming");
    case NarrativePanel::reading: return QStringLiteral("reading");
    case NarrativePanel::error:
    case NarrativePanel::introduction: break;
    }
    return QStringLiteral("invitation");
}

QString MacDeltaDigestCardViewModel::narrativeMarkdown() const
{
    return m_digest ? m_digest->markdown : QString();
}

QString MacDeltaDigestCardViewModel::generatedText() const
{
    return m_digest ? DeltaDigestCardText::generatedText(m_digest->generatedAt, Dates::now()) : QString();
}

QString MacDeltaDigestCardViewModel::streamingMarkdown() const
{
    return isBusy() ? m_digests.streamingMarkdown() : QString();
}

QString MacDeltaDigestCardViewModel::streamingThinking() const
{
    return isBusy() ? m_digests.streamingThinking() : QString();
}

bool MacDeltaDigestCardViewModel::streamingIsThinking() const
{
    return isBusy() && m_digests.streamingIsThinking();
}

QString MacDeltaDigestCardViewModel::streamingStatusText() const
{
    return streamingIsThinking() ? QStringLiteral("Reasoning over the change set…") : QStringLiteral("Writing the delta…");
}

void MacDeltaDigestCardViewModel::setThinkingExpanded(bool expanded)
{
    if (expanded == m_thinkingExpanded)
        return;
    m_thinkingExpanded = expanded;
    emit thinkingExpandedChanged();
}

}  // namespace tanvo
