/*
 * Turns microphone and system audio into one speaker-labelled live transcript. start() obtains a
 * recognizer per channel; buffers then go through a prepare step and a take step, and recognizer
 * updates are queued back to this object's thread. Confirmed text joins the committed transcript,
 * while unconfirmed text waits in a partial per channel. stop() finishes both recognizers, adds
 * the text that was never confirmed and releases them. m_isRunning gates the take steps and the
 * updates, so what arrives outside a running session is dropped.
 */
#include "audio/MacLiveParakeetTDTTranscriber.h"

#include "audio/VoxwellService.h"
#include "audio/speech/AudioLevel.h"
#include "platform/WorkerPool.h"

#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace tanvo {

using speech::PcmBuffer;

// True when at least one code point is neither punctuation nor white space: "ok." passes, "..."
// does not. UCS-4 keeps surrogate pairs together, so each character is classified whole.
bool hasMeaningfulContent(const QString& text)
{
    for (const char32_t scalar : text.toUcs4()) {
        if (!QChar::isPunct(scalar) && !QChar::isSpace(scalar))
            return true;
    }
    return false;
}

MacLiveParakeetTDTTranscriber::MacLiveParakeetTDTTranscriber(VoxwellService* service, QObject* parent)
    : QObject(parent), m_service(service)
{
}

MacLiveParakeetTDTTranscriber::~MacLiveParakeetTDTTranscriber()
{
    if (micManager)
        micManager->cleanup();
    if (systemManager)
        systemManager->cleanup();
}

QCoro::Task<void> MacLiveParakeetTDTTranscriber::start()
{
    // m_isStarting covers the time spent suspended below, when m_isRunning is still false and a
    // second call could create another pair of recognizers.
    if (m_isRunning || m_isStarting)
        co_return;
    // The object can be destroyed while the coroutine is suspended, so members are touched after
    // an await only once this pointer has been checked.
    QPointer<MacLiveParakeetTDTTranscriber> self(this);
    VoxwellService& service = m_service ? *m_service : VoxwellService::shared();
    m_isStarting = true;
    std::shared_ptr<speech::SlidingWindowRecognizer> microphone;
    std::shared_ptr<speech::SlidingWindowRecognizer> system;
    std::exception_ptr failure;
    try {
        auto microphoneCreation = service.makeSlidingWindowManager(VoxwellService::AudioSource::microphone);
        microphone = co_await microphoneCreation;
        auto systemCreation = service.makeSlidingWindowManager(VoxwellService::AudioSource::system);
        // Both recognizers stay in locals until both exist; if this one fails, no member holds a
        // half-built pair.
        system = co_await systemCreation;
    } catch (...) {
        failure = std::current_exception();
    }
    // Rethrown outside the handler: g++ 12 mishandles a rethrow inside a coroutine's catch block.
    if (failure) {
        if (self)
            m_isStarting = false;
        std::rethrow_exception(failure);
    }
    if (!self)
        co_return;
    m_isStarting = false;
    // Updates come from the recognizers' workers; each is applied on the main thread.
    for (const bool isSystem : {false, true}) {
        auto& recognizer = isSystem ? *system : *microphone;
        recognizer.setUpdateHandler([this, isSystem](const speech::SlidingWindowUpdate& update) {
            // With this object as the context, Qt runs the call on its thread and discards calls
            // still queued when it is destroyed.
            QMetaObject::invokeMethod(
                this, [this, isSystem, update] { handleSlidingWindowUpdate(update, isSystem); }, Qt::QueuedConnection);
        });
    }
    micManager = std::move(microphone);
    systemManager = std::move(system);
    m_isRunning = true;
}

void MacLiveParakeetTDTTranscriber::handleSlidingWindowUpdate(const speech::SlidingWindowUpdate& update, bool isSystem)
{
    // Updates still queued when stop() begins end here; stop() takes the remaining text from
    // finish() instead.
    if (!m_isRunning)
        return;
    const QString text = QString::fromStdString(update.text).trimmed();
    QString& partial = isSystem ? partialSystemText : partialMicText;
    if (update.isConfirmed) {
        // Confirmed text is kept twice: labelled in the shared transcript, and plain per channel
        // so that stop() can tell what is already committed.
        appendCommittedLine(text, isSystem);
        appendConfirmedText(text, isSystem);
        partial.clear();
    } else if (text.isEmpty()) {
        partial.clear();
    } else if (hasMeaningfulContent(text)) {
        // Punctuation alone matches no branch, so the earlier partial stays: "hello" followed by
        // "..." still shows "hello".
        partial = text;
    }
    notify();
}

void MacLiveParakeetTDTTranscriber::appendConfirmedText(const QString& text, bool isSystem)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return;
    QString& confirmed = isSystem ? systemCommittedConfirmed : micCommittedConfirmed;
    confirmed = confirmed.isEmpty() ? trimmed : confirmed + u' ' + trimmed;
}

