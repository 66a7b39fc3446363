#include "audio/LiveMicBleedSuppressor.h"

#include "audio/BleedSignal.h"

#include <QRegularExpression>

#include <chrono>

namespace tanvo {

using speech::PcmBuffer;

LiveMicBleedSuppressor::LiveMicBleedSuppressor(Clock clock) : m_clock(std::move(clock))
{
    if (!m_clock)
        m_clock = [] {
            return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
        };
}

std::vector<float> LiveMicBleedSuppressor::convertToOutputFormat(const PcmBuffer& buffer, bool isMic)
{
    if (buffer.sampleRate == speech::recognizerSampleRate && buffer.channelCount() == 1)
        return buffer.channels.front();
    // Each channel keeps its own converter so its filter state runs on across buffers.
    std::lock_guard guard(isMic ? micConverterLock : systemConverterLock);
    return (isMic ? micConverter : systemConverter).process(buffer);
}

PcmBuffer LiveMicBleedSuppressor::makeOutputBuffer(std::vector<float> samples)
{
    return speech::makeMonoBuffer(std::move(samples));
}

void LiveMicBleedSuppressor::appendSystemReference(const PcmBuffer& buffer)
{
    auto samples = convertToOutputFormat(buffer, false);
    if (samples.empty())
        return;
    const double now = m_clock();
    std::lock_guard guard(lock);
    recentSystemSamples.insert(recentSystemSamples.end(), samples.begin(), samples.end());
    if (recentSystemSamples.size() > maxSystemSamples)
        recentSystemSamples.erase(recentSystemSamples.begin(),
                                  recentSystemSamples.end() - std::ptrdiff_t(maxSystemSamples));
    lastSystemAppendAt = now;
    hasSystemAppend = true;
}

LiveMicBleedSuppressor::PreparedBuffer LiveMicBleedSuppressor::prepareMicBuffer(const PcmBuffer& buffer)
{
    auto samples = convertToOutputFormat(buffer, true);
    if (samples.empty())
        return {buffer, {}};
    const double now = m_clock();
    std::vector<float> reference;
    {
        std::lock_guard guard(lock);
        if (hasSystemAppend && now - lastSystemAppendAt <= staleReferenceSeconds && !recentSystemSamples.empty())
            reference = recentSystemSamples;
    }
    // The subtraction's gain starts at zero and needs a few blocks to settle, and the delay
    // estimate needs more than one buffer's frames: both run over the recent microphone audio,
    // and only the newest buffer's part of the result is kept.
    std::vector<float> window;
    {
        std::lock_guard guard(micHistoryLock);
        recentMicSamples.insert(recentMicSamples.end(), samples.begin(), samples.end());
        if (recentMicSamples.size() > maxMicHistorySamples)
            recentMicSamples.erase(recentMicSamples.begin(), recentMicSamples.end() - std::ptrdiff_t(maxMicHistorySamples));
        if (!reference.empty())
            window = recentMicSamples;
    }
    if (!reference.empty() && window.size() <= reference.size()) {
        const long lag = BleedSignal::estimateTrailingBleedLag(window, reference, speech::recognizerSampleRate);
        const long offset = long(reference.size()) - long(window.size()) - lag;
        const auto cleaned = BleedSignal::subtractBleedReference(window, reference, offset, speech::recognizerSampleRate);
        samples.assign(cleaned.end() - std::ptrdiff_t(samples.size()), cleaned.end());
    }
    return {makeOutputBuffer(samples), samples};
}

void LiveMicBleedSuppressor::reset()
{
    std::lock_guard guard(lock);
    recentSystemSamples.clear();
    lastSystemAppendAt = 0;
    hasSystemAppend = false;
    std::lock_guard historyGuard(micHistoryLock);
    recentMicSamples.clear();
}

std::size_t LiveMicBleedSuppressor::referenceSampleCount()
{
    std::lock_guard guard(lock);
    return recentSystemSamples.size();
}

QStringList wordsOf(const QString& text)
{
    QStringList words;
    QString current;
    const QString lower = text.toLower();
    for (const QChar character : lower) {
        if (character.isLetterOrNumber()) {
            current += character;
        } else if (!current.isEmpty()) {
            words.append(current);
            current.clear();
        }
    }
    if (!current.isEmpty())
        words.append(current);
    return words;
}

QString unconfirmedTail(const QString& reported, const QString& committed, qsizetype revisableWords)
{
    const QStringList committedWords = wordsOf(committed);
    if (committedWords.isEmpty())
        return reported.trimmed();
    // Walk the reported text's pieces (kept as written) while their words match.
    const QStringList pieces = reported.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    qsizetype matched = 0;
    qsizetype piece = 0;
    for (; piece < pieces.size() && matched < committedWords.size(); ++piece) {
        const QStringList words = wordsOf(pieces[piece]);
        bool differs = false;
        for (const auto& word : words) {
            if (matched >= committedWords.size())
                break;
            if (word != committedWords[matched]) {
                differs = true;
                break;
            }
            ++matched;
        }
        if (differs)
            break;
    }
    if (matched == committedWords.size())
        return pieces.mid(piece).join(u' ');
    if (matched > 0 && committedWords.size() - matched <= revisableWords)
        return pieces.mid(piece).join(u' ');
    return reported.trimmed();
}

bool isLikelyBleed(const QString& micText, const QString& systemText)
{
    const QStringList a = wordsOf(micText);
    const QStringList b = wordsOf(systemText);
    if (a.isEmpty() || b.isEmpty())
        return false;
    const bool systemShorter = b.size() < a.size();
    const QStringList& shorter = systemShorter ? b : a;
    const QStringList& longer = systemShorter ? a : b;
    if (shorter.size() < 4)
        return false;
    if (longer.join(' ').contains(shorter.join(' ')))
        return true;
    const QSet<QString> shorterSet(shorter.begin(), shorter.end());
    const QSet<QString> longerSet(longer.begin(), longer.end());
    int shared = 0;
    for (const auto& word : shorterSet)
        if (longerSet.contains(word))
            ++shared;
    return double(shared) / double(std::max<qsizetype>(1, shorterSet.size())) >= 0.85;
}

}  // namespace tanvo
