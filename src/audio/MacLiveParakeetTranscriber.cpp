/*
 * Turns two audio channels into one running transcript: buffers pass level and voice gates on the
 * main thread into one recognizer per channel, whose texts come back as queued calls. Each text is
 * first cut down to the words not yet committed, then either shown as a partial or appended as a
 * line by an end of utterance, a pause seen by the watchdog or the remote side starting. The
 * commit rules share the committed prefixes, the activity times and the samples of the open
 * utterance, so a commit has to update them together. Audio is accepted only between start and
 * stop, and stop commits what the recognizers still hold before it clears that state.
 */
#include "audio/MacLiveParakeetTranscriber.h"

#include "audio/UserVoiceProfile.h"
#include "audio/VoxwellService.h"
#include "audio/speech/AudioLevel.h"
#include "platform/WorkerPool.h"

#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <chrono>

namespace tanvo {

using speech::PcmBuffer;

std::optional<double> ChannelActivityTracker::lastMicVoicedAt() const
{
    // The optional is copied out under the lock, so a reader cannot see one half written. Two
    // separate reads are not a common snapshot of both channels.
    std::lock_guard guard(lock);
    return m_lastMicVoicedAt;
}

std::optional<double> ChannelActivityTracker::lastSystemVoicedAt() const
{
    std::lock_guard guard(lock);
    return m_lastSystemVoicedAt;
}

void ChannelActivityTracker::setLastMicVoicedAt(std::optional<double> value)
{
    std::lock_guard guard(lock);
    m_lastMicVoicedAt = value;
}

void ChannelActivityTracker::setLastSystemVoicedAt(std::optional<double> value)
{
    std::lock_guard guard(lock);
    m_lastSystemVoicedAt = value;
}

void ChannelActivityTracker::clear()
{
    // Both times go under one lock, so no reader sees one channel cleared between the two resets.
    std::lock_guard guard(lock);
    m_lastMicVoicedAt.reset();
    m_lastSystemVoicedAt.reset();
}

namespace {

MacLiveParakeetTranscriber::Clock steadyClock()
{
    // The steady clock does not jump when the system time is changed. Its zero point is arbitrary,
    // so only differences between two readings mean anything.
    return [] { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); };
}

}  // namespace

MacLiveParakeetTranscriber::MacLiveParakeetTranscriber() : MacLiveParakeetTranscriber(Options{}) {}

// Members are initialized in the order the class declares them, not in the order of this list.
// m_clock is declared before bleedSuppressor and must stay so, because the suppressor is built
// from it.
MacLiveParakeetTranscriber::MacLiveParakeetTranscriber(Options options, QObject* parent)
    : QObject(parent),
      m_clock(options.clock ? std::move(options.clock) : steadyClock()),
      m_drivesItself(options.drivesItself),
      m_voiceProfile(std::move(options.voiceProfile)),
      m_service(options.service),
      bleedSuppressor(m_clock)
{
    // From here on m_voiceProfile is callable, so start can call it without a test.
    if (!m_voiceProfile)
        m_voiceProfile = [] { return UserVoiceProfile::shared().enrolledEmbedding(); };
    processingTimer.setInterval(tickIntervalMs);
    watchdogTimer.setInterval(watchdogIntervalMs);
    // The timers are only wired up here. They begin to run in start, and only when the transcriber
    // drives itself.
    connect(&processingTimer, &QTimer::timeout, this, &MacLiveParakeetTranscriber::processBufferedAudio);
    connect(&watchdogTimer, &QTimer::timeout, this, &MacLiveParakeetTranscriber::watchdogTick);
}

MacLiveParakeetTranscriber::~MacLiveParakeetTranscriber()
{
    // The recognizers' workers call back into this object: stop them before it goes.
    if (micManager)
        micManager->cleanup();
    if (systemManager)
        systemManager->cleanup();
}

