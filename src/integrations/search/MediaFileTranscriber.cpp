/*
 * Turns a media file into speaker-labelled text in two passes. speechStretches measures loudness
 * per frame and returns the sample ranges that hold speech; transcribe decodes each range, matches
 * its voice against the voices met so far, and merges neighbouring ranges of one speaker into a
 * turn. The ranges come in time order, and the merging relies on it. When no range is found, the
 * empty transcription is returned before a decoder is built.
 */
#include "integrations/search/MediaFileTranscriber.h"

#include "audio/AudioFiles.h"
#include "audio/speech/SpeakerEmbedding.h"
#include "audio/speech/SpeechDecoder.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <optional>

namespace tanvo::MediaFileTranscriber {

namespace {

constexpr std::size_t sampleRate = 16000;
constexpr std::size_t frameSamples = 480;  // 30 ms
constexpr double joinPauseSeconds = 0.6;
constexpr double minimumStretchSeconds = 0.3;
constexpr double maximumStretchSeconds = 20.0;
constexpr double paddingSeconds = 0.15;

}  // namespace

std::vector<SpeechStretch> speechStretches(const std::vector<float>& samples)
{
    const std::size_t frameCount = samples.size() / frameSamples;
    if (frameCount == 0)
        return {};
    std::vector<float> levels(frameCount);
    for (std::size_t f = 0; f < frameCount; ++f) {
        double sum = 0;
        for (std::size_t i = 0; i < frameSamples; ++i) {
            const double s = samples[f * frameSamples + i];
            sum += s * s;
        }
        levels[f] = float(std::sqrt(sum / frameSamples));
    }
    std::vector<float> sorted = levels;
    // The 95th percentile stands for the loud level instead of the peak, so a few clicks cannot
    // raise the threshold: with 100 frames index 95 is taken, and up to four louder frames change
    // nothing.
    const std::size_t loudIndex = std::min(frameCount - 1, std::size_t(double(frameCount) * 0.95));
    std::nth_element(sorted.begin(), sorted.begin() + std::ptrdiff_t(loudIndex), sorted.end());
    const float loud = sorted[loudIndex];
    // Relative to the recording's level, with a fixed floor: loud 0.1 gives 0.008, while 0.03
    // would give 0.0024 and is raised to 0.005.
    const float threshold = std::max(0.005f, loud * 0.08f);
    if (loud < 0.005f)
        return {};

    std::vector<SpeechStretch> stretches;
    // 0.6 s is 20 frames of 480 samples, so 20 quiet frames are bridged and the 21st closes the
    // stretch at the end of its last loud frame.
    const std::size_t joinFrames = std::size_t(joinPauseSeconds * sampleRate / frameSamples);
    std::optional<std::size_t> start;
    std::size_t lastLoud = 0;
    for (std::size_t f = 0; f < frameCount; ++f) {
        if (levels[f] >= threshold) {
            if (!start)
                start = f;
            lastLoud = f;
        } else if (start && f - lastLoud > joinFrames) {
            stretches.push_back({*start * frameSamples, (lastLoud + 1) * frameSamples});
            start.reset();
        }
    }
    if (start)
        stretches.push_back({*start * frameSamples, (lastLoud + 1) * frameSamples});

    std::vector<SpeechStretch> result;
    const std::size_t padding = std::size_t(paddingSeconds * sampleRate);
    const std::size_t maximum = std::size_t(maximumStretchSeconds * sampleRate);
    for (SpeechStretch stretch : stretches) {
        // The length is tested before padding: 9 frames (0.27 s) are dropped, 10 (0.3 s) stay.
        if (double(stretch.end - stretch.begin) / sampleRate < minimumStretchSeconds)
            continue;
        // The comparison keeps the unsigned subtraction from wrapping near the start. Padding adds
        // 0.15 s per side, less than half of the smallest gap between stretches, so neighbours do
        // not overlap.
        stretch.begin = stretch.begin > padding ? stretch.begin - padding : 0;
        stretch.end = std::min(samples.size(), stretch.end + padding);
        // A padded stretch of 45 s becomes pieces of 20, 20 and 5 s that touch without overlap.
        for (std::size_t begin = stretch.begin; begin < stretch.end; begin += maximum)
            result.push_back({begin, std::min(stretch.end, begin + maximum)});
    }
    return result;
}

MediaTranscription transcribe(const QString& path, const speech::SpeechModel& model)
{
    const std::vector<float> samples = AudioFiles::readMonoSamples(path, double(sampleRate));
    MediaTranscription transcription;
    const std::vector<SpeechStretch> stretches = speechStretches(samples);
    if (stretches.empty())
        return transcription;

    speech::SpeechDecoder decoder(model, speech::SpeechDecoder::Options{40, speech::SpeechDecoder::SilenceFrames::kept});
    std::vector<std::vector<float>> speakers;  // the voice of each speaker's first stretch with an embedding
    SpeakerLettering lettering;
    QStringList turns;
    QString currentSpeaker;
    QString currentText;
    // Uses the current speaker, so it has to run before that is replaced; with no text yet it adds
    // nothing.
    auto closeTurn = [&] {
        if (!currentText.isEmpty())
            turns.append(TranscriptFormat::turn(lettering.labelFor(currentSpeaker), currentText));
        currentText.clear();
    };
    for (const SpeechStretch& stretch : stretches) {
        const std::vector<float> clip(samples.begin() + std::ptrdiff_t(stretch.begin), samples.begin() + std::ptrdiff_t(stretch.end));
        const QString text = QString::fromStdString(speech::joinWords(speech::recognizeClip(decoder, clip))).trimmed();
        if (text.isEmpty())
            continue;
        // The speaker: nearest known voice within the same-speaker distance, else a new one;
        // a stretch too short for an embedding stays with the speaker before it.
        QString speakerId = currentSpeaker.isEmpty() ? QStringLiteral("S1") : currentSpeaker;
        if (const std::optional<std::vector<float>> voice = speech::speakerEmbedding(clip)) {
            int best = -1;
            float bestDistance = 2.0f;
            for (std::size_t i = 0; i < speakers.size(); ++i) {
                const float distance = speech::cosineDistance(*voice, speakers[i]);
                // A NaN distance is skipped; if no voice could be compared, best stays -1 and the
                // clip opens a new speaker.
                if (!std::isnan(distance) && distance < bestDistance) {
                    bestDistance = distance;
                    best = int(i);
                }
            }
            if (best < 0 || bestDistance > sameSpeakerDistance) {
                speakers.push_back(*voice);
                best = int(speakers.size()) - 1;
            }
            speakerId = QStringLiteral("S") + QString::number(best + 1);
        }
        const double start = double(stretch.begin) / sampleRate;
        const double end = double(stretch.end) / sampleRate;
        // Segments and turns advance together: S1 at 0–4 s and 5–9 s followed by S2 at 10–12 s
        // gives segments 0–9 and 10–12 and two turns.
        if (!transcription.segments.empty() && transcription.segments.back().speakerId == speakerId) {
            transcription.segments.back().end = end;
            currentText += QLatin1Char(' ') + text;
        } else {
            closeTurn();
            transcription.segments.push_back({speakerId, start, end});
            currentSpeaker = speakerId;
            currentText = text;
        }
    }
    // The last turn has no change of speaker after it to close it.
    closeTurn();
    transcription.text = turns.join(QStringLiteral("\n\n"));
    return transcription;
}

}  // namespace tanvo::MediaFileTranscriber
