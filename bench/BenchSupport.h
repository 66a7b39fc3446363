/*
 * Builds sample text from a random generator the caller owns and reduces timed runs to one printed
 * line. Each word drawn advances that generator, so the text depends on its seed and on the order
 * of the calls. Durations are kept as fractional milliseconds and ranked only when printed.
 */
#pragma once

// What the section benchmarks share: seeded filler text from a small meeting vocabulary, a
// two-speaker transcript of about 2 KB, and the median, p95 and worst of timed samples.

#include <QString>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iterator>
#include <random>
#include <vector>

namespace tanvo::bench {

using Clock = std::chrono::steady_clock;

// Words are drawn with replacement, so they can repeat; a count of zero gives an empty string.
inline QString words(std::mt19937& random, int count)
{
    static const char* const vocabulary[] = {
        "budget", "review", "launch", "customer", "invoice", "contract", "design", "release", "security", "audit",
        "database", "server", "costs", "hiring", "candidate", "roadmap", "milestone", "deadline", "marketing", "sales",
        "forecast", "quarter", "revenue", "team", "agenda", "decision", "risk", "owner", "follow", "schedule",
        "the", "we", "will", "need", "to", "and", "for", "next", "week", "after", "agreed", "discussed", "about",
    };
    std::uniform_int_distribution<size_t> pick(0, std::size(vocabulary) - 1);
    QStringList list;
    for (int i = 0; i < count; ++i)
        list.append(QString::fromLatin1(vocabulary[pick(random)]));
    return list.join(u' ');
}

// About 2 KB of two-speaker transcript.
inline QString transcript(std::mt19937& random)
{
    QString text;
    bool you = true;
    // The length is tested before each turn is added, so the text ends on a whole line, at or just
    // past 2048 characters.
    while (text.size() < 2048) {
        text += (you ? QStringLiteral("**You:** ") : QStringLiteral("**Remote:** ")) + words(random, 14) + QStringLiteral(".\n");
        you = !you;
    }
    return text;
}

struct Figures {
    std::vector<double> samples;
    void add(Clock::duration elapsed) { samples.push_back(std::chrono::duration<double, std::milli>(elapsed).count()); }
    void print(const char* name)
    {
        // Sorts the samples in place, so the order of the runs is lost; the ranks and the worst
        // value below rely on it.
        std::sort(samples.begin(), samples.end());
        // Takes a measured sample without interpolating, and needs at least one: of 10 samples the
        // median is index 5, the sixth smallest, and p95 is index 9, the worst.
        const auto at = [&](double share) { return samples[std::min(samples.size() - 1, size_t(share * double(samples.size())))]; };
        std::printf("%-52s median %7.1f ms   p95 %7.1f ms   worst %7.1f ms   (%zu runs)\n", name, at(0.5), at(0.95),
                    samples.back(), samples.size());
    }
};

}  // namespace tanvo::bench