void MacLiveParakeetTranscriber::installHandlers(speech::StreamingRecognizer& recognizer, bool isSystem)
{
    // Called on the recognizer's worker: hop to the main thread with a new call each time.
    recognizer.setPartialHandler([this, isSystem](const std::string& text) {
        // The text is copied before the hop because the reference is only good during the worker's
        // call. The queued call has this object as its context, so Qt drops it if the object is
        // destroyed first.
        const QString reported = QString::fromStdString(text);
        QMetaObject::invokeMethod(
            this,
            [this, isSystem, reported] {
                if (isSystem)
                    handleSystemPartial(reported);
                else
                    handleMicPartial(reported);
            },
            Qt::QueuedConnection);
    });
    // Final texts take the same queue as partials, so the main thread handles them in the order
    // the worker reported them.
    recognizer.setEndOfUtteranceHandler([this, isSystem](const std::string& text) {
        const QString reported = QString::fromStdString(text);
        QMetaObject::invokeMethod(
            this,
            [this, isSystem, reported] {
                if (isSystem)
                    handleSystemEndOfUtterance(reported);
                else
                    handleMicEndOfUtterance(reported);
            },
            Qt::QueuedConnection);
    });
}

QCoro::Task<void> MacLiveParakeetTranscriber::start()
{
    // m_isRunning becomes true only at the end of start, after two awaits. m_isStarting covers
    // that time, so a second call does not create a second pair of recognizers.
    if (m_isRunning || m_isStarting)
        co_return;
    QPointer<MacLiveParakeetTranscriber> self(this);
    const auto profile = m_voiceProfile();
    m_micVerifier->loadPersistentProfile(profile);
    // An absent profile and an empty one count the same. This flag then picks the way microphone
    // speech is checked: by the live gate before recognition when true, by a check of each
    // utterance at commit when false.
    m_hasPersistentVoiceProfile = profile && !profile->empty();
    resetLiveVerification();
    if (m_hasPersistentVoiceProfile)
        m_micVerifier->prepare();

    VoxwellService& service = m_service ? *m_service : VoxwellService::shared();
    m_isStarting = true;
    std::shared_ptr<speech::StreamingRecognizer> microphone;
    std::shared_ptr<speech::StreamingRecognizer> system;
    std::exception_ptr failure;
    try {
        auto microphoneCreation = service.makeStreamingManager();
        microphone = co_await microphoneCreation;
        // The remote side may stay silent for the whole recording (a meeting held in one room):
        // its decoder is loaded when its first audio is heard, the model checked by the one above.
        auto systemCreation = service.makeStreamingManager(VoxwellService::DecoderLoading::onFirstAudio);
        system = co_await systemCreation;
    } catch (...) {
        failure = std::current_exception();
    }
    // Rethrown outside the handler: g++ 12 mishandles a rethrow inside a coroutine's catch block.
    if (failure) {
        // Clearing the flag lets start be called again after a failure. The members were not
        // touched, so nothing else needs undoing.
        if (self)
            m_isStarting = false;
        std::rethrow_exception(failure);
    }
    // The object may have been destroyed during the awaits. The recognizers are still held by
    // locals here and are released with the coroutine.
    if (!self)
        co_return;
    m_isStarting = false;
    // Microphone audio can be held back for a voice check and handed over late: its gaps are not
    // silence. Quiet system audio is never handed over: its gaps are.
    microphone->setMissingAudioSilence(0);
    // The handlers go in before m_isRunning is set. Until then the take methods refuse audio, so
    // no text can be reported without a handler.
    installHandlers(*microphone, false);
    installHandlers(*system, true);
    micManager = std::move(microphone);
    systemManager = std::move(system);
    m_isRunning = true;
    if (m_drivesItself) {
        processingTimer.start();
        watchdogTimer.start();
    }
}

void MacLiveParakeetTranscriber::processBufferedAudio()
{
    if (micManager)
        micManager->processBufferedAudio();
    if (systemManager)
        systemManager->processBufferedAudio();
}

void MacLiveParakeetTranscriber::waitForRecognizers()
{
    if (micManager)
        micManager->waitUntilProcessed();
    if (systemManager)
        systemManager->waitUntilProcessed();
}

QString MacLiveParakeetTranscriber::usableText(const QString& reported, const QString& prefix,
                                               bool prefixIsPartOfUtterance) const
{
    if (prefix.isEmpty())
        return reported;
    // With the prefix "good morning" a report of "good morning everyone" leaves "everyone", and a
    // report equal to the prefix leaves an empty text, which appendCommittedLine ignores.
    if (reported.startsWith(prefix))
        return reported.mid(prefix.size()).trimmed();
    // After an end of utterance the recognizer starts the next one afresh: its words are new
    // even when they resemble the last ones (two people saying the same thing).
    if (!prefixIsPartOfUtterance)
        return reported;
    // The recognizer may revise words of text already committed by a pause or by the remote side
    // starting, drop or add one, or recognize them anew altogether; repeating the whole
    // utterance would show it twice.
    return revisedUtteranceTail(reported, prefix);
}

