// Fits the speaker embedding's background (src/audio/speech/SpeakerBackground.cpp) and reports
// how the embedding separates voices it was not fitted on. Not a benchmark: run it through
// scripts/calibrate-speaker-embedding, which installs the voices and writes the file.
//
// Every fitting voice (the test helpers' fittingVoices(): espeak-ng variants at two pitches, the
// Festival voices Debian packages) speaks the fitting sentences at three speeds; the pooled
// statistics of each whole clip and of its 1.5 s windows (what the diarizer embeds) are the
// samples, one class per voice. The background mean is their mean; the projection is linear
// discriminant analysis: the within-voice scatter (regularised by half its diagonal) is
// whitened, and the directions along which the voices' means differ most are kept, scaled so
// that one voice scatters by about 1 along each.
// Then the held-out voices speak other sentences, and the cosine distances of the resulting
// embeddings (whole clips and windows, same voice and different voices) are printed as
// percentiles, with the diarization thresholds beside them.
// Usage: calibrate_speaker_embedding [output file, default: print the file to standard output]

#include "audio/speech/SynthesizedSpeech.h"

#include "audio/speech/SpeakerBackground.h"
#include "audio/speech/SpeakerEmbedding.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

using namespace tanvo;
using Matrix = std::vector<std::vector<double>>;

namespace {

// The raw statistics have `dimension` values and the projection keeps `kept` directions of them;
// `kept` may not exceed `dimension`, as the leading directions are picked from that many.
constexpr std::size_t dimension = speech::speakerStatisticsDimension;
constexpr std::size_t kept = speech::speakerProjectionDimension;

// Must share no sentence with the held-out list, or the reported distances would partly measure
// wording the projection was fitted on.
const std::vector<std::string> fittingSentences = {
    "Good morning everyone, thanks for joining the call today.",
    "The server migration went well and nobody noticed any downtime.",
    "I will follow up with the vendor about the contract renewal.",
    "Let us start with the budget for the next quarter.",
    "We should meet on Monday to discuss the schedule.",
    "Please send me the report before the meeting tomorrow morning.",
};
const std::vector<std::string> heldOutSentences = {
    "Can you share the numbers from the customer survey?",
    "Marketing wants the press release ready two weeks before launch.",
    "The contract with the hosting company ends in June.",
};

// Whole clip and its 1.5 s windows every 0.75 s.
std::vector<std::vector<float>> pieces(const std::vector<float>& clip)
{
    // The whole clip comes first and the windows after it; the held-out step relies on this and
    // takes any index above 0 for a window. At 16,000 samples a second 24000 is 1.5 s. A clip of
    // 40,000 samples gives three pieces: itself and the windows at 0 and 12,000. A clip under
    // 24,000 gives only itself.
    std::vector<std::vector<float>> result = {clip};
    for (std::size_t start = 0; start + 24000 <= clip.size(); start += 12000)
        result.emplace_back(clip.begin() + std::ptrdiff_t(start), clip.begin() + std::ptrdiff_t(start + 24000));
    return result;
}

// Calls `work` once for each index below `count`, from several threads and in no fixed order, and
// returns when all are done. `work` must lock whatever it shares, and an exception leaving it
// would end the program.
template <typename Work>
void inParallel(std::size_t count, Work work)
{
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> threads;
    // hardware_concurrency() may report 0 when it does not know; one thread is started even then.
    for (unsigned t = 0; t < std::max(1u, std::thread::hardware_concurrency()); ++t)
        threads.emplace_back([&] {
            // The atomic increment hands each index to exactly one thread. A slow clip holds up
            // only its own thread, while the others go on taking indices.
            for (std::size_t i = next++; i < count; i = next++)
                work(i);
        });
    for (auto& thread : threads)
        thread.join();
}

// Eigenvalues and eigenvectors (columns) of a symmetric matrix, by Jacobi rotations.
void symmetricEigen(Matrix a, std::vector<double>& values, Matrix& vectors)
{
    // `a` is the function's own copy: the rotations turn it step by step into a diagonal matrix,
    // leaving the caller's scatter as it was.
    const std::size_t n = a.size();
    // Starts as the identity and collects every rotation, so at the end column k is the
    // eigenvector of `values[k]`.
    vectors.assign(n, std::vector<double>(n, 0.0));
    for (std::size_t i = 0; i < n; ++i)
        vectors[i][i] = 1.0;
    for (int sweep = 0; sweep < 100; ++sweep) {
        // The sum of squares above the diagonal measures how far the matrix is from diagonal.
        // Sweeps stop once it is negligible, or after 100 at the latest.
        double off = 0;
        for (std::size_t p = 0; p < n; ++p)
            for (std::size_t q = p + 1; q < n; ++q)
                off += a[p][q] * a[p][q];
        if (off < 1e-22)
            break;
        for (std::size_t p = 0; p < n; ++p)
            for (std::size_t q = p + 1; q < n; ++q) {
                // An element that is practically zero needs no rotation, and the next step would
                // divide by it.
                if (std::abs(a[p][q]) < 1e-300)
                    continue;
                // Picks the rotation that makes a[p][q] zero, taking the smaller of the two
                // possible angles (|t| is at most 1). For [[2, 1], [1, 2]] theta is 0, t is 1 and
                // c = s = 0.7071; the matrix becomes diagonal with 1 and 3.
                const double theta = (a[q][q] - a[p][p]) / (2.0 * a[p][q]);
                const double t = (theta >= 0 ? 1.0 : -1.0) / (std::abs(theta) + std::sqrt(theta * theta + 1.0));
                const double c = 1.0 / std::sqrt(t * t + 1.0), s = t * c;
                // Columns first, then rows: both halves are needed to keep the matrix symmetric
                // and its eigenvalues unchanged. The old pair is read before either is
                // overwritten.
                for (std::size_t k = 0; k < n; ++k) {
                    const double akp = a[k][p], akq = a[k][q];
                    a[k][p] = c * akp - s * akq;
                    a[k][q] = s * akp + c * akq;
                }
                for (std::size_t k = 0; k < n; ++k) {
                    const double apk = a[p][k], aqk = a[q][k];
                    a[p][k] = c * apk - s * aqk;
                    a[q][k] = s * apk + c * aqk;
                }
                // The eigenvectors take only the column half, since they are the product of the
                // rotations so far.
                for (std::size_t k = 0; k < n; ++k) {
                    const double vkp = vectors[k][p], vkq = vectors[k][q];
                    vectors[k][p] = c * vkp - s * vkq;
                    vectors[k][q] = s * vkp + c * vkq;
                }
            }
    }
    // The eigenvalues come out in no particular order, which is why main() sorts an index list
    // before taking the leading ones.
    values.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        values[i] = a[i][i];
}

// Rounds to the nearest rank: the median of 4 values is index int(0.5 × 3 + 0.5) = 2, the third
// smallest. Sorts its own copy and returns NaN for an empty list.
double percentile(std::vector<double> values, double share)
{
    if (values.empty())
        return NAN;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, std::size_t(share * double(values.size() - 1) + 0.5))];
}

}  // namespace

