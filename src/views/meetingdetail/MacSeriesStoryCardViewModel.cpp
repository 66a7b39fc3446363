/*
 * Backs a card with the facts and the story of one recurring series. Facts and stored story come
 * from the narrative service through `refresh()`, while text still being written is read live from
 * the service and passed on only when its series key equals the key in the snapshot held here. The
 * service's signals are funnelled into `streamingChanged`, which together with the narrative and
 * error signals raises `storyStateChanged`. `runGeneration()` is a coroutine that may resume after
 * the card is destroyed, so it checks its guarded pointers before touching members again.
 */
#include "views/meetingdetail/MacSeriesStoryCardViewModel.h"

#include "ai/MLXService.h"
#include "ai/ModelReadiness.h"
#include "analysis/reports/MacSeriesNarrativeService.h"
#include "models/Meeting.h"
#include "platform/Dates.h"
#include "platform/DomainError.h"
#include "platform/UserDefaults.h"
#include "views/meetingdetail/AnalysisPresentation.h"
#include "views/shared/NarrativePanel.h"
#include "platform/Text.h"

#include <QQmlExtensionPlugin>

// The story's reasoning is shown with the model runtime's disclosure view.
Q_IMPORT_QML_PLUGIN(Tanvo_AIPlugin)

namespace tanvo {

namespace {

QString counted(qint64 count, const QString& singular)
{
    return Text::countedNoun(count, singular);
}

}  // namespace

MacSeriesStoryCardViewModel::MacSeriesStoryCardViewModel(QObject* parent) : MeetingSubTabModel(parent)
{
    // `storyState()` is computed from the narrative, the stream and the error together, so a
    // change of one of the three has to announce it; otherwise the view keeps an outdated panel.
    connect(this, &MacSeriesStoryCardViewModel::narrativeChanged, this, &MacSeriesStoryCardViewModel::storyStateChanged);
    connect(this, &MacSeriesStoryCardViewModel::streamingChanged, this, &MacSeriesStoryCardViewModel::storyStateChanged);
    connect(this, &MacSeriesStoryCardViewModel::errorMessageChanged, this, &MacSeriesStoryCardViewModel::storyStateChanged);
}

MacSeriesStoryCardViewModel::~MacSeriesStoryCardViewModel()
{
    for (const auto& connection : m_connections)
        QObject::disconnect(connection);
}

// A null service is not final: if a meeting is set, `refresh()` falls back to the shared one
// through `narratives()`.
void MacSeriesStoryCardViewModel::setServices(MacSeriesNarrativeService* narratives, UserDefaults* defaults)
{
    for (const auto& connection : m_connections)
        QObject::disconnect(connection);
    // The list must be empty here, because `connectService()` takes a non-empty list to mean that
    // the service is already connected.
    m_connections.clear();
    m_narratives = narratives;
    m_defaults = defaults;
    connectService();
    refresh();
    // `refresh()` returns without a signal when there is no meeting, yet the stream now belongs to
    // another service, so the change is announced here in any case.
    emit streamingChanged();
}

// Looks up the shared service on first use and makes sure its signals are connected, so callers
// get a service whose stream already reaches this card.
MacSeriesNarrativeService& MacSeriesStoryCardViewModel::narratives()
{
    if (!m_narratives)
        m_narratives = &MacSeriesNarrativeService::shared();
    connectService();
    return *m_narratives;
}

UserDefaults& MacSeriesStoryCardViewModel::defaults()
{
    if (!m_defaults)
        m_defaults = &UserDefaults::standard();
    return *m_defaults;
}

// May be called repeatedly: the connections are made once, and without a service nothing happens,
// leaving a later call free to connect.
void MacSeriesStoryCardViewModel::connectService()
{
    if (!m_connections.isEmpty() || !m_narratives)
        return;
    // Every published change of the service may change what this card streams.
    for (auto signal : {&ReportStreamingService::isGeneratingChanged, &ReportStreamingService::streamingMarkdownChanged,
                        &ReportStreamingService::streamingThinkingChanged, &ReportStreamingService::streamingIsThinkingChanged,
                        &ReportStreamingService::streamingScopeKeyChanged})
        m_connections.append(connect(m_narratives, signal, this, &MacSeriesStoryCardViewModel::streamingChanged));
}

void MacSeriesStoryCardViewModel::meetingDidChange()
{
    const auto& record = meeting();
    if (!record) {
        // Forgetting the id makes the next meeting count as new, even if it is the same one with
        // an unchanged `updatedAt`.
        m_loadedID.reset();
        return;
    }
    // Only another meeting or an edit of this one re-reads the facts; other changes of the
    // detail (transcript progress) leave them.
    if (m_loadedID == record->id() && m_loadedUpdatedAt == record->updatedAt())
        return;
    refresh();
}

void MacSeriesStoryCardViewModel::refresh()
{
    const auto record = meeting();
    if (!record)
        return;
    // Both values are what `meetingDidChange()` compares against; they are recorded on explicit
    // refreshes too, so the next change notice does not read the same state twice.
    m_loadedID = record->id();
    m_loadedUpdatedAt = record->updatedAt();
    MacSeriesNarrativeService& service = narratives();
    m_snapshot = service.snapshot(record);
    m_narrative = service.cachedNarrative(record);
    emit factsChanged();
    emit narrativeChanged();
    // Whether the running stream belongs to this card depends on the snapshot's series key, so a
    // new snapshot can switch it on or off without a signal from the service.
    emit streamingChanged();
}

// Unknown cadence and an empty topic list leave their part out, separator included: 5 instances
// with neither give just "5 instances".
QString MacSeriesStoryCardViewModel::statsLine(const SeriesSnapshot& snapshot)
{
    QStringList parts{QString::number(snapshot.instanceCount) + QStringLiteral(" instances")};
    if (snapshot.cadenceDays)
        parts.append(QStringLiteral("~every ") + counted(*snapshot.cadenceDays, QStringLiteral("day")));
    if (!snapshot.recurringTopics.isEmpty())
        parts.append(counted(snapshot.recurringTopics.size(), QStringLiteral("recurring topic")));
    return parts.join(QStringLiteral(" \u00B7 "));
}

QString MacSeriesStoryCardViewModel::statsLine() const { return m_snapshot ? statsLine(*m_snapshot) : QString(); }

QStringList MacSeriesStoryCardViewModel::topicChips() const
{
    QStringList chips;
    if (m_snapshot)
        for (const RecurringTopic& topic : m_snapshot->recurringTopics)
            chips.append(topic.title + QStringLiteral(" \u00D7") + QString::number(topic.instanceCount));
    return chips;
}

// Yields "0 closed since last" for a count of zero; hiding the pill in that case is up to
// `showsClosedPill()`.
QString MacSeriesStoryCardViewModel::closedPillText() const
{
    return m_snapshot ? QString::number(m_snapshot->resolvedSinceLast) + QStringLiteral(" closed since last") : QString();
}

QString MacSeriesStoryCardViewModel::openPillText() const
{
    return m_snapshot ? QString::number(m_snapshot->openItemsOnCurrent.size()) + QStringLiteral(" still open") : QString();
}

QString MacSeriesStoryCardViewModel::generatedText() const { return generatedText(Dates::now()); }

QString MacSeriesStoryCardViewModel::generatedText(const QDateTime& now) const
{
    if (!m_narrative)
        return {};
    return AnalysisPresentation::namedGeneratedText(m_narrative->generatedAt, now);
}

// Reads `m_narratives` directly, so asking for the state neither fetches the shared service nor
// connects it. An empty key never matches, even if the service's key is empty as well.
bool MacSeriesStoryCardViewModel::isGeneratingThisSeries() const
{
    if (!m_narratives)
        return false;
    const QString key = m_snapshot ? m_snapshot->seriesKey : QString();
    return !key.isEmpty() && m_narratives->isGenerating() && m_narratives->streamingSeriesKey() == key;
}

QString MacSeriesStoryCardViewModel::streamingMarkdown() const
{
    // A true result also proves `m_narratives` non-null, which is why it is dereferenced unchecked
    // here and in the two getters below.
    return isGeneratingThisSeries() ? m_narratives->streamingMarkdown() : QString();
}

QString MacSeriesStoryCardViewModel::streamingThinking() const
{
    return isGeneratingThisSeries() ? m_narratives->streamingThinking() : QString();
}

bool MacSeriesStoryCardViewModel::streamingIsThinking() const
{
    return isGeneratingThisSeries() && m_narratives->streamingIsThinking();
}

void MacSeriesStoryCardViewModel::setThinkingExpanded(bool expanded)
{
    if (m_thinkingExpanded == expanded)
        return;
    m_thinkingExpanded = expanded;
    emit thinkingExpandedChanged();
}

// `narrativePanel()` decides which panel wins when several inputs apply; this only maps its answer
// to the names the view uses.
QString MacSeriesStoryCardViewModel::storyState() const
{
    switch (narrativePanel(m_narrative.has_value(), isGeneratingThisSeries(), streamingMarkdown(), streamingThinking(),
                           m_errorMessage.has_value())) {
    case NarrativePanel::finished: return QStringLiteral("story");
    case NarrativePanel::streaming: return QStringLiteral("streaming");
    case NarrativePanel::reading: return QStringLiteral("reading");
    case NarrativePanel::error: return QStringLiteral("error");
    case NarrativePanel::introduction: break;
    }
    return QStringLiteral("invitation");
}

void MacSeriesStoryCardViewModel::setError(std::optional<QString> message)
{
    if (m_errorMessage == message)
        return;
    m_errorMessage = std::move(message);
    emit errorMessageChanged();
}

// The returned task is dropped on purpose: a QCoro task starts running when called and continues
// without its handle.
void MacSeriesStoryCardViewModel::generateStory()
{
    if (isGeneratingThisSeries())
        return;
    runGeneration();
}

QCoro::Task<void> MacSeriesStoryCardViewModel::runGeneration()
{
    const std::shared_ptr<Meeting> record = meeting();
    if (!record)
        co_return;
    // The task outlives the card when the card goes; the service then still stores the story.
    QPointer<MacSeriesStoryCardViewModel> self(this);
    // Going through `narratives()` connects the signals before generation starts, so the first
    // streamed text is not missed.
    QPointer<MacSeriesNarrativeService> service(&narratives());
    setError(std::nullopt);
    const QString prefix = QStringLiteral("Couldn't generate story: ");
    try {
        const QString selectedModel = defaults().stringValue(QStringLiteral("selectedModelID")).value_or(QString());
        co_await ensureModelReady(service->mlxService(), selectedModel,
                                  DomainError(QStringLiteral("MacSeriesStoryCard"), 1,
                                              QStringLiteral("No downloaded model available.")));
    } catch (const std::exception& error) {
        // After an await `this` may be gone, and `setError()` would then write into freed memory;
        // the failure is dropped instead.
        if (self)
            setError(prefix + errorDescription(error));
        co_return;
    }
    if (!self || !service)
        co_return;
    try {
        SeriesNarrative written = co_await service->generate(record);
        if (!self || !service)
            co_return;
        // Story and facts are both stored before the first signal, so a handler of
        // `narrativeChanged` never sees the new story beside the old snapshot.
        m_narrative = std::move(written);
        m_snapshot = service->snapshot(record);
        emit narrativeChanged();
        emit factsChanged();
        emit streamingChanged();
    } catch (const std::exception& error) {
        if (self)
            setError(prefix + errorDescription(error));
    }
}

}  // namespace tanvo