void MacLiveParakeetTranscriber::notify()
{
    if (onTranscriptUpdate)
        onTranscriptUpdate(displayTranscript());
}

void MacLiveParakeetTranscriber::handleMicPartial(const QString& reportedText)
{
    // The whole report is kept beside the cut partial because a later commit makes it the new
    // prefix. With the prefix "good" and the report "good morning" the partial is "morning", but
    // the next report has to be matched against "good morning".
    lastMicCumulativeText = reportedText;
    partialMicText = usableText(reportedText, micCommittedPrefix, micPrefixIsPartOfUtterance);
    updateMicDuplicateSuppression();
    notify();
}

void MacLiveParakeetTranscriber::handleSystemPartial(const QString& reportedText)
{
    lastSystemCumulativeText = reportedText;
    partialSystemText = usableText(reportedText, systemCommittedPrefix, systemPrefixIsPartOfUtterance);
    updateMicDuplicateSuppression();
    notify();
}

void MacLiveParakeetTranscriber::handleSystemEndOfUtterance(const QString& reportedText)
{
    // The line is cut with the old prefix, so this must come before the prefix is replaced by the
    // final text.
    appendCommittedLine(usableText(reportedText, systemCommittedPrefix, systemPrefixIsPartOfUtterance), true);
    systemCommittedPrefix = reportedText;
    systemPrefixIsPartOfUtterance = false;
    lastSystemCumulativeText = reportedText;
    partialSystemText.clear();
    updateMicDuplicateSuppression();
    // With no last time, the next voiced system buffer counts as the remote side starting again,
    // and the remote side is not active until then.
    activity.setLastSystemVoicedAt(std::nullopt);
    notify();
}

// The handler drops the returned task and the coroutine runs on by itself, so the text is taken by
// value: a reference would dangle after the first await.
QCoro::Task<void> MacLiveParakeetTranscriber::handleMicEndOfUtterance(QString reportedText)
{
    QPointer<MacLiveParakeetTranscriber> self(this);
    const QString text = usableText(reportedText, micCommittedPrefix, micPrefixIsPartOfUtterance);
    // Samples that arrive while the check is awaited belong to the next utterance, so the current
    // ones are taken out first.
    auto samples = takeUtteranceSamples();
    // The utterance is taken before the voice check runs: a pause commit or a remote-start
    // commit while the check is in flight must not commit the same words a second time.
    micCommittedPrefix = reportedText;
    micPrefixIsPartOfUtterance = false;
    lastMicCumulativeText = reportedText;
    partialMicText.clear();
    activity.setLastMicVoicedAt(std::nullopt);
    ++m_pendingWork;
    auto commit = commitMicUtterance(text, std::move(samples));
    co_await commit;
    if (!self)
        co_return;
    --m_pendingWork;
    clearMicDuplicateSuppression();
    resetLiveVerification();
    notify();
}

// Text that is blank after trimming adds nothing, so callers need not test for it. Lines are
// separated by a blank line, as Markdown needs for separate paragraphs.
void MacLiveParakeetTranscriber::appendCommittedLine(const QString& text, bool isSystem)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return;
    const QString line = (isSystem ? QStringLiteral("**Remote:**") : QStringLiteral("**You:**")) + u' ' + trimmed;
    if (m_committedTranscript.isEmpty())
        m_committedTranscript = line;
    else
        m_committedTranscript += QStringLiteral("\n\n") + line;
}

QCoro::Task<void> MacLiveParakeetTranscriber::commitMicUtterance(QString text, std::vector<float> samples)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        co_return;
    // With a stored profile the voice gate in takeMicBuffer has already decided what reached the
    // recognizer, so there is no second check. This path has no await, and the line is in place
    // when the call returns.
    if (m_hasPersistentVoiceProfile) {
        appendCommittedLine(trimmed, false);
        notify();
        co_return;
    }
    QPointer<MacLiveParakeetTranscriber> self(this);
    const auto lastSystemVoicedAt = activity.lastSystemVoicedAt();
    const auto verifier = m_micVerifier;  // kept alive while the check runs
    // The last remote time is read before the await, so the check sees the state at the commit and
    // not that of remote speech arriving later. A rejected utterance adds no line.
    auto verification = verifier->verify(trimmed, std::move(samples), lastSystemVoicedAt, now());
    const bool accepted = co_await verification;
    if (!self || !accepted)
        co_return;
    appendCommittedLine(trimmed, false);
    notify();
}