void MacLiveParakeetTDTTranscriber::appendCommittedLine(const QString& text, bool isSystem)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return;
    const QString line = (isSystem ? QStringLiteral("**Remote:**") : QStringLiteral("**You:**")) + u' ' + trimmed;
    // Each confirmed piece becomes its own labelled paragraph, even when the same side speaks
    // twice in a row.
    m_committedTranscript = m_committedTranscript.isEmpty() ? line : m_committedTranscript + QStringLiteral("\n\n") + line;
}

// Partials are appended to a temporary list and never stored, with the microphone's first
// whichever side spoke first.
QString MacLiveParakeetTDTTranscriber::displayTranscript() const
{
    QStringList parts;
    if (!m_committedTranscript.isEmpty())
        parts.append(m_committedTranscript);
    if (const QString mic = partialMicText.trimmed(); !mic.isEmpty())
        parts.append(QStringLiteral("**You:** ") + mic);
    if (const QString system = partialSystemText.trimmed(); !system.isEmpty())
        parts.append(QStringLiteral("**Remote:** ") + system);
    return parts.join(QStringLiteral("\n\n"));
}

void MacLiveParakeetTDTTranscriber::notify()
{
    // The callback receives the whole transcript each time, not just the change.
    if (onTranscriptUpdate)
        onTranscriptUpdate(displayTranscript());
}

LivePreparedBuffer MacLiveParakeetTDTTranscriber::prepareMicBuffer(const PcmBuffer& buffer)
{
    // Touches only the bleed suppressor, which prepareSystemBuffer feeds with system audio as its
    // reference, so the order of the prepare calls matters.
    return bleedSuppressor.prepareMicBuffer(buffer);
}

void MacLiveParakeetTDTTranscriber::takeMicBuffer(LivePreparedBuffer prepared)
{
    if (!m_isRunning || !micManager)
        return;
    micManager->streamAudio(prepared.buffer);
}

void MacLiveParakeetTDTTranscriber::prepareSystemBuffer(const PcmBuffer& buffer)
{
    bleedSuppressor.appendSystemReference(buffer);
}

void MacLiveParakeetTDTTranscriber::takeSystemBuffer(const PcmBuffer& buffer)
{
    if (!m_isRunning || !systemManager)
        return;
    if (speech::isBelowLevel(buffer, systemSilenceRMSThreshold)) {
        // Quiet audio never reaches the recognizer, but its time does: without it the remote
        // side's last words would wait for the next thing the remote side says.
        systemManager->streamSilence(buffer.durationSeconds());
        return;
    }
    systemManager->streamAudio(buffer);
}

void MacLiveParakeetTDTTranscriber::waitForRecognizers()
{
    // Blocks the calling thread until both have caught up; unlike stop(), it leaves the
    // recognizers in place.
    if (micManager)
        micManager->waitUntilProcessed();
    if (systemManager)
        systemManager->waitUntilProcessed();
}

QCoro::Task<QString> MacLiveParakeetTDTTranscriber::stop()
{
    // A second call made while the first is suspended also returns here, with the text committed
    // so far.
    if (!m_isRunning)
        co_return QString(m_committedTranscript);  // a copy: g++ 12 would move the member out
    QPointer<MacLiveParakeetTDTTranscriber> self(this);
    // Cleared before the first suspension, so no further buffer reaches a recognizer that is
    // finishing.
    m_isRunning = false;
    auto finishOf = [](std::shared_ptr<speech::SlidingWindowRecognizer> recognizer) {
        // The captured shared pointer keeps the recognizer alive on the worker even if this object
        // is destroyed meanwhile.
        return QtConcurrent::run(WorkerPool::shared(), [recognizer] { return recognizer ? recognizer->finish() : std::string(); });
    };
    // Both jobs are started before either is awaited, so they can run side by side.
    auto micFinish = finishOf(micManager);
    auto systemFinish = finishOf(systemManager);
    const std::string micFinal = co_await micFinish;
    const std::string systemFinal = co_await systemFinish;
    if (!self)
        co_return QString();
    // The tails need the confirmed texts, so those are cleared only afterwards; an empty tail adds
    // no line.
    appendCommittedLine(unconfirmedTail(QString::fromStdString(micFinal), micCommittedConfirmed), false);
    appendCommittedLine(unconfirmedTail(QString::fromStdString(systemFinal), systemCommittedConfirmed), true);
    partialMicText.clear();
    partialSystemText.clear();
    micCommittedConfirmed.clear();
    systemCommittedConfirmed.clear();
    bleedSuppressor.reset();
    // m_committedTranscript is not cleared, so a later session continues below this one.
    notify();
    if (micManager)
        micManager->cleanup();
    if (systemManager)
        systemManager->cleanup();
    micManager.reset();
    systemManager.reset();
    co_return QString(m_committedTranscript);  // a copy: g++ 12 would move the member out
}

}  // namespace tanvo
