/*
 * Turns text into 16 kHz mono samples by running an external speech synthesizer, and scores
 * recognised text against the words that were spoken. A voice string ties the parts together: the
 * two voice lists supply it, atSpeed rewrites its speed, and synthesize splits it into an engine
 * and its options. synthesize then writes the text to a folder of its own, lets run wait for the
 * engine, decodes the result with readWav and stores the samples in a cache shared by all threads.
 * wordErrorRate works on text alone and needs none of this.
 */
#include "SynthesizedSpeech.h"

#include "audio/speech/AudioConversion.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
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

// Blocks until the child has ended. The program is looked up on PATH and its output is discarded,
// so a failure shows only through the exception.
void run(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    // The pointers refer to the caller's strings, which outlive the call; the cast is there
    // because the spawn interface takes non-const pointers.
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
    // posix_spawnp returns its error number directly instead of setting errno, so zero is the one
    // good result.
    if (spawned != 0)
        throw std::runtime_error("cannot run " + arguments.front());
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal has no exit code, so WIFEXITED is tested before the code is read.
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
    // The chunks start after the 12 bytes of "RIFF", the file size and "WAVE". Rate and channel
    // count keep the defaults below unless a "fmt " chunk comes before the data.
    std::size_t at = 12;
    double rate = 16000;
    int channels = 1;
    while (at + 8 <= bytes.size()) {
        const std::string id = bytes.substr(at, 4);
        const std::uint32_t size = u32(at + 4);
        if (id == "fmt ") {
            std::uint16_t count = 0;
            // The chunk's body starts at offset 8 with a two-byte format tag, which puts the
            // channel count at 10 and the sample rate at 12.
            std::memcpy(&count, bytes.data() + at + 10, 2);
            channels = count;
            rate = u32(at + 12);
        } else if (id == "data") {
            const std::size_t start = at + 8;
            // In a 1044-byte file whose data starts at 44, a size of 1000 ends at 1044; a size of
            // 0 or 4294967295 also gives 1044, the end of the file.
            const std::size_t end = std::min<std::size_t>(bytes.size(), size == 0 || size > bytes.size() ? bytes.size() : start + size);
            std::vector<float> samples;
            // Steps by whole frames and reads the first channel of each; an incomplete frame at
            // the end is dropped.
            for (std::size_t i = start; i + 2 * std::size_t(channels) <= end; i += 2 * std::size_t(channels)) {
                std::int16_t value = 0;
                std::memcpy(&value, bytes.data() + i, 2);
                // Maps -32768 to -1.0 and 32767 to just below 1.0.
                samples.push_back(float(value) / 32768.0f);
            }
            return {samples, rate};
        }
        // Chunks are padded to an even length: a 5-byte body moves on by 8 + 5 + 1 = 14.
        at += 8 + size + (size & 1);
    }
    throw std::runtime_error("no audio in " + path.string());
}

}  // namespace

std::vector<float> synthesize(const std::string& voice, const std::string& text)
{
    static std::mutex mutex;
    static std::map<std::pair<std::string, std::string>, std::vector<float>> cache;
    // Atomic because the folder name is built without the lock. The process id keeps parallel test
    // processes apart, the counter keeps threads apart.
    static std::atomic<unsigned> made{0};
    const auto key = std::make_pair(voice, text);
    {
        std::lock_guard lock(mutex);
        if (const auto found = cache.find(key); found != cache.end())
            return found->second;
    }
    // Synthesized outside the lock, so that calibration runs can make many clips in parallel.
    const auto folder = std::filesystem::temp_directory_path() /
                        ("tanvo-speech-" + std::to_string(getpid()) + "-" + std::to_string(made++));
    std::filesystem::create_directories(folder);
    const auto textFile = folder / "text.txt";
    const auto wavFile = folder / "speech.wav";
    // The temporary stream closes at the end of this statement, so the text is on file before the
    // engine opens it.
    std::ofstream(textFile) << text << "\n";
    const auto separator = voice.find(':');
    const std::string engine = voice.substr(0, separator);
    const std::string name = voice.substr(separator + 1);
    // "name/pitch/speed": espeak-ng's pitch (0 ... 99) and words per minute; Festival's
    // duration stretch stands for the speed there (words per minute over 175).
    std::vector<std::string> parts;
    // Empty parts are kept, so positions stay fixed: "kal_diphone//150" gives "kal_diphone", ""
    // and "150".
    for (std::size_t from = 0;;) {
        const auto slash = name.find('/', from);
        parts.push_back(name.substr(from, slash - from));
        if (slash == std::string::npos)
            break;
        from = slash + 1;
    }
    if (engine == "festival") {
        std::string eval = "(voice_" + parts[0] + ")";
        // A slower voice needs longer sounds: 150 words per minute gives 175 / 150, a stretch of
        // about 1.17.
        if (parts.size() > 2)
            eval += "(Parameter.set 'Duration_Stretch " + std::to_string(175.0 / std::stod(parts[2])) + ")";
        run({"text2wave", "-eval", eval, "-F", "16000", "-o", wavFile.string(), textFile.string()});
    } else if (engine == "espeak") {
        std::vector<std::string> command = {"espeak-ng", "-v", parts[0]};
        // An empty pitch, as atSpeed writes for a voice without one, leaves the engine's default.
        if (parts.size() > 1 && !parts[1].empty())
            command.insert(command.end(), {"-p", parts[1]});
        if (parts.size() > 2 && !parts[2].empty())
            command.insert(command.end(), {"-s", parts[2]});
        command.insert(command.end(), {"-w", wavFile.string(), "-f", textFile.string()});
        run(command);
    } else {
        throw std::runtime_error("unknown voice " + voice);
    }
    auto [samples, rate] = readWav(wavFile);
    std::filesystem::remove_all(folder);
    // Festival was asked for 16000 Hz above; espeak-ng chooses its own rate and is converted here.
    if (rate != 16000)
        samples = speech::resampleMono(samples, rate, 16000);
    std::lock_guard lock(mutex);
    // Two threads that missed the same key both synthesize it, and the later one overwrites the
    // entry.
    cache[key] = samples;
    return samples;
}