void MacLiveParakeetTranscriber::startMicCommit(const QString& text, std::vector<float> samples)
{
    QPointer<MacLiveParakeetTranscriber> self(this);
    ++m_pendingWork;
    // The lambda captures nothing on purpose. The closure is a temporary that is gone after this
    // statement, while its parameters are copied into the coroutine frame and live until the
    // commit ends.
    [](QPointer<MacLiveParakeetTranscriber> self, QString text, std::vector<float> samples) -> QCoro::Task<void> {
        auto commit = self->commitMicUtterance(std::move(text), std::move(samples));
        co_await commit;
        if (self)
            --self->m_pendingWork;
    }(self, text, std::move(samples));
}

std::vector<float> MacLiveParakeetTranscriber::takeUtteranceSamples()
{
    std::vector<float> samples;
    samples.swap(currentMicUtteranceSamples);
    // After the swap the member is empty. Reserving the old capacity spares the next utterance
    // from growing its buffer step by step.
    currentMicUtteranceSamples.reserve(samples.capacity());
    return samples;
}

// Call this only after the partial text and the samples have been used, since it clears the
// partial. Clearing the voiced time keeps the watchdog from committing again until new microphone
// voice is heard.
void MacLiveParakeetTranscriber::afterMicCommit()
{
    micCommittedPrefix = lastMicCumulativeText;
    micPrefixIsPartOfUtterance = true;
    partialMicText.clear();
    clearMicDuplicateSuppression();
    activity.setLastMicVoicedAt(std::nullopt);
    resetLiveVerification();
    notify();
}

// Commits what the user has said so far, so that this line is placed before the remote answer when
// no voice check has to be awaited. With no partial yet the samples are left in place for the
// words still to come.
void MacLiveParakeetTranscriber::commitMicPartialOnRemoteStart()
{
    const QString trimmed = partialMicText.trimmed();
    if (trimmed.isEmpty())
        return;
    auto samples = takeUtteranceSamples();
    if (m_hasPersistentVoiceProfile)
        appendCommittedLine(trimmed, false);
    else
        startMicCommit(trimmed, std::move(samples));
    afterMicCommit();
}

LivePreparedBuffer MacLiveParakeetTranscriber::prepareMicBuffer(const PcmBuffer& buffer)
{
    return bleedSuppressor.prepareMicBuffer(buffer);
}

void MacLiveParakeetTranscriber::takeMicBuffer(LivePreparedBuffer prepared)
{
    if (!m_isRunning || !micManager)
        return;
    // The level is measured on the prepared buffer, not on the raw input.
    const bool voiced = !speech::isBelowLevel(prepared.buffer, micVoicedRMSThreshold);
    if (voiced)
        activity.setLastMicVoicedAt(now());
    // Samples are collected even from buffers the gate holds back. The live check measures the
    // voice on these samples, and without them a closed gate would get no result that could open
    // it.
    if (!prepared.samples.empty()) {
        currentMicUtteranceSamples.insert(currentMicUtteranceSamples.end(), prepared.samples.begin(),
                                          prepared.samples.end());
        // Only the newest 192000 samples are kept: with 191000 held and 2000 added, the oldest
        // 1000 are erased.
        if (currentMicUtteranceSamples.size() > maxUtteranceSamples)
            currentMicUtteranceSamples.erase(currentMicUtteranceSamples.begin(),
                                             currentMicUtteranceSamples.end() - std::ptrdiff_t(maxUtteranceSamples));
    }
    if (micBufferPassesVoiceGate(voiced)) {
        // Held frames are older than this buffer and have to be appended first, or the recognizer
        // would hear the speech out of order.
        flushPendingMicFrames();
        micManager->appendAudio(prepared.buffer);
    } else {
        enqueuePendingMicFrame(std::move(prepared.buffer));
    }
}

void MacLiveParakeetTranscriber::prepareSystemBuffer(const PcmBuffer& buffer)
{
    bleedSuppressor.appendSystemReference(buffer);
}

