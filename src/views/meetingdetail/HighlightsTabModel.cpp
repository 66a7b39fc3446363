/*
 * Turns a meeting's decoded highlights into timeline rows and carries out what the user does with
 * one of them. Playing and sharing look the row's UUID text up again in the meeting, so a row
 * whose highlight is gone does nothing. Sharing works as a queue: performShare cuts the audio on a
 * worker and appends the finished clip, the view is asked for a location, and saveClip or
 * cancelClip removes the head and asks for the next one. The tab may be destroyed during the cut,
 * so the code after that wait goes through a guarded pointer.
 */
#include "views/meetingdetail/HighlightsTabModel.h"

#include "analysis/MeetingHighlightsService.h"
#include "audio/AudioRecorderService.h"
#include "integrations/ExportSupport.h"
#include "integrations/MeetingClipService.h"
#include "models/Meeting.h"
#include "platform/Dates.h"
#include "platform/Ids.h"
#include "views/meetingdetail/AnalysisPresentation.h"
#include "views/meetingdetail/MacMeetingDetailViewModel.h"
#include "platform/WorkerPool.h"

#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <cmath>

namespace tanvo {

namespace {
// The base class is given this object and run() starts its work on it; both must be the same
// instance for the tab to show the progress of its own run.
MeetingHighlightsService& service()
{
    return MeetingHighlightsService::shared();
}
}  // namespace

// The first pair of texts shows while there are no highlights, the second once there are some. The
// role names must match the keys that refreshLists puts in its rows.
HighlightsTabModel::HighlightsTabModel(MacMeetingDetailViewModel& detail)
    : GeneratorTabModel(detail, service(),
                        {QStringLiteral("Generate Highlights"), QStringLiteral("Mine the transcript for decisions, action items, and key moments.")},
                        {QStringLiteral("Refresh Highlights"), QStringLiteral("Re-scan the transcript and replace the existing timeline.")})
    , m_highlights(new DetailRowsModel({QStringLiteral("rowID"), QStringLiteral("timestamp"), QStringLiteral("timeText"),
                                        QStringLiteral("text"), QStringLiteral("note"), QStringLiteral("type"),
                                        QStringLiteral("kindLabel"), QStringLiteral("kindSymbol"), QStringLiteral("kindColor"),
                                        QStringLiteral("isFirst"), QStringLiteral("isLast")},
                                       this))
{
}

// Follows the rows last set in m_highlights, not the record's stored list, so the answer changes
// only when refreshLists sets rows or the transcript comes or goes.
QString HighlightsTabModel::body() const
{
    if (hasHighlights())
        return QStringLiteral("timeline");
    return hasTranscript() ? QStringLiteral("emptyWithTranscript") : QStringLiteral("emptyWithoutTranscript");
}

bool HighlightsTabModel::canSeek() const
{
    return meeting() && meeting()->hasAudio();
}

QCoro::Task<void> HighlightsTabModel::run(std::shared_ptr<Meeting> meeting, DataContext* context)
{
    co_await service().generateHighlights(std::move(meeting), context);
}

// Searches the list with speaker names filled in, so a shared clip carries the names the timeline
// shows. Text that is no UUID, a missing meeting and an unknown id all give nullopt.
std::optional<MeetingHighlight> HighlightsTabModel::storedHighlight(const QString& id) const
{
    const auto highlightId = uuidFromText(id);
    if (!highlightId || !meeting())
        return std::nullopt;
    for (const MeetingHighlight& highlight : meeting()->highlightsWithSpeakerNames()) {
        if (highlight.id == *highlightId)
            return highlight;
    }
    return std::nullopt;
}

void HighlightsTabModel::seekToHighlight(const QString& id)
{
    const auto highlight = storedHighlight(id);
    if (!highlight || !canSeek())
        return;
    // Toggling a running playback would stop it, so this happens only when nothing plays. The seek
    // comes last, so it acts on the playback just started.
    if (!detail().isPlaybackRunning())
        detail().togglePlayback();
    AudioRecorderService::shared().seek(highlight->timestamp);
}

void HighlightsTabModel::deleteHighlight(const QString& id)
{
    const auto highlightId = uuidFromText(id);
    if (!highlightId || !meeting())
        return;
    // Edits the stored list, not the one with speaker names filled in: writing that one back would
    // fix today's names into the stored texts.
    QList<MeetingHighlight> kept = meeting()->highlights();
    kept.removeIf([&](const MeetingHighlight& highlight) { return highlight.id == *highlightId; });
    meeting()->setHighlights(kept);
    meeting()->setUpdatedAt(Dates::now());
    saveEdit();
}

void HighlightsTabModel::shareHighlightClip(const QString& id)
{
    if (const auto highlight = storedHighlight(id))
        performShare(meeting(), *highlight);
}

// Both arguments are taken by value because the coroutine goes on after shareHighlightClip has
// returned; the shared pointer keeps the meeting alive until the payload is built.
QCoro::Task<void> HighlightsTabModel::performShare(std::shared_ptr<Meeting> record, MeetingHighlight highlight)
{
    QPointer<HighlightsTabModel> self(this);
    const auto [start, end] = MacSmartClipService::highlightClipWindow(*record, highlight);
    const QString excerpt = MacSmartClipService::clipTranscriptExcerpt(*record, highlight, start, end);
    const QByteArray recording = record->audioData().value_or(QByteArray());
    const QString format = record->audioFormat();
    // A count, not a flag: two clips may be cut at once, and isPreparingClip stays true until both
    // are done.
    ++m_preparingClips;
    refresh();
    // The worker gets its own copies of the recording, format and window, so it never touches the
    // meeting or this tab.
    QFuture<std::optional<std::pair<QString, QString>>> cutting = QtConcurrent::run(WorkerPool::shared(), 
        [recording, format, start = start, end = end] { return MacSmartClipService::audioExcerpt(recording, format, start, end); });
    const auto audio = co_await cutting;
    if (!self)
        co_return;
    --self->m_preparingClips;
    SmartClipPayload payload = MacSmartClipService::highlightClipPayload(*record, highlight, start, end, audio);
    // The excerpt was taken before the wait, so a transcript edited during the cut does not change
    // the clip's text.
    payload.transcript = excerpt;
    if (!std::isfinite(payload.startSeconds) || !std::isfinite(payload.endSeconds)) {
        // JSON has no number for such a time: there is no file to write.
        self->setGenerationError(QStringLiteral("Couldn't save the clip: the highlight has no valid time."));
        co_return;
    }
    self->m_pendingClips.append({MacSmartClipService::encode(payload), MacSmartClipService::suggestedFileName(payload)});
    self->refresh();
    // Only a clip that finds the queue empty asks at once. With A waiting, B makes the size 2 and
    // stays silent until finishPendingClip removes A and asks for B.
    if (self->m_pendingClips.size() == 1)
        emit self->clipSaveRequested();
}

void HighlightsTabModel::saveClip(const QUrl& location, const QUrl& folder, const QString& typedName)
{
    if (m_pendingClips.isEmpty())
        return;
    const PendingClip clip = m_pendingClips.first();
    const QString path = ExportSupport::savedFilePath(location, folder, typedName, clip.name, QStringLiteral("meetingclip"));
    if (path.isEmpty()) {
        setGenerationError(ExportSupport::noFileChosenTitle + QStringLiteral(": ") + ExportSupport::noFileChosenText);
        finishPendingClip();
        return;
    }
    ExportInteraction interaction = ExportInteraction::desktop();
    // The location is already chosen, so the panel step answers with it and the user is not asked
    // twice.
    interaction.runSavePanel = [path](const SavePanelRequest&) { return std::optional<QString>(path); };
    QPointer<HighlightsTabModel> self(this);
    interaction.showAlert = [self](AlertStyle, const QString& message, const QString& informative) {
        if (self)
            self->setGenerationError(message + QStringLiteral(": ") + informative);
    };
    // A write that gives no path leaves m_lastSavedClipPath at the previous clip. The queue moves
    // on either way, so one failure does not hold up the clips behind it.
    if (const auto saved = MacSmartClipService(interaction).saveClipFile(clip.data, clip.name))
        m_lastSavedClipPath = *saved;
    finishPendingClip();
}

QUrl HighlightsTabModel::proposedClipLocation() const
{
    if (m_pendingClips.isEmpty())
        return {};
    return ExportSupport::proposedSaveLocation(m_pendingClips.first().name);
}

void HighlightsTabModel::cancelClip()
{
    if (!m_pendingClips.isEmpty())
        finishPendingClip();
}

// Needs a waiting clip, since removeFirst must not run on an empty list; the callers check this.
// The refresh comes before the signal, so pendingClipName already names the next clip when the
// view is asked.
void HighlightsTabModel::finishPendingClip()
{
    m_pendingClips.removeFirst();
    refresh();
    if (!m_pendingClips.isEmpty())
        emit clipSaveRequested();
}

// body and canGenerate are not listed: they follow from hasHighlights and hasTranscript, which
// are.
QVariantList HighlightsTabModel::values() const
{
    return generatorValues()
        + QVariantList{hasHighlights(), hasTranscript(), canSeek(), isPreparingClip(), pendingClipName(), m_pendingClips.size(),
                       m_lastSavedClipPath};
}

void HighlightsTabModel::refreshLists()
{
    QList<QVariantMap> rows;
    if (const auto& record = meeting()) {
        // A long list shows once a worker decoded it (the detail screen refreshes the tab then).
        const auto decoded = record->highlightsIfDecoded();
        // Returning before setRows keeps the present rows instead of emptying the timeline during
        // the decoding.
        if (!decoded)
            return;
        // Shown with the names given to speaker labels since the highlights were taken.
        QList<MeetingHighlight> stored = Meeting::withSpeakerNames(record->speakerLabels(), *decoded);
        // The timeline reads by time offset.
        std::stable_sort(stored.begin(), stored.end(),
                         [](const MeetingHighlight& a, const MeetingHighlight& b) { return a.timestamp < b.timestamp; });
        // Offsets 40, 12, 40 arrive here as 12, 40, 40. A single highlight is both first and last.
        for (qsizetype i = 0; i < stored.size(); ++i) {
            const MeetingHighlight& highlight = stored[i];
            const auto look = AnalysisPresentation::highlightLook(rawValue(highlight.highlightType));
            rows.append({{QStringLiteral("kindLabel"), look.label},
                         {QStringLiteral("kindSymbol"), look.symbol},
                         {QStringLiteral("kindColor"), look.colorHex},
                         {QStringLiteral("isFirst"), i == 0},
                         {QStringLiteral("isLast"), i == stored.size() - 1},
                         {QStringLiteral("rowID"), uuidText(highlight.id)},
                         {QStringLiteral("timestamp"), highlight.timestamp},
                         {QStringLiteral("timeText"), highlight.formattedTimestamp()},
                         {QStringLiteral("text"), highlight.text},
                         {QStringLiteral("note"), highlight.note},
                         {QStringLiteral("type"), rawValue(highlight.highlightType)}});
        }
    }
    m_highlights->setRows(rows);
}

}  // namespace tanvo