std::vector<float> silence(double seconds)
{
    // The sample count is truncated: 0.5 s gives 8000 samples.
    return std::vector<float>(std::size_t(seconds * 16000), 0.0f);
}

std::vector<float> join(const std::vector<std::vector<float>>& clips)
{
    std::vector<float> result;
    for (const auto& clip : clips)
        result.insert(result.end(), clip.begin(), clip.end());
    return result;
}

std::vector<std::string> fittingVoices()
{
    // Eight Festival voices, then 4 bases x 10 variants x 2 pitches = 80 espeak-ng voices such as
    // "espeak:en-us+m1/35".
    std::vector<std::string> voices = {
        sltVoice, kalVoice, kedVoice, "festival:hy_fi_mv_diphone", "festival:lp_diphone",
        "festival:czech_dita", "festival:czech_machac", "festival:upc_ca_ona_hts",
    };
    for (const char* base : {"en-us", "en", "en-gb-scotland", "en-029"})
        for (const char* variant : {"m1", "m3", "m5", "m7", "f2", "f4", "klatt", "klatt3", "Andy", "Annie"})
            for (const char* pitch : {"35", "65"})
                voices.push_back(std::string("espeak:") + base + "+" + variant + "/" + pitch);
    return voices;
}

std::vector<std::string> heldOutVoices()
{
    // No Festival voice or espeak-ng variant here occurs in fittingVoices, though some base
    // languages do.
    return {
        "festival:suo_fi_lj_diphone", "festival:pc_diphone", "festival:czech_krb", "festival:czech_ph",
        "espeak:en-us+m2/45",         "espeak:en-us+f1/60",  "espeak:en+m4/40",     "espeak:en+f3/70",
        "espeak:en-us+klatt2/50",     "espeak:en-gb-x-rp+m6/55", "espeak:en-us+f5/52", "espeak:en+quincy/48",
    };
}

std::string atSpeed(const std::string& voice, int wordsPerMinute)
{
    const auto separator = voice.find(':');
    std::string name = voice.substr(separator + 1);
    const auto slash = name.find('/');
    // Takes the text between the first and second slash, or up to the end if there is no second.
    // At 150, "espeak:en+f3/70/200" becomes "espeak:en+f3/70/150", and "festival:kal_diphone"
    // becomes "festival:kal_diphone//150".
    const std::string pitch = slash == std::string::npos ? "" : name.substr(slash + 1, name.find('/', slash + 1) - slash - 1);
    name = name.substr(0, slash);
    return voice.substr(0, separator + 1) + name + "/" + pitch + "/" + std::to_string(wordsPerMinute);
}

namespace {

std::vector<std::string> normalisedWords(const std::string& text)
{
    std::vector<std::string> words;
    std::string current;
    for (const char c : text) {
        // The cast matters because std::isalnum is undefined for negative values. Any other
        // character ends a word, so "Well-known, don't" gives "well", "known" and "don't".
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

// Can exceed 1, since extra words count as errors: one reference word against three wrong ones
// gives 3.0.
double wordErrorRate(const std::string& reference, const std::string& hypothesis)
{
    const auto r = normalisedWords(reference);
    const auto h = normalisedWords(hypothesis);
    // Avoids a division by zero: an empty reference scores 0 against nothing and 1 against any
    // words.
    if (r.empty())
        return h.empty() ? 0.0 : 1.0;
    // Two rows of the edit distance table are enough. previous[j] is the cost of turning the
    // reference words handled so far into the first j words of the hypothesis.
    std::vector<std::size_t> previous(h.size() + 1), current(h.size() + 1);
    for (std::size_t j = 0; j <= h.size(); ++j)
        previous[j] = j;
    for (std::size_t i = 1; i <= r.size(); ++i) {
        current[0] = i;
        for (std::size_t j = 1; j <= h.size(); ++j)
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + (r[i - 1] == h[j - 1] ? 0 : 1)});
        std::swap(previous, current);
    }
    // The last swap moved the finished row into previous. "a b c" against "a x c d" costs one
    // substitution and one insertion, so 2 / 3.
    return double(previous[h.size()]) / double(r.size());
}

}  // namespace tanvo::test