void MacLiveParakeetTranscriber::takeSystemBuffer(const PcmBuffer& buffer)
{
    if (!m_isRunning || !systemManager)
        return;
    // A quiet buffer returns before the activity time is touched, so the gap since the last remote
    // voice keeps growing.
    if (speech::isBelowLevel(buffer, systemSilenceRMSThreshold))
        return;
    const double time = now();
    const auto last = activity.lastSystemVoicedAt();
    // The gap must be tested before the new time is stored, or it would be zero. With the last
    // voice at 10.0 s, a buffer at 10.4 s continues the remote speech and one at 10.6 s counts as
    // a new start.
    if (!last || time - *last > systemActivityRecentWindow)
        commitMicPartialOnRemoteStart();
    activity.setLastSystemVoicedAt(time);
    systemManager->appendAudio(buffer);
}

void MacLiveParakeetTranscriber::watchdogTick()
{
    if (!m_isRunning)
        return;
    const double time = now();
    const QString micPartial = partialMicText.trimmed();
    const auto micVoicedAt = activity.lastMicVoicedAt();
    // With the last voice at 12.0 s, a tick at 12.6 s does nothing and one at 12.75 s commits. An
    // empty voiced time means the speech was already committed or finished.
    if (!micPartial.isEmpty() && micVoicedAt && time - *micVoicedAt >= pauseCommitThreshold) {
        startMicCommit(micPartial, takeUtteranceSamples());
        afterMicCommit();
    }
    const QString systemPartial = partialSystemText.trimmed();
    const auto systemVoicedAt = activity.lastSystemVoicedAt();
    if (!systemPartial.isEmpty() && systemVoicedAt && time - *systemVoicedAt >= pauseCommitThreshold) {
        appendCommittedLine(systemPartial, true);
        // The prefix is the full report, not the shown partial, because the recognizer's next
        // report still covers the whole open utterance.
        systemCommittedPrefix = lastSystemCumulativeText;
        systemPrefixIsPartOfUtterance = true;
        partialSystemText.clear();
        updateMicDuplicateSuppression();
        activity.setLastSystemVoicedAt(std::nullopt);
        notify();
    }
    // This runs after the commits above. If one of them has just taken the samples, too few are
    // left and no check starts.
    maybeStartLiveVerification();
}

QString MacLiveParakeetTranscriber::displayTranscript() const
{
    QStringList parts;
    if (!m_committedTranscript.isEmpty())
        parts.append(m_committedTranscript);
    const QString mic = partialMicText.trimmed();
    // A microphone partial is only hidden here. The text stays in partialMicText, where the commit
    // rules still see it.
    if (!mic.isEmpty() && !suppressMicPartialAsDuplicate && !micPartialHeldBack())
        parts.append(QStringLiteral("**You:** ") + mic);
    const QString system = partialSystemText.trimmed();
    if (!system.isEmpty())
        parts.append(QStringLiteral("**Remote:** ") + system);
    return parts.join(QStringLiteral("\n\n"));
}

QCoro::Task<QString> MacLiveParakeetTranscriber::stop()
{
    if (!m_isRunning)
        co_return QString(m_committedTranscript);  // a copy: g++ 12 would move the member out
    QPointer<MacLiveParakeetTranscriber> self(this);
    // Cleared before the first await, so buffers that arrive while the recognizers finish are
    // refused and late results of live checks are ignored.
    m_isRunning = false;
    processingTimer.stop();
    watchdogTimer.stop();
    activity.clear();

    // Both recognizers finish what they hold at the same time, off the main thread.
    auto finishOf = [](std::shared_ptr<speech::StreamingRecognizer> recognizer) {
        // The job holds its own shared pointer, which keeps the recognizer alive even if the
        // transcriber is destroyed meanwhile.
        return QtConcurrent::run(WorkerPool::shared(), [recognizer] { return recognizer ? recognizer->finish() : std::string(); });
    };
    auto micFinish = finishOf(micManager);
    auto systemFinish = finishOf(systemManager);
    const std::string micFinal = co_await micFinish;
    const std::string systemFinal = co_await systemFinish;
    if (!self)
        co_return QString();

    // The final texts are cut with the prefixes, so those may be cleared only further down. With
    // "so let us" committed, a final "so let us begin" adds just "begin".
    const QString micText = usableText(QString::fromStdString(micFinal), micCommittedPrefix, micPrefixIsPartOfUtterance).trimmed();
    if (!micText.isEmpty()) {
        auto finalCommit = commitMicUtterance(micText, takeUtteranceSamples());
        // Awaited so that the last microphone line, if accepted, is placed before the last remote
        // line.
        co_await finalCommit;
    }
    if (!self)
        co_return QString();
    appendCommittedLine(usableText(QString::fromStdString(systemFinal), systemCommittedPrefix, systemPrefixIsPartOfUtterance), true);

    partialMicText.clear();
    partialSystemText.clear();
    micCommittedPrefix.clear();
    systemCommittedPrefix.clear();
    micPrefixIsPartOfUtterance = false;
    systemPrefixIsPartOfUtterance = false;
    lastMicCumulativeText.clear();
    lastSystemCumulativeText.clear();
    clearMicDuplicateSuppression();
    currentMicUtteranceSamples.clear();

    m_micVerifier->reset();
    m_hasPersistentVoiceProfile = false;
    resetLiveVerification();
    bleedSuppressor.reset();
    notify();

    // Freeing a decoder holds a thread for about 150 ms: on a worker, awaited, so that their memory
    // is free by the time the caller hands it back to the system.
    auto release = QtConcurrent::run(WorkerPool::shared(), [microphone = std::move(micManager), system = std::move(systemManager)]() mutable {
        // The loop goes over pointers so that cleanup and reset act on the captured pointers
        // themselves. Looping over copies would leave the captured references in place. The moves
        // above left both members null.
        for (auto* recognizer : {&microphone, &system}) {
            if (*recognizer)
                (*recognizer)->cleanup();
            recognizer->reset();
        }
    });
    co_await release;
    if (!self)
        co_return QString();
    co_return QString(m_committedTranscript);  // a copy: g++ 12 would move the member out
}

