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

namespace {

enum class ReportKind { mayBeNew, continuesCommitted };

QString tailAfterCommitted(const QString& reported, const QString& committed, ReportKind kind)
{
    const QStringList committedWords = wordsOf(committed);
    if (committedWords.isEmpty())
        return reported.trimmed();
    // The reported text's words with the offset just past each one, so that the tail keeps the
    // text as the recognizer wrote it.
    QStringList reportedWords;
    std::vector<qsizetype> wordEnds;
    const QString lower = reported.toLower();
    QString current;
    for (qsizetype i = 0; i <= lower.size(); ++i) {
        if (i < lower.size() && lower[i].isLetterOrNumber()) {
            current += lower[i];
        } else if (!current.isEmpty()) {
            reportedWords.append(current);
            wordEnds.push_back(i);
            current.clear();
        }
    }
    // Edit distance over words between the committed words and each prefix of the reported ones
    // (a revised, dropped or added word costs one), with the number of matched words on the
    // cheapest path and whether that path keeps the first committed word (matched or revised,
    // not dropped).
    const auto n = committedWords.size();
    const auto m = reportedWords.size();
    struct Cell {
        int cost;
        int matches;
        bool startsTogether;
    };
    std::vector<std::vector<Cell>> table(std::size_t(n + 1), std::vector<Cell>(std::size_t(m + 1)));
    for (qsizetype j = 0; j <= m; ++j)
        table[0][std::size_t(j)] = {int(j), 0, false};
    for (qsizetype i = 1; i <= n; ++i) {
        table[std::size_t(i)][0] = {int(i), 0, false};
        for (qsizetype j = 1; j <= m; ++j) {
            const bool same = committedWords[i - 1] == reportedWords[j - 1];
            const Cell& diagonal = table[std::size_t(i - 1)][std::size_t(j - 1)];
            Cell best{diagonal.cost + (same ? 0 : 1), diagonal.matches + (same ? 1 : 0),
                      i == 1 ? true : diagonal.startsTogether};
            auto consider = [&best](const Cell& from, bool startsTogether) {
                const Cell candidate{from.cost + 1, from.matches, startsTogether};
                if (candidate.cost < best.cost || (candidate.cost == best.cost && candidate.matches > best.matches))
                    best = candidate;
            };
            // A committed word the report dropped, and a reported word the commit lacked.
            const Cell& above = table[std::size_t(i - 1)][std::size_t(j)];
            consider(above, i == 1 ? false : above.startsTogether);
            const Cell& left = table[std::size_t(i)][std::size_t(j - 1)];
            consider(left, left.startsTogether);
            table[std::size_t(i)][std::size_t(j)] = best;
        }
    }
    // The shortest reported prefix that aligns best with the committed words (on a tie, the one
    // with more matched words, then the shorter: a word is rather shown twice than lost).
    qsizetype end = 0;
    for (qsizetype j = 1; j <= m; ++j) {
        const Cell& cell = table[std::size_t(n)][std::size_t(j)];
        const Cell& chosen = table[std::size_t(n)][std::size_t(end)];
        if (cell.cost < chosen.cost || (cell.cost == chosen.cost && cell.matches > chosen.matches))
            end = j;
    }
    const Cell& alignment = table[std::size_t(n)][std::size_t(end)];
    if (kind == ReportKind::mayBeNew) {
        // A report that does not start where the commit started, or shares less than half of
        // its words, is not a revision of it (a new utterance): all of it is new.
        if (end == 0 || !alignment.startsTogether || 2 * alignment.matches < n)
            return reported.trimmed();
    } else if (end == 0) {
        // Known to go on the committed utterance, but no prefix aligns better than none: its
        // first words stand for the committed ones, however differently recognized.
        end = std::min(n, m);
        if (end == m)
            return QString();
    }
    QString tail = reported.mid(wordEnds[std::size_t(end - 1)]);
    qsizetype first = 0;
    while (first < tail.size() && !tail[first].isLetterOrNumber())
        ++first;
    return tail.mid(first).trimmed();
}

}  // namespace

QString unconfirmedTail(const QString& reported, const QString& committed)
{
    return tailAfterCommitted(reported, committed, ReportKind::mayBeNew);
}

QString revisedUtteranceTail(const QString& reported, const QString& committed)
{
    return tailAfterCommitted(reported, committed, ReportKind::continuesCommitted);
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
