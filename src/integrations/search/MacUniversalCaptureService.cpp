/*
 * Runs a media import as one coroutine: it checks the extension, reads the bytes and duration on a
 * worker, inserts and saves a new meeting, then awaits the transcriber and the analyser in turn.
 * Steps report through update, the one place where phase and progress change and where a failed
 * phase becomes the last error. Failures up to and including transcription are rethrown to the
 * caller, while a failed save or analysis is only logged. The data context has to be set before an
 * import starts; it is held weakly and tested again after an await before it is dereferenced.
 */
#include "integrations/search/MacUniversalCaptureService.h"

#include "analysis/MeetingService.h"
#include "audio/AudioFiles.h"
#include "audio/OffMainThread.h"
#include "audio/TranscriptFormat.h"
#include "audio/VoxwellService.h"
#include "models/Meeting.h"
#include "platform/Dates.h"
#include "platform/Ids.h"
#include "platform/Log.h"
#include "platform/Text.h"

#include <QFile>
#include <QFileInfo>

#include <cmath>

namespace tanvo {

namespace {

// A file holds one mixed channel: the clustering diarizer separates its speakers.
QCoro::Task<FileTranscriptionResult> transcribeWithSpeechService(QString path)
{
    auto transcription = VoxwellService::shared().transcribeFile(path, DiarizationModel::pyannote);
    FileTranscriptionResult result = co_await std::move(transcription);
    co_return result;
}

QCoro::Task<void> analyseWithMeetingService(std::shared_ptr<Meeting> meeting, DataContext* context)
{
    MeetingService& service = MeetingService::shared();
    service.setModelContext(context);
    auto extraction = service.extractMeetingData(std::move(meeting));
    co_await std::move(extraction);
}

// Logs a failed save and goes on, so a store error does not end an import whose meeting is still
// held in memory.
void saveIgnoringFailure(DataContext& context)
{
    try {
        context.save();
    } catch (const std::exception& error) {
        Log::write(QStringLiteral("⚠️"), QStringLiteral("MacUniversalCaptureService"),
                   QStringLiteral("save failed: ") + errorDescription(error));
    }
}

}  // namespace

MacMediaImportError::MacMediaImportError(Code code, QString description, QString extension)
    : DomainError(QStringLiteral("MacMediaImportError"), code, std::move(description)), m_extension(std::move(extension))
{
}

MacMediaImportError MacMediaImportError::unsupported(const QString& extension)
{
    return MacMediaImportError(unsupportedExtension,
                               QStringLiteral("Tanvo can't transcribe .") + extension + QStringLiteral(" files yet. Try MP3, M4A, WAV, or MOV."),
                               extension);
}

MacMediaImportError MacMediaImportError::notReadyError()
{
    return MacMediaImportError(notReady, QStringLiteral("Universal Capture isn't ready yet — try again in a moment."), QString());
}

// Lower case and without the dot, because importMediaFile compares them with the lower-cased
// suffix.
const QStringList& MacUniversalCaptureService::supportedExtensions()
{
    static const QStringList extensions{QStringLiteral("m4a"), QStringLiteral("mp3"), QStringLiteral("wav"), QStringLiteral("aiff"),
                                        QStringLiteral("aac"), QStringLiteral("caf"), QStringLiteral("mp4"), QStringLiteral("mov")};
    return extensions;
}

// An empty std::function counts as false, so a caller can replace one of the two steps and keep
// the default for the other.
MacUniversalCaptureService::MacUniversalCaptureService(Transcriber transcriber, Analyser analyser, QObject* parent)
    : QObject(parent),
      m_transcriber(transcriber ? std::move(transcriber) : Transcriber(transcribeWithSpeechService)),
      m_analyser(analyser ? std::move(analyser) : Analyser(analyseWithMeetingService))
{
}

MacUniversalCaptureService::~MacUniversalCaptureService() = default;

MacUniversalCaptureService& MacUniversalCaptureService::shared()
{
    static MacUniversalCaptureService* service = new MacUniversalCaptureService();
    return *service;
}

QString MacUniversalCaptureService::phaseName() const
{
    switch (m_phase.kind) {
    case Phase::Kind::idle: return QStringLiteral("idle");
    case Phase::Kind::loading: return QStringLiteral("loading");
    case Phase::Kind::transcribing: return QStringLiteral("transcribing");
    case Phase::Kind::analysing: return QStringLiteral("analysing");
    case Phase::Kind::complete: return QStringLiteral("complete");
    case Phase::Kind::failed: break;
    }
    return QStringLiteral("failed");
}

QString MacUniversalCaptureService::lastImportedMeetingText() const
{
    return m_lastImportedMeetingID ? uuidText(*m_lastImportedMeetingID) : QString();
}

// Emits a signal just for a value that really changed. Each field is assigned right before its own
// signal, so a slot on phaseChanged still reads the progress and last error from before this call.
void MacUniversalCaptureService::update(const Phase& phase, double progress)
{
    if (m_phase != phase) {
        m_phase = phase;
        emit phaseChanged();
    }
    const double bounded = std::clamp(progress, 0.0, 1.0);
    if (m_progress != bounded) {
        m_progress = bounded;
        emit progressChanged();
    }
    // A failed phase sets the error to its message, idle keeps the present one, and the other
    // phases clear it: after failed(“x”) the error is “x”, and the next loading removes it.
    std::optional<QString> error = m_lastError;
    if (phase.kind == Phase::Kind::failed)
        error = phase.message;
    else if (phase.kind != Phase::Kind::idle)
        error.reset();
    if (error != m_lastError) {
        m_lastError = error;
        emit lastErrorChanged();
    }
}

void MacUniversalCaptureService::reset()
{
    update(Phase::idle(), 0);
    // Needed because update keeps the error when the phase is idle.
    if (m_lastError) {
        m_lastError.reset();
        emit lastErrorChanged();
    }
    if (m_lastImportedMeetingID) {
        m_lastImportedMeetingID.reset();
        emit lastImportedMeetingIDChanged();
    }
}

QString MacUniversalCaptureService::meetingTitle(const QString& fileName)
{
    // For “team_sync-two.v2.m4a” just the last suffix is dropped and the result is “team sync
    // two.v2”; “__.mp3” becomes two spaces, is trimmed to nothing and gets the fallback.
    QString title = QFileInfo(fileName).completeBaseName();
    title.replace(QLatin1Char('_'), QLatin1Char(' '));
    title.replace(QLatin1Char('-'), QLatin1Char(' '));
    title = Text::trimmed(title);
    return title.isEmpty() ? QStringLiteral("Imported recording") : title;
}

QCoro::Task<std::shared_ptr<Meeting>> MacUniversalCaptureService::importMediaFile(QString path)
{
    // A QPointer turns null if the context is destroyed while the coroutine is suspended. With no
    // context at the start the call throws and leaves the phase as it was.
    QPointer<DataContext> context = m_modelContext;
    if (!context)
        throw MacMediaImportError::notReadyError();
    const QFileInfo file(path);
    // Just the text after the last dot counts: “talk.MP4” gives “mp4”, and a name without a dot
    // gives an empty string, which the list refuses.
    const QString extension = file.suffix().toLower();
    if (!supportedExtensions().contains(extension)) {
        update(Phase::failed(QStringLiteral("Unsupported file type: .") + extension), 0);
        throw MacMediaImportError::unsupported(extension);
    }
    update(Phase::of(Phase::Kind::loading), 0.05);

    // Reading the bytes and the duration off the main thread; a file that cannot be read ends
    // the import in the failed phase with the reading error, never left in loading.
    QByteArray data;
    double duration = 0;
    try {
        auto reading = runOffMainThread([path] {
            QFile source(path);
            if (!source.open(QIODevice::ReadOnly))
                throw DomainError(QStringLiteral("FileSystem"), int(source.error()),
                                  QStringLiteral("The file “") + QFileInfo(path).fileName()
                                      + QStringLiteral("” couldn’t be opened: ") + source.errorString());
            QByteArray bytes = source.readAll();
            // readAll returns whatever it got before an error, so without this test a partly read
            // file would pass as complete.
            if (source.error() != QFileDevice::NoError)
                throw DomainError(QStringLiteral("FileSystem"), int(source.error()),
                                  QStringLiteral("The file “") + QFileInfo(path).fileName()
                                      + QStringLiteral("” couldn’t be read: ") + source.errorString());
            double seconds = 0;
            // The duration is optional: an exception, NaN, infinity or a negative value gives 0
            // and the import continues.
            try {
                seconds = AudioFiles::info(path).durationSeconds();
            } catch (const std::exception&) {
                seconds = 0;
            }
            if (!std::isfinite(seconds) || seconds < 0)
                seconds = 0;
            return std::make_pair(std::move(bytes), seconds);
        });
        auto [bytes, seconds] = co_await std::move(reading);
        data = std::move(bytes);
        duration = seconds;
    } catch (const std::exception& error) {
        update(Phase::failed(errorDescription(error)), 0);
        throw;
    }
    update(Phase::of(Phase::Kind::loading), 0.15);
    // The context may have gone while the worker was reading; this test comes before the meeting
    // is created, so nothing is half stored.
    if (!context) {
        update(Phase::failed(MacMediaImportError::notReadyError().description()), 0);
        throw MacMediaImportError::notReadyError();
    }

    std::shared_ptr<Meeting> meeting =
        Meeting::create(QUuid::createUuid(), meetingTitle(file.fileName()), std::nullopt, std::nullopt, MeetingStatus::scheduled, {}, QString(), {});
    meeting->setStartTime(Dates::now());
    meeting->attachAudio(data, duration, extension);
    meeting->setNotes(QStringLiteral("Imported from ") + file.fileName());
    // Inserted and saved before transcription starts, so a transcription failure, which removes
    // nothing, leaves the meeting with its audio in the context.
    context->insert(meeting);
    saveIgnoringFailure(*context);

    update(Phase::of(Phase::Kind::transcribing), 0.2);
    FileTranscriptionResult transcription;
    try {
        auto transcribing = m_transcriber(path);
        transcription = co_await std::move(transcribing);
    } catch (const std::exception& error) {
        update(Phase::failed(QStringLiteral("Transcription failed: ") + errorDescription(error)), 0);
        throw;
    }
    meeting->setTranscript(transcription.transcriptText);
    // The turns with the recognizer's times: highlights and clips find their moments by them.
    meeting->setTranscriptSegments(TranscriptFormat::segmentsOf(transcription.turns));
    meeting->setUpdatedAt(Dates::now());
    if (context)
        saveIgnoringFailure(*context);
    update(Phase::of(Phase::Kind::transcribing), 0.7);

    update(Phase::of(Phase::Kind::analysing), 0.8);
    // Unlike transcription, analysis is not required: its error is logged, the import still ends
    // as complete and the meeting is returned.
    try {
        auto analysis = m_analyser(meeting, context.data());
        co_await std::move(analysis);
    } catch (const std::exception& error) {
        Log::write(QStringLiteral("⚠️"), QStringLiteral("MacUniversalCaptureService"),
                   QStringLiteral("analysis failed: ") + errorDescription(error));
    }
    update(Phase::of(Phase::Kind::analysing), 0.95);
    // The phase goes first, so a slot on phaseChanged finds the new meeting in the phase's
    // meetingId while lastImportedMeetingID still names the previous import.
    update(Phase::complete(meeting->id()), 1);
    if (m_lastImportedMeetingID != meeting->id()) {
        m_lastImportedMeetingID = meeting->id();
        emit lastImportedMeetingIDChanged();
    }
    co_return meeting;
}

}  // namespace tanvo
