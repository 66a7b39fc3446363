/*
 * Turns a clip of speech into a unit vector that can be compared with others by cosine distance.
 * speakerEmbedding() asks rawSpeakerStatistics() for pooled spectral and pitch figures, subtracts
 * the background mean, projects the result and passes it through random cosine features. The
 * window, filter, cosine and random feature tables are built once on first use and only read
 * afterwards, so calls on several threads share no changing state. A clip with too little voiced
 * sound ends the path early with an absent result, while cosineDistance() reports unusable input
 * as not a number.
 */
#include "audio/speech/SpeakerEmbedding.h"

#include "audio/speech/SpeakerBackground.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <numeric>
#include <random>

namespace tanvo::speech {
namespace {

constexpr double sampleRate = 16000.0;
constexpr std::size_t frameLength = 400;  // 25 ms
constexpr std::size_t frameStep = 160;    // 10 ms
// Has to be a power of two for fft() and at least frameLength; the 112 entries past the frame stay
// zero.
constexpr std::size_t fftSize = 512;
constexpr std::size_t melBands = 26;
constexpr std::size_t cepstra = 19;       // c1 ... c19
constexpr double lowestFrequency = 60.0;
constexpr double highestFrequency = 7600.0;
constexpr std::size_t minimumVoicedFrames = 30;  // 0.3 s
// The embedding maps the projected statistics through random Fourier features of a Gaussian
// kernel (Rahimi and Recht, 2007): the cosine similarity of two embeddings approximates
// exp(−r² / 2σ²) for the distance r between the projections, so the cosine distance grows from 0
// for one voice towards 1 for voices far apart. σ = 4 was chosen with
// scripts/calibrate-speaker-embedding on voices held out of the background's fit: 95 % of pairs of
// different voices lie above 0.85 (whole clips and 1.5 s windows), pairs of clips of one voice
// around 0.3 (median), and the two alike Festival diphone voices of the fit stay apart.
constexpr std::size_t embeddingDimension = 512;
constexpr double kernelWidth = 4.0;

struct KernelFeatures {
    std::vector<std::array<double, speakerProjectionDimension>> directions;
    std::vector<double> offsets;

    KernelFeatures() : directions(embeddingDimension), offsets(embeddingDimension)
    {
        // A fixed generator and our own Box-Muller draw keep the features identical on every
        // build, so stored profiles stay comparable.
        std::mt19937_64 generator(0x54414e56);
        // The top 53 bits of a draw divided by 2^53; the added 0.5 keeps the result above zero, so
        // the logarithm below stays finite.
        auto uniform = [&] { return (double(generator() >> 11) + 0.5) / 9007199254740992.0; };
        for (std::size_t j = 0; j < embeddingDimension; ++j) {
            for (std::size_t k = 0; k < speakerProjectionDimension; ++k) {
                const double gaussian = std::sqrt(-2.0 * std::log(uniform())) * std::cos(2.0 * M_PI * uniform());
                // Dividing by the width gives the directions a deviation of 1/σ, which is what
                // makes the kernel σ wide. Projections 4 apart have an expected similarity of
                // about exp(−16/32) = 0.61, a cosine distance near 0.39; at 8 apart the distance
                // is near 0.86.
                directions[j][k] = gaussian / kernelWidth;
            }
            // A phase spread over a full turn averages out the part of a product of two cosines
            // that depends on the sum of the projections, leaving the part that depends on their
            // difference.
            offsets[j] = 2.0 * M_PI * uniform();
        }
    }
};

const KernelFeatures& kernelFeatures()
{
    static const KernelFeatures instance;
    return instance;
}

// In-place forward transform without scaling. The length must be a power of two, since both the
// index reversal and the doubling passes rely on halving it evenly.
void fft(std::vector<std::complex<double>>& values)
{
    const std::size_t n = values.size();
    // Puts the values into bit-reversed order by counting j upwards from its top bit. For n = 8, i
    // = 1 pairs with j = 4 and i = 3 with j = 6; swapping only when i < j keeps a pair from being
    // swapped back.
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(values[i], values[j]);
    }
    for (std::size_t length = 2; length <= n; length <<= 1) {
        const double angle = -2.0 * M_PI / double(length);
        const std::complex<double> unit(std::cos(angle), std::sin(angle));
        for (std::size_t start = 0; start < n; start += length) {
            std::complex<double> w(1.0, 0.0);
            for (std::size_t k = 0; k < length / 2; ++k) {
                // Both inputs are copied before either slot is overwritten, which is what lets the
                // pass work in place.
                const auto even = values[start + k];
                const auto odd = values[start + k + length / 2] * w;
                values[start + k] = even + odd;
                values[start + k + length / 2] = even - odd;
                w *= unit;
            }
        }
    }
}

double hertzToMel(double hertz)
{
    return 2595.0 * std::log10(1.0 + hertz / 700.0);
}

double melToHertz(double mel)
{
    return 700.0 * (std::pow(10.0, mel / 2595.0) - 1.0);
}

struct FrontEnd {
    std::vector<double> window;
    std::vector<std::vector<std::pair<std::size_t, double>>> filters;  // (bin, weight) per band
    std::vector<std::vector<double>> dct;                               // cepstra × bands

