/*
 * Cleans a finished microphone recording of the other channel's sound and turns one or two channel
 * files into M4A bytes. Cleaning works on whole files in memory and swaps the result in under the
 * microphone's own path, so a merge that runs afterwards reads the cleaned audio. Merging mixes
 * both channels at a common rate and shares the encoder step with the conversion of a single file.
 * Failures derived from std::exception are caught here and become a fallback or an empty result.
 */
#include "audio/PostCaptureProcessing.h"

#include "audio/AudioFiles.h"
#include "audio/BleedSignal.h"
#include "platform/DomainError.h"
#include "platform/Ids.h"
#include "platform/Log.h"
#include "platform/TemporaryFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace tanvo::PostCaptureProcessing {
namespace {

// Rates the AAC encoder takes; anything else is resampled to 48 kHz first.
bool isAacRate(double rate)
{
    static const int rates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000};
    // The fraction is cut off before the comparison, so 44100.5 counts as 44100.
    return std::find(std::begin(rates), std::end(rates), int(rate)) != std::end(rates);
}

QString temporaryM4APath(const QString& prefix)
{
    // The fresh UUID keeps encodings that run at the same time from sharing a file.
    return TemporaryFiles::filePath(prefix + uuidText(QUuid::createUuid()) + QStringLiteral(".m4a"));
}

std::optional<QByteArray> readAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

// Encodes mono samples into a temporary M4A file with the given prefix and returns its bytes;
// the temporary file is gone afterwards whatever happened. Throws DomainError.
QByteArray encodeToBytes(std::vector<float> samples, double rate, const QString& prefix)
{
    // A 50000 Hz input, for example, is resampled, and the rate changes with it so that the
    // encoder is told the rate the samples now have.
    if (!isAacRate(rate)) {
        samples = AudioFiles::resample(samples, rate, 48000);
        rate = 48000;
    }
    const QString output = temporaryM4APath(prefix);
    try {
        {
            // The inner block ends the encoder's life before the file is read back.
            M4AEncoder encoder(output, int(rate), 1, 128000, M4AEncoder::Layout::Whole);
            encoder.write(samples.data(), samples.size());
            encoder.finish();
        }
        auto bytes = readAll(output);
        // Removed before the result is checked, so neither outcome leaves the file behind. The
        // throw below passes through the handler, where removing a missing file does no harm.
        QFile::remove(output);
        if (!bytes)
            throw DomainError(QStringLiteral("AudioFiles"), 2, QStringLiteral("Could not read %1").arg(output));
        return *bytes;
    } catch (...) {
        QFile::remove(output);
        throw;
    }
}

}  // namespace

QString cleanedPath(const QString& micPath)
{
    QFileInfo info(micPath);
    // Only the last suffix is dropped: "a.b.caf" becomes "a.b.clean.caf". The cleaned file stays
    // in the same directory, which rename(2) needs, as it cannot move a file between file systems.
    return info.dir().filePath(info.completeBaseName() + QStringLiteral(".clean.caf"));
}

