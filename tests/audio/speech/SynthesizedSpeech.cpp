#include "SynthesizedSpeech.h"

#include "audio/speech/AudioConversion.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace tanvo::test {
namespace {

void run(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        throw std::runtime_error("cannot run " + arguments.front());
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(arguments.front() + " failed");
}

// 16-bit PCM WAV (mono): the data chunk up to the end of the file (espeak-ng may leave its size
// unset when it writes a stream).
std::pair<std::vector<float>, double> readWav(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (bytes.size() < 44 || bytes.compare(0, 4, "RIFF") != 0)
        throw std::runtime_error("not a WAV file: " + path.string());
    auto u32 = [&](std::size_t at) {
        std::uint32_t value = 0;
        std::memcpy(&value, bytes.data() + at, 4);
        return value;
    };
    std::size_t at = 12;
    double rate = 16000;
    int channels = 1;
    while (at + 8 <= bytes.size()) {
        const std::string id = bytes.substr(at, 4);
        const std::uint32_t size = u32(at + 4);
        if (id == "fmt ") {
            std::uint16_t count = 0;
            std::memcpy(&count, bytes.data() + at + 10, 2);
            channels = count;
            rate = u32(at + 12);
        } else if (id == "data") {
            const std::size_t start = at + 8;
            const std::size_t end = std::min<std::size_t>(bytes.size(), size == 0 || size > bytes.size() ? bytes.size() : start + size);
            std::vector<float> samples;
            for (std::size_t i = start; i + 2 * std::size_t(channels) <= end; i += 2 * std::size_t(channels)) {
                std::int16_t value = 0;
                std::memcpy(&value, bytes.data() + i, 2);
                samples.push_back(float(value) / 32768.0f);
            }
            return {samples, rate};
        }
        at += 8 + size + (size & 1);
    }
    throw std::runtime_error("no audio in " + path.string());
}

}  // namespace

std::vector<float> synthesize(const std::string& voice, const std::string& text)
{
    static std::mutex mutex;
    static std::map<std::pair<std::string, std::string>, std::vector<float>> cache;
    std::lock_guard lock(mutex);
    const auto key = std::make_pair(voice, text);
    if (const auto found = cache.find(key); found != cache.end())
        return found->second;

    const auto folder = std::filesystem::temp_directory_path() /
                        ("tanvo-speech-" + std::to_string(getpid()) + "-" + std::to_string(cache.size()));
    std::filesystem::create_directories(folder);
    const auto textFile = folder / "text.txt";
    const auto wavFile = folder / "speech.wav";
    std::ofstream(textFile) << text << "\n";
    const auto separator = voice.find(':');
    const std::string engine = voice.substr(0, separator);
    const std::string name = voice.substr(separator + 1);
    if (engine == "festival")
        run({"text2wave", "-eval", "(voice_" + name + ")", "-F", "16000", "-o", wavFile.string(), textFile.string()});
    else if (engine == "espeak")
        run({"espeak-ng", "-v", name, "-w", wavFile.string(), "-f", textFile.string()});
    else
        throw std::runtime_error("unknown voice " + voice);
    auto [samples, rate] = readWav(wavFile);
    std::filesystem::remove_all(folder);
    if (rate != 16000)
        samples = speech::resampleMono(samples, rate, 16000);
    cache[key] = samples;
    return samples;
}

std::vector<float> silence(double seconds)
{
    return std::vector<float>(std::size_t(seconds * 16000), 0.0f);
}

std::vector<float> join(const std::vector<std::vector<float>>& clips)
{
    std::vector<float> result;
    for (const auto& clip : clips)
        result.insert(result.end(), clip.begin(), clip.end());
    return result;
}

namespace {

std::vector<std::string> normalisedWords(const std::string& text)
{
    std::vector<std::string> words;
    std::string current;
    for (const char c : text) {
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '\'') {
            current += char(std::tolower(static_cast<unsigned char>(c)));
        } else if (!current.empty()) {
            words.push_back(current);
            current.clear();
        }
    }
    if (!current.empty())
        words.push_back(current);
    return words;
}

}  // namespace

double wordErrorRate(const std::string& reference, const std::string& hypothesis)
{
    const auto r = normalisedWords(reference);
    const auto h = normalisedWords(hypothesis);
    if (r.empty())
        return h.empty() ? 0.0 : 1.0;
    std::vector<std::size_t> previous(h.size() + 1), current(h.size() + 1);
    for (std::size_t j = 0; j <= h.size(); ++j)
        previous[j] = j;
    for (std::size_t i = 1; i <= r.size(); ++i) {
        current[0] = i;
        for (std::size_t j = 1; j <= h.size(); ++j)
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + (r[i - 1] == h[j - 1] ? 0 : 1)});
        std::swap(previous, current);
    }
    return double(previous[h.size()]) / double(r.size());
}

}  // namespace tanvo::test