    FrontEnd()
    {
        window.resize(frameLength);
        for (std::size_t i = 0; i < frameLength; ++i)
            window[i] = 0.54 - 0.46 * std::cos(2.0 * M_PI * double(i) / double(frameLength - 1));
        const double lowMel = hertzToMel(lowestFrequency);
        const double highMel = hertzToMel(highestFrequency);
        // Edges are fractional bin positions, evenly spaced in mel. Band b rises from edge b to
        // edge b + 1 and falls to edge b + 2, so neighbours overlap and 26 bands need 28 edges.
        // The last edge, 7600 Hz, lies at 243.2, inside the 256 bins above zero.
        std::vector<double> edges(melBands + 2);
        for (std::size_t i = 0; i < edges.size(); ++i)
            edges[i] = melToHertz(lowMel + (highMel - lowMel) * double(i) / double(melBands + 1)) * fftSize / sampleRate;
        filters.resize(melBands);
        for (std::size_t band = 0; band < melBands; ++band) {
            for (std::size_t bin = 0; bin <= fftSize / 2; ++bin) {
                const double position = double(bin);
                double weight = 0;
                if (position > edges[band] && position <= edges[band + 1])
                    weight = (position - edges[band]) / (edges[band + 1] - edges[band]);
                else if (position > edges[band + 1] && position < edges[band + 2])
                    weight = (edges[band + 2] - position) / (edges[band + 2] - edges[band + 1]);
                if (weight > 0)
                    filters[band].push_back({bin, weight});
            }
        }
        // Rows start at c + 1, leaving out the constant term. Each row sums to zero over the
        // bands, so a plain change of gain, which adds the same amount to every log band, leaves
        // the cepstra unchanged as long as no band sits on its floor.
        dct.assign(cepstra, std::vector<double>(melBands));
        for (std::size_t c = 0; c < cepstra; ++c)
            for (std::size_t band = 0; band < melBands; ++band)
                dct[c][band] = std::cos(M_PI * double(c + 1) * (double(band) + 0.5) / double(melBands));
    }
};

const FrontEnd& frontEnd()
{
    static const FrontEnd instance;
    return instance;
}

// Pitch of one 40 ms stretch by normalised autocorrelation between 60 and 400 Hz; 0 when unvoiced.
double pitchAt(const std::vector<float>& samples, std::size_t center)
{
    constexpr std::size_t span = 640;
    // The stretch needs 320 samples on both sides of the centre; too near either end of the clip
    // counts as unvoiced.
    if (center < span / 2 || center + span / 2 >= samples.size())
        return 0;
    const float* x = samples.data() + center - span / 2;
    // Lags run from 40 samples (400 Hz) to 266 (just above 60 Hz).
    const std::size_t minimumLag = std::size_t(sampleRate / 400.0);
    const std::size_t maximumLag = std::size_t(sampleRate / 60.0);
    double bestScore = 0;
    std::size_t bestLag = 0;
    for (std::size_t lag = minimumLag; lag <= maximumLag && lag < span / 2 + 1; ++lag) {
        double product = 0, first = 0, second = 0;
        for (std::size_t i = 0; i + lag < span; ++i) {
            product += double(x[i]) * x[i + lag];
            first += double(x[i]) * x[i];
            second += double(x[i + lag]) * x[i + lag];
        }
        // Dividing by the energy of both overlapping parts makes the score independent of loudness
        // and of how many samples the lag leaves; the floor avoids a division by zero in silence.
        const double score = product / std::sqrt(std::max(first * second, 1e-18));
        if (score > bestScore) {
            bestScore = score;
            bestLag = lag;
        }
    }
    // A best lag of 100 samples gives 160 Hz, provided its score exceeds 0.6.
    return bestScore > 0.6 && bestLag > 0 ? sampleRate / double(bestLag) : 0.0;
}

}  // namespace

