#pragma once

#include "audio/LivePreparedBuffer.h"
#include "audio/speech/AudioConversion.h"
#include "audio/speech/PcmBuffer.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <mutex>
#include <vector>

namespace tanvo {

// Removes the loudspeaker's sound (the remote side, heard again by the microphone) from live
// microphone audio: every system buffer is converted to 16 kHz mono into a 2 s reference window,
// and every microphone buffer, converted the same way, has the delayed and scaled reference
// subtracted while the reference is fresh (appended within 0.3 s). Also the one place where live
// microphone buffers are converted to the recognizers' format. Thread-safe: all state is guarded
// by `lock`, held only for short copies.
class LiveMicBleedSuppressor {
public:
    // Seconds on a monotonic clock; the transcriber hands its own clock in.
    using Clock = std::function<double()>;

    explicit LiveMicBleedSuppressor(Clock clock = {});

    using PreparedBuffer = LivePreparedBuffer;

    // The buffer's audio at 16 kHz mono (per-channel cached converter); empty when nothing converts.
    std::vector<float> convertToOutputFormat(const speech::PcmBuffer& buffer, bool isMic);
    static speech::PcmBuffer makeOutputBuffer(std::vector<float> samples);

    void appendSystemReference(const speech::PcmBuffer& buffer);
    PreparedBuffer prepareMicBuffer(const speech::PcmBuffer& buffer);
    void reset();

    // The reference window's length in samples (for tests).
    std::size_t referenceSampleCount();

    static constexpr std::size_t maxSystemSamples = 32000;
    static constexpr double staleReferenceSeconds = 0.3;
    // Microphone audio the subtraction runs over (0.6 s at 16 kHz), ending with the newest buffer.
    static constexpr std::size_t maxMicHistorySamples = 9600;

private:
    Clock m_clock;
    std::mutex lock;
    speech::MonoResampler micConverter;
    speech::MonoResampler systemConverter;
    std::mutex micConverterLock;
    std::mutex systemConverterLock;
    std::vector<float> recentSystemSamples;
    double lastSystemAppendAt = 0;
    bool hasSystemAppend = false;
    std::mutex micHistoryLock;
    std::vector<float> recentMicSamples;
};

// The words of a text: lower-cased, split at every character that is not a letter or digit.
QStringList wordsOf(const QString& text);

// The part of a recognizer's `reported` text that the `committed` text does not already hold.
// The two are aligned word by word on normalised words (wordsOf) by edit distance, so that
// different spacing or punctuation, a revised word anywhere and a word dropped or added do not
// make committed words reappear: the tail is what follows the reported prefix that aligns best
// with the committed words. When the report does not start with (a revision of) the committed
// words, or shares less than half of them, it is not their continuation and is returned whole,
// trimmed.
QString unconfirmedTail(const QString& reported, const QString& committed);

// The same for a report known to go on the utterance whose first words were committed (a pause
// or the remote side starting committed them while the recognizer kept listening): the report
// is never new as a whole, so when the recognizer revised the committed words beyond the
// alignment ("grade brown v please" reported again as "great ravi please"), as many leading
// words as were committed are skipped instead of showing the turn a second time.
QString revisedUtteranceTail(const QString& reported, const QString& committed);

// Whether a microphone partial most likely repeats the system partial (bleed): the shorter word
// list (at least 4 words) occurs in the longer one as a phrase, or 85 % of its distinct words do.
bool isLikelyBleed(const QString& micText, const QString& systemText);

}  // namespace tanvo