int main(int argc, char** argv)
{
    // 1. The fitting samples: statistics of clips and windows, one class per voice.
    const auto voices = test::fittingVoices();
    const int speeds[] = {150, 175, 205};
    // `voice` is the class and stays the same at all speeds, while `spoken` names the voice at one
    // speed. Speaking rate thus counts as variation within a voice, which the projection learns to
    // play down. Three speeds and six sentences make 18 clips a voice.
    struct Job {
        std::size_t voice;
        std::string spoken;
        std::string sentence;
    };
    std::vector<Job> jobs;
    for (std::size_t v = 0; v < voices.size(); ++v)
        for (const int speed : speeds)
            for (const auto& sentence : fittingSentences)
                jobs.push_back({v, test::atSpeed(voices[v], speed), sentence});
    std::vector<std::vector<std::vector<float>>> samplesOfVoice(voices.size());
    std::mutex mutex;
    // Synthesis and statistics run outside the lock, and only the handing over of results is
    // serialised. Samples arrive in an order that depends on the threads, so the floating-point
    // sums below can differ in their last digits from run to run.
    inParallel(jobs.size(), [&](std::size_t j) {
        std::vector<std::vector<float>> found;
        for (const auto& piece : pieces(test::synthesize(jobs[j].spoken, jobs[j].sentence)))
            if (const auto statistics = speech::rawSpeakerStatistics(piece))
                found.push_back(*statistics);
        std::lock_guard lock(mutex);
        for (auto& statistics : found)
            samplesOfVoice[jobs[j].voice].push_back(std::move(statistics));
    });
    // Every sample weighs the same, so a voice with more usable pieces pulls the mean further
    // towards itself.
    std::size_t total = 0;
    std::vector<double> mean(dimension, 0.0);
    for (const auto& samples : samplesOfVoice)
        for (const auto& sample : samples) {
            for (std::size_t i = 0; i < dimension; ++i)
                mean[i] += sample[i];
            ++total;
        }
    for (auto& value : mean)
        value /= double(total);
    std::fprintf(stderr, "fitting: %zu voices, %zu samples\n", voices.size(), total);

    // 2. Within- and between-voice scatter.
    Matrix within(dimension, std::vector<double>(dimension, 0.0)), between = within;
    // A voice without samples is passed over, as its class mean would divide by zero. Dividing
    // both scatters by `total` puts them on one scale: together they add up to the covariance of
    // all samples.
    for (const auto& samples : samplesOfVoice) {
        if (samples.empty())
            continue;
        std::vector<double> classMean(dimension, 0.0);
        for (const auto& sample : samples)
            for (std::size_t i = 0; i < dimension; ++i)
                classMean[i] += sample[i] / double(samples.size());
        for (const auto& sample : samples)
            for (std::size_t i = 0; i < dimension; ++i)
                for (std::size_t k = 0; k < dimension; ++k)
                    within[i][k] += (sample[i] - classMean[i]) * (sample[k] - classMean[k]) / double(total);
        // Each voice's distance from the overall mean counts once for each of its samples.
        for (std::size_t i = 0; i < dimension; ++i)
            for (std::size_t k = 0; k < dimension; ++k)
                between[i][k] += double(samples.size()) * (classMean[i] - mean[i]) * (classMean[k] - mean[k]) / double(total);
    }
    // Growing only the diagonal keeps the inverse square root below from blowing up along
    // directions in which the samples barely vary. The singular [[4, 2], [2, 1]] becomes [[6, 2],
    // [2, 1.5]], with determinant 5.
    for (std::size_t i = 0; i < dimension; ++i)
        within[i][i] *= 1.5;

    // 3. Whiten the within scatter, then the leading directions of the whitened between scatter.
    std::vector<double> withinValues;
    Matrix withinVectors;
    symmetricEigen(within, withinValues, withinVectors);
    Matrix whitening(dimension, std::vector<double>(dimension, 0.0));  // W = V Λ^-1/2
    // Divides each eigenvector by the root of its eigenvalue: one with eigenvalue 4 is halved. The
    // floor of 1e-12 limits the factor to a million, also when rounding leaves an eigenvalue at or
    // below zero.
    for (std::size_t i = 0; i < dimension; ++i)
        for (std::size_t k = 0; k < dimension; ++k)
            whitening[i][k] = withinVectors[i][k] / std::sqrt(std::max(withinValues[k], 1e-12));
    Matrix whitenedBetween(dimension, std::vector<double>(dimension, 0.0));
    // The between scatter seen in whitened coordinates, Wᵀ B W, which is again symmetric as
    // symmetricEigen() requires. The loops cost the fourth power of `dimension`.
    for (std::size_t a = 0; a < dimension; ++a)
        for (std::size_t b = 0; b < dimension; ++b) {
            double sum = 0;
            for (std::size_t i = 0; i < dimension; ++i)
                for (std::size_t k = 0; k < dimension; ++k)
                    sum += whitening[i][a] * between[i][k] * whitening[k][b];
            whitenedBetween[a][b] = sum;
        }
    std::vector<double> betweenValues;
    Matrix betweenVectors;
    symmetricEigen(whitenedBetween, betweenValues, betweenVectors);
    // Sorts indices rather than values, so each eigenvalue stays tied to its column. Values 0.2,
    // 3.0 and 1.1 give the order 1, 2, 0.
    std::vector<std::size_t> order(dimension);
    for (std::size_t i = 0; i < dimension; ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return betweenValues[a] > betweenValues[b]; });
    // Whitening and the chosen directions folded into one matrix. Row i belongs to statistic i and
    // column j to the j-th strongest direction, stored row by row; the array written below has the
    // same layout.
    std::vector<float> projection(dimension * kept);
    for (std::size_t i = 0; i < dimension; ++i)
        for (std::size_t j = 0; j < kept; ++j) {
            double sum = 0;
            for (std::size_t a = 0; a < dimension; ++a)
                sum += whitening[i][a] * betweenVectors[a][order[j]];
            projection[i * kept + j] = float(sum);
        }

    // 4. The background file.
    std::ostringstream file;
    file << "#include \"audio/speech/SpeakerBackground.h\"\n\nnamespace tanvo::speech {\n\n"
         << "// Made by scripts/calibrate-speaker-embedding from the raw pooled statistics of " << total
         << " clips and\n// 1.5 s windows: " << fittingSentences.size() << " meeting sentences at three speeds spoken by "
         << voices.size() << " voices (every Festival\n// voice Debian packages that reads English text but those held out, and espeak-ng variants at\n"
         << "// two pitches; the test helpers' fittingVoices()). The projection whitens the within-voice\n"
         << "// scatter (regularised by half its diagonal) and keeps the " << kept
         << " directions along which the voices'\n// means differ most (linear discriminant analysis).\n\n";
    // Seven significant digits are about what a float holds.
    file.precision(7);
    file << "const float speakerBackgroundMean[speakerStatisticsDimension] = {\n";
    // Six numbers a line: the break follows indices 5, 11 and so on, and the last number whatever
    // its position.
    for (std::size_t i = 0; i < dimension; ++i)
        file << (i % 6 == 0 ? "    " : " ") << float(mean[i]) << "f," << (i % 6 == 5 || i + 1 == dimension ? "\n" : "");
    file << "};\n\nconst float speakerProjection[speakerStatisticsDimension * speakerProjectionDimension] = {\n";
    for (std::size_t i = 0; i < dimension; ++i) {
        file << "   ";
        for (std::size_t j = 0; j < kept; ++j)
            file << " " << projection[i * kept + j] << "f,";
        file << "\n";
    }
    file << "};\n\n}  // namespace tanvo::speech\n";
    if (argc > 1) {
        // The temporary stream is closed at the end of this statement, so the file is written out
        // before the message appears.
        std::ofstream(argv[1]) << file.str();
        std::fprintf(stderr, "wrote %s; rebuild and run again to see the held-out figures of the new background\n", argv[1]);
    } else {
        std::fputs(file.str().c_str(), stdout);
    }

    // 5. Held-out voices with the background built into this program.
    const auto heldOut = test::heldOutVoices();
    struct Embedded {
        std::size_t voice;
        bool window;
        std::vector<float> embedding;
    };
    std::vector<Embedded> embedded;
    std::vector<std::pair<std::size_t, std::string>> heldJobs;
    for (std::size_t v = 0; v < heldOut.size(); ++v)
        for (const auto& sentence : heldOutSentences)
            heldJobs.emplace_back(v, sentence);
    inParallel(heldJobs.size(), [&](std::size_t j) {
        const auto all = pieces(test::synthesize(heldOut[heldJobs[j].first], heldJobs[j].second));
        for (std::size_t p = 0; p < all.size(); ++p)
            if (const auto embedding = speech::speakerEmbedding(all[p])) {
                // Held only while appending. The order of `embedded` varies with the threads,
                // which does not matter to percentiles over pairs.
                std::lock_guard lock(mutex);
                embedded.push_back({heldJobs[j].first, p > 0, *embedding});
            }
    });
    std::map<std::string, std::vector<double>> distances;
    // Each unordered pair once and none with itself: 4 embeddings give 6 distances. Window pairs
    // of one voice include neighbours from the same clip, which share half their audio.
    for (std::size_t a = 0; a < embedded.size(); ++a)
        for (std::size_t b = a + 1; b < embedded.size(); ++b) {
            const std::string kind = std::string(embedded[a].voice == embedded[b].voice ? "same voice" : "other voice") +
                                     (embedded[a].window && embedded[b].window ? ", 1.5 s windows" : ", whole clips");
            // A whole clip against a window is left out, so each printed row compares pieces of
            // one kind. `kind` calls everything but two windows a whole clip and is correct only
            // because of this test.
            if (embedded[a].window != embedded[b].window)
                continue;
            distances[kind].push_back(speech::cosineDistance(embedded[a].embedding, embedded[b].embedding));
        }
    std::printf("held-out voices (%zu), cosine distances of the built-in background:\n", heldOut.size());
    for (const auto& [kind, values] : distances)
        std::printf("  %-30s p5 %.3f  p50 %.3f  p95 %.3f  (n %zu)\n", kind.c_str(), percentile(values, 0.05),
                    percentile(values, 0.5), percentile(values, 0.95), values.size());
    // These thresholds are fixed text, not read from the code that applies them, and have to be
    // changed by hand along with it.
    std::printf("  thresholds: same voice below 0.58 (voice check), different above 0.72; clustering 0.65\n");
    return 0;
}