// Text-level bleed: hide a microphone partial that repeats the remote partial.

void MacLiveParakeetTranscriber::updateMicDuplicateSuppression()
{
    const QString mic = partialMicText.trimmed();
    const QString system = partialSystemText.trimmed();
    // A repeat needs text on both sides. As soon as one partial is empty the microphone partial
    // may be shown again.
    if (mic.isEmpty() || system.isEmpty()) {
        clearMicDuplicateSuppression();
        return;
    }
    if (isLikelyBleed(mic, system)) {
        suppressMicPartialAsDuplicate = true;
        const QStringList words = wordsOf(system);
        // Each match replaces the reference with the words of the current remote partial, which
        // later microphone words are compared with.
        suppressedMicReferenceWords = QSet<QString>(words.begin(), words.end());
        return;
    }
    if (!suppressMicPartialAsDuplicate)
        return;
    const QStringList micWords = wordsOf(mic);
    int novel = 0;
    for (const auto& word : micWords)
        if (!suppressedMicReferenceWords.contains(word))
            ++novel;
    // Once hidden, the partial returns only with enough words of its own, so it does not flicker
    // while both texts grow. Three new words out of 8 (0.375) show it again, 3 out of 10 (0.3) do
    // not, and 2 out of 2 are too few.
    if (novel >= 3 && double(novel) / double(std::max<qsizetype>(1, micWords.size())) >= 0.35) {
        clearMicDuplicateSuppression();
        return;
    }
    // The remote words are added to the reference and not put in its place, so words the
    // recognizer has since revised away still count as known.
    for (const auto& word : wordsOf(system))
        suppressedMicReferenceWords.insert(word);
}

void MacLiveParakeetTranscriber::clearMicDuplicateSuppression()
{
    suppressMicPartialAsDuplicate = false;
    suppressedMicReferenceWords.clear();
}

// Live voice verification (with a stored voice profile only).

bool MacLiveParakeetTranscriber::isRemoteActive() const
{
    // Active up to and including 0.5 s, while takeSystemBuffer sees a new start only above 0.5 s,
    // so the two tests do not overlap.
    const auto last = activity.lastSystemVoicedAt();
    return last && now() - *last <= systemActivityRecentWindow;
}

bool MacLiveParakeetTranscriber::isLiveCheckFresh() const
{
    return liveMicVerifiedAt && now() - *liveMicVerifiedAt <= liveVerificationFreshness;
}

bool MacLiveParakeetTranscriber::micBufferPassesVoiceGate(bool voiced) const
{
    // Quiet buffers pass, and so does everything without a stored profile or while the remote side
    // is silent. Otherwise a fresh distance within the threshold is needed: with no result, or one
    // older than 1.2 s, the buffer is held.
    if (!m_hasPersistentVoiceProfile || !voiced)
        return true;
    if (!isRemoteActive())
        return true;
    return m_liveMicDistance && isLiveCheckFresh() &&
           *m_liveMicDistance <= MicVoiceVerifier::persistentAcceptanceDistanceThreshold;
}