std::size_t speakerEmbeddingDimension()
{
    return embeddingDimension;
}

// The result holds 19 cepstral means, 19 deviations, 19 delta deviations, then the mean and
// deviation of log pitch. The background tables are indexed in this same order, so a change here
// needs them refitted. Thirty frames take 5040 samples, so any shorter clip gives nothing.
std::optional<std::vector<float>> rawSpeakerStatistics(const std::vector<float>& samples16k)
{
    if (samples16k.size() < frameLength)
        return std::nullopt;
    const auto& front = frontEnd();
    // Only whole frames count: 16000 samples give 1 + 15600 / 160 = 98.
    const std::size_t frames = 1 + (samples16k.size() - frameLength) / frameStep;
    std::vector<std::array<double, cepstra>> features(frames);
    std::vector<double> energies(frames);
    std::vector<std::complex<double>> spectrum(fftSize);
    std::vector<double> bands(melBands);
    for (std::size_t f = 0; f < frames; ++f) {
        const float* x = samples16k.data() + f * frameStep;
        double energy = 0;
        // The transform overwrote the buffer in the last round, and the part beyond the frame must
        // be zero again.
        std::fill(spectrum.begin(), spectrum.end(), std::complex<double>(0, 0));
        double previous = 0;
        for (std::size_t i = 0; i < frameLength; ++i) {
            // One non-finite sample would otherwise spread through the transform into every band
            // of the frame.
            const double value = std::isfinite(x[i]) ? double(x[i]) : 0.0;
            const double emphasised = value - 0.97 * previous;
            previous = value;
            energy += value * value;
            spectrum[i] = emphasised * front.window[i];
        }
        energies[f] = energy / double(frameLength);
        fft(spectrum);
        for (std::size_t band = 0; band < melBands; ++band) {
            double sum = 0;
            for (const auto& [bin, weight] : front.filters[band])
                sum += weight * std::norm(spectrum[bin]);
            // The floor keeps the logarithm finite for a band without energy.
            bands[band] = std::log(std::max(sum, 1e-10));
        }
        for (std::size_t c = 0; c < cepstra; ++c) {
            double sum = 0;
            for (std::size_t band = 0; band < melBands; ++band)
                sum += front.dct[c][band] * bands[band];
            features[f][c] = sum;
        }
    }
    // Voiced frames: within 30 dB of the loud end of the clip and above a floor of silence.
    std::vector<double> sorted = energies;
    std::sort(sorted.begin(), sorted.end());
    // Taking the 95th percentile keeps a few loud clicks from raising the threshold: of 98 frames,
    // the five loudest are passed over.
    const double loud = sorted[std::size_t(double(sorted.size() - 1) * 0.95)];
    // A factor of 1e-3 in power is 30 dB. With loud = 0.01 the floor is 1e-5; with loud = 1e-5 the
    // absolute 1e-7 takes over.
    const double floor = std::max(loud * 1e-3, 1e-7);
    std::vector<std::size_t> voiced;
    for (std::size_t f = 0; f < frames; ++f)
        if (energies[f] >= floor)
            voiced.push_back(f);
    if (voiced.size() < minimumVoicedFrames)
        return std::nullopt;

    std::vector<float> statistics(speakerStatisticsDimension, 0.0f);
    std::array<double, cepstra> mean{}, square{}, deltaSquare{};
    std::size_t deltaCount = 0;
    for (const std::size_t f : voiced) {
        for (std::size_t c = 0; c < cepstra; ++c) {
            mean[c] += features[f][c];
            square[c] += features[f][c] * features[f][c];
        }
        // The slope uses neighbours in time, voiced or not, so the two frames at each end of the
        // clip have no delta.
        if (f >= 2 && f + 2 < frames) {
            ++deltaCount;
            for (std::size_t c = 0; c < cepstra; ++c) {
                const double delta = (2.0 * (features[f + 2][c] - features[f - 2][c]) +
                                      (features[f + 1][c] - features[f - 1][c])) / 10.0;
                deltaSquare[c] += delta * delta;
            }
        }
    }
    const double count = double(voiced.size());
    for (std::size_t c = 0; c < cepstra; ++c) {
        const double m = mean[c] / count;
        statistics[c] = float(m);
        // Rounding can push the variance of a nearly constant cepstrum slightly below zero, hence
        // the clamp before the root.
        statistics[cepstra + c] = float(std::sqrt(std::max(0.0, square[c] / count - m * m)));
        statistics[2 * cepstra + c] = float(std::sqrt(deltaSquare[c] / std::max<double>(1.0, double(deltaCount))));
    }
    // Pitch every 20 ms over the voiced frames.
    double logSum = 0, logSquare = 0;
    std::size_t pitched = 0;
    for (std::size_t index = 0; index < voiced.size(); index += 2) {
        // Centred on the middle of the frame. Frame 0 has its centre at sample 200, too close to
        // the start for pitchAt(), and so adds no pitch.
        const double pitch = pitchAt(samples16k, voiced[index] * frameStep + frameLength / 2);
        if (pitch > 0) {
            const double logPitch = std::log(pitch);
            logSum += logPitch;
            logSquare += logPitch * logPitch;
            ++pitched;
        }
    }
    // Without any pitched frame the mean falls back to the logarithm of 150 Hz and the deviation
    // to zero, so the vector keeps its full length and finite values.
    const double pitchMean = pitched ? logSum / double(pitched) : std::log(150.0);
    const double pitchDeviation = pitched ? std::sqrt(std::max(0.0, logSquare / double(pitched) - pitchMean * pitchMean)) : 0.0;
    statistics[3 * cepstra] = float(pitchMean);
    statistics[3 * cepstra + 1] = float(pitchDeviation);
    return statistics;
}

