// Batch transcription on the Parakeet TDT 0.6B v3 shape with random weights: the real-time factor
// of ten minutes of audio on every core, at 8 bits unless told otherwise, and the process's peak
// resident memory. The checkpoint (bf16, the hub's MLX layout, about 1.2 GB) is written by a child
// process into a scratch folder beside this program and removed afterwards, so that neither the
// writing nor the file count in this process's memory.
//
//   bench_parakeet [--minutes M] [--bits 8|4|0] [--threads N] [--keep-model] [--model FOLDER]
//                  [--write-audio FILE.wav]   (the audio, for running another implementation on it)
//
// The audio is continuous (a voice-like signal with no pauses), the worst case for the speech
// regions: every second of it is decoded.

#include "TinyParakeet.h"

#include "ai/runtime/ParakeetModel.h"
#include "audio/speech/ParakeetRecognizer.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

using namespace tanvo;

namespace {

std::string loadAverage()
{
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

double peakResidentMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

std::vector<float> voiceLikeAudio(double seconds)
{
    std::mt19937 random(42);
    std::normal_distribution<float> noise(0.0f, 0.01f);
    std::vector<float> samples(std::size_t(seconds * 16000));
    double phase = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double t = double(i) / 16000.0;
        const double pitch = 140.0 + 40.0 * std::sin(2 * M_PI * 0.7 * t);
        phase += 2 * M_PI * pitch / 16000.0;
        const double syllables = 0.55 + 0.45 * std::sin(2 * M_PI * 4.0 * t);
        samples[i] = float(0.2 * syllables * (std::sin(phase) + 0.5 * std::sin(2 * phase) + 0.25 * std::sin(3 * phase))) +
                     noise(random);
    }
    return samples;
}

void writeWave(const std::string& path, const std::vector<float>& samples)
{
    std::ofstream out(path, std::ios::binary);
    auto put = [&](auto value, int bytes) { out.write(reinterpret_cast<const char*>(&value), bytes); };
    const std::uint32_t data = std::uint32_t(samples.size() * 2);
    out.write("RIFF", 4);
    put(std::uint32_t(36 + data), 4);
    out.write("WAVEfmt ", 8);
    put(std::uint32_t(16), 4);
    put(std::uint16_t(1), 2);
    put(std::uint16_t(1), 2);
    put(std::uint32_t(16000), 4);
    put(std::uint32_t(32000), 4);
    put(std::uint16_t(2), 2);
    put(std::uint16_t(16), 2);
    out.write("data", 4);
    put(data, 4);
    for (const float sample : samples)
        put(std::int16_t(std::lround(std::clamp(sample, -1.0f, 1.0f) * 32767.0f)), 2);
}

}  // namespace

int main(int argc, char** argv)
{
    double minutes = 10;
    int bits = 8;
    unsigned threads = 0;
    bool keep = false;
    std::string given, audioOut;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--minutes" && i + 1 < argc) minutes = std::atof(argv[++i]);
        else if (arg == "--bits" && i + 1 < argc) bits = std::atoi(argv[++i]);
        else if (arg == "--threads" && i + 1 < argc) threads = unsigned(std::atoi(argv[++i]));
        else if (arg == "--keep-model") keep = true;
        else if (arg == "--model" && i + 1 < argc) given = argv[++i];
        else if (arg == "--write-audio" && i + 1 < argc) audioOut = argv[++i];
    }
    const auto folder = given.empty() ? std::filesystem::canonical("/proc/self/exe").parent_path() / "parakeet-0.6b-random"
                                      : std::filesystem::path(given);
    if (!std::filesystem::exists(folder / "model.safetensors")) {
        std::printf("writing a random 0.6B checkpoint into %s ...\n", folder.c_str());
        std::fflush(stdout);
        const pid_t child = fork();
        if (child == 0) {
            runtime::test::ParakeetFolderWriter(1, runtime::test::ParakeetShape::real(), runtime::test::FloatStorage::bf16,
                                                0, 64, false)
                .write(folder);
            _exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "writing the checkpoint failed\n");
            return 1;
        }
    }
    std::printf("load average before: %s\n", loadAverage().c_str());
    const auto loadStart = std::chrono::steady_clock::now();
    runtime::ParakeetLoadOptions options;
    options.precision.bits = bits;
    auto model = runtime::ParakeetModel::load(folder.string(), options);
    const double loadSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - loadStart).count();
    speech::ParakeetRecognizer recognizer(model, threads);
    std::printf("loaded in %.1f s: %.0f MB of weights at %d bits, %u threads\n", loadSeconds,
                double(model->byteCount()) / 1e6, bits, recognizer.threads());

    const auto audio = voiceLikeAudio(minutes * 60);
    if (!audioOut.empty()) writeWave(audioOut, audio);
    const auto start = std::chrono::steady_clock::now();
    const auto result = recognizer.recognize(audio);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("transcribed %.0f s of audio in %.2f s: %.1fx real time, %zu tokens\n", minutes * 60, seconds,
                minutes * 60 / seconds, result.tokenTimings.size());
    std::printf("peak resident memory: %.0f MB\n", peakResidentMegabytes());
    std::printf("load average after: %s\n", loadAverage().c_str());
    if (!keep && given.empty()) std::filesystem::remove_all(folder);
    return 0;
}