void suppressMicBleed(const QString& micPath, const QString& systemPath)
{
    if (!QFileInfo::exists(micPath) || !QFileInfo::exists(systemPath))
        return;
    const QString cleaned = cleanedPath(micPath);
    try {
        const AudioFileInfo micInfo = AudioFiles::info(micPath);
        const double rate = micInfo.sampleRate;
        if (rate <= 0)
            return;
        // Both channels are read at the microphone's rate, so that a lag counted in samples means
        // the same time in each.
        std::vector<float> microphone = AudioFiles::readMonoSamples(micPath, rate);
        std::vector<float> system = AudioFiles::readMonoSamples(systemPath, rate);
        if (microphone.empty() || system.empty())
            return;
        const long lag = BleedSignal::estimateBleedLag(microphone, system, rate);
        std::vector<float> result = BleedSignal::subtractBleed(microphone, system, -lag, rate);
        // The raw samples are no longer needed; clear() alone would keep their memory during the
        // write.
        microphone.clear();
        microphone.shrink_to_fit();
        AudioFiles::writeMonoFile(cleaned, result, rate);
        // rename(2) replaces the raw file in one step: it is gone only once the clean one is there.
        if (std::rename(QFile::encodeName(cleaned).constData(), QFile::encodeName(micPath).constData()) != 0)
            throw DomainError(QStringLiteral("AudioFiles"), 3,
                              QStringLiteral("Could not replace %1 (%2)").arg(micPath, QString::fromLocal8Bit(std::strerror(errno))));
    } catch (const std::exception& error) {
        const auto* domain = dynamic_cast<const DomainError*>(&error);
        Log::writeLine(QStringLiteral("⚠️ Mic bleed suppression failed (%1) — keeping raw mic.")
                           .arg(domain ? domain->description() : QString::fromUtf8(error.what())));
        // A cleaned file that could not be written whole (a full disk) is of no use; one that
        // could not take the raw file's place stays beside it.
        if (!domain || domain->code() != 3)
            QFile::remove(cleaned);
    }
}

std::optional<QByteArray> convertToM4AData(const QString& path)
{
    std::vector<float> samples;
    double rate = 0;
    try {
        // Read at the file's own rate, so no resampling happens here; encodeToBytes does it if the
        // encoder needs it.
        rate = AudioFiles::info(path).sampleRate;
        samples = AudioFiles::readMonoSamples(path, rate);
    } catch (const std::exception&) {
        // Not decodable: hand on the file as it is.
        return readAll(path);
    }
    try {
        return encodeToBytes(std::move(samples), rate, QStringLiteral("conv_"));
    } catch (const std::exception&) {
        // Unlike a file that cannot be decoded, a failed encoding does not fall back to the raw
        // bytes.
        return std::nullopt;
    }
}

std::optional<QByteArray> mergedAudioData(const QString& micPath, const QString& systemPath)
{
    const bool hasMic = !micPath.isEmpty() && QFileInfo::exists(micPath);
    const bool hasSystem = !systemPath.isEmpty() && QFileInfo::exists(systemPath);
    if (!hasMic && !hasSystem)
        return std::nullopt;
    if (!hasMic)
        return convertToM4AData(systemPath);
    if (!hasSystem)
        return convertToM4AData(micPath);
    try {
        const AudioFileInfo micInfo = AudioFiles::info(micPath);
        const AudioFileInfo systemInfo = AudioFiles::info(systemPath);
        // The higher rate is used for both, so neither channel loses its upper frequencies: 16000
        // and 48000 are mixed at 48000.
        const double rate = std::max(micInfo.sampleRate, systemInfo.sampleRate);
        std::vector<float> mix = AudioFiles::readMonoSamples(micPath, rate);
        std::vector<float> system = AudioFiles::readMonoSamples(systemPath, rate);
        // With 3 microphone and 5 system samples the mix grows to 5, the new ones silent. A longer
        // microphone keeps its tail, which the loop below does not touch.
        if (system.size() > mix.size())
            mix.resize(system.size(), 0.0f);
        // Each sum is held within full scale: 0.7 + 0.6 gives 1.0, not 1.3.
        for (std::size_t i = 0; i < system.size(); ++i)
            mix[i] = std::clamp(mix[i] + system[i], -1.0f, 1.0f);
        // Frees the second channel before the encoder needs memory of its own.
        system.clear();
        system.shrink_to_fit();
        return encodeToBytes(std::move(mix), rate, QStringLiteral("merged_"));
    } catch (const std::exception& error) {
        const auto* domain = dynamic_cast<const DomainError*>(&error);
        Log::writeLine(QStringLiteral("Merge failed: %1 — falling back to mic audio")
                           .arg(domain ? domain->description() : QString::fromUtf8(error.what())));
        return convertToM4AData(micPath);
    }
}

}  // namespace tanvo::PostCaptureProcessing