std::optional<std::vector<float>> speakerEmbedding(const std::vector<float>& samples16k)
{
    const auto statistics = rawSpeakerStatistics(samples16k);
    if (!statistics)
        return std::nullopt;
    std::array<double, speakerProjectionDimension> projected{};
    // The projection table is stored statistic by statistic, with speakerProjectionDimension
    // weights for each.
    for (std::size_t i = 0; i < speakerStatisticsDimension; ++i) {
        const double centred = double((*statistics)[i]) - speakerBackgroundMean[i];
        for (std::size_t k = 0; k < speakerProjectionDimension; ++k)
            projected[k] += centred * speakerProjection[i * speakerProjectionDimension + k];
    }
    const auto& features = kernelFeatures();
    std::vector<float> embedding(embeddingDimension);
    double length = 0;
    for (std::size_t j = 0; j < embeddingDimension; ++j) {
        double phase = features.offsets[j];
        for (std::size_t k = 0; k < speakerProjectionDimension; ++k)
            phase += features.directions[j][k] * projected[k];
        embedding[j] = float(std::cos(phase));
        length += double(embedding[j]) * embedding[j];
    }
    length = std::sqrt(length);
    // Written as a negation so that a length that is not a number is refused as well.
    if (!(length > 0))
        return std::nullopt;
    for (auto& value : embedding)
        value = float(value / length);
    return embedding;
}

// Divides by both lengths, so the inputs need not be unit vectors: (1, 0) and (2, 0) give 0, (1,
// 0) and (0, 1) give 1. Comparisons with a not-a-number result are false, so a caller's threshold
// test has to allow for that.
float cosineDistance(const std::vector<float>& a, const std::vector<float>& b)
{
    if (a.empty() || a.size() != b.size())
        return std::numeric_limits<float>::quiet_NaN();
    double product = 0, first = 0, second = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        product += double(a[i]) * b[i];
        first += double(a[i]) * a[i];
        second += double(b[i]) * b[i];
    }
    if (!(first > 0) || !(second > 0))
        return std::numeric_limits<float>::quiet_NaN();
    return float(1.0 - product / std::sqrt(first * second));
}

}  // namespace tanvo::speech