bool MacLiveParakeetTranscriber::micPartialHeldBack() const
{
    // The default is the opposite of the gate's: with no fresh distance the partial stays visible,
    // and only a fresh mismatch hides it.
    return m_hasPersistentVoiceProfile && isRemoteActive() && m_liveMicDistance && isLiveCheckFresh() &&
           *m_liveMicDistance > MicVoiceVerifier::persistentAcceptanceDistanceThreshold;
}

void MacLiveParakeetTranscriber::enqueuePendingMicFrame(PcmBuffer buffer)
{
    prunePendingMicFrames();
    pendingMicFrames.push_back({std::move(buffer), now()});
    // The count limit works beside the age limit: the 33rd frame pushes out the oldest.
    while (pendingMicFrames.size() > pendingMicMaxCount)
        pendingMicFrames.pop_front();
}

void MacLiveParakeetTranscriber::prunePendingMicFrames()
{
    const double cutoff = now() - pendingMicMaxAge;
    // Frames are queued in time order, so the loop can stop at the first one young enough. At 20.0
    // s the cutoff is 18.5 s.
    while (!pendingMicFrames.empty() && pendingMicFrames.front().enqueuedAt < cutoff)
        pendingMicFrames.pop_front();
}

void MacLiveParakeetTranscriber::flushPendingMicFrames()
{
    if (pendingMicFrames.empty())
        return;
    prunePendingMicFrames();
    // Tested again because the pruning may have removed every frame.
    if (pendingMicFrames.empty() || !micManager)
        return;
    // Held audio reaches the recognizer oldest first.
    for (const auto& frame : pendingMicFrames)
        micManager->appendAudio(frame.buffer);
    pendingMicFrames.clear();
}

void MacLiveParakeetTranscriber::maybeStartLiveVerification()
{
    if (!m_hasPersistentVoiceProfile || !isRemoteActive())
        return;
    // Too little speech is not measured, and one check runs at a time.
    if (currentMicUtteranceSamples.size() < liveVerificationMinimumSamples || liveMicVerificationInFlight)
        return;
    // The interval counts from the last result, not from the start of the last check.
    if (liveMicVerifiedAt && now() - *liveMicVerifiedAt < liveVerificationMinInterval)
        return;
    liveMicVerificationInFlight = true;
    // Only the newest samples are measured: the last 40000 of 50000, or all of 12000. They are
    // copied, since the commit still needs them.
    const std::size_t count = std::min(liveVerificationMaximumSamples, currentMicUtteranceSamples.size());
    std::vector<float> tail(currentMicUtteranceSamples.end() - std::ptrdiff_t(count), currentMicUtteranceSamples.end());
    ++m_pendingWork;
    [](QPointer<MacLiveParakeetTranscriber> self, std::vector<float> samples) -> QCoro::Task<void> {
        // The coroutine runs at once up to its first await, so self is still valid here. After the
        // await it has to be tested.
        const auto verifier = self->m_micVerifier;  // kept alive while the check runs
        auto check = verifier->distance(std::move(samples));
        const auto distance = co_await check;
        if (!self)
            co_return;
        --self->m_pendingWork;
        self->applyLiveVerificationResult(distance);
    }(QPointer<MacLiveParakeetTranscriber>(this), std::move(tail));
}

void MacLiveParakeetTranscriber::applyLiveVerificationResult(std::optional<float> distance)
{
    liveMicVerificationInFlight = false;
    if (!m_isRunning)
        return;
    m_liveMicDistance = distance;
    // The time is set even when no distance came back, so a failed check also waits 0.35 s before
    // the next. In that case the held frames are neither passed on nor dropped.
    liveMicVerifiedAt = now();
    if (distance && micManager) {
        // A match releases the held frames to the recognizer. A mismatch discards them, so their
        // words never reach the transcript.
        if (*distance <= MicVoiceVerifier::persistentAcceptanceDistanceThreshold)
            flushPendingMicFrames();
        else
            pendingMicFrames.clear();
    }
    notify();
}

// A distance measured on one utterance must not open the gate for the next, so the result goes
// together with the frames that were waiting for it.
void MacLiveParakeetTranscriber::resetLiveVerification()
{
    m_liveMicDistance.reset();
    liveMicVerifiedAt.reset();
    liveMicVerificationInFlight = false;
    pendingMicFrames.clear();
}

}  // namespace tanvo
