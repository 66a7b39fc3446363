#include "audio/speech/SpeechModel.h"

#include "audio/speech/EngineLog.h"
#include "audio/speech/SpeechError.h"

#include <sphinxbase/logmath.h>
#include <sphinxbase/ngram_model.h>

#include <sys/mman.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <unordered_set>
#include <utility>
#include <vector>

namespace tanvo::speech {
namespace {

// The entries of the dictionary whose word the language model knows ("read(2)", an alternate
// pronunciation, counts as "read"), in their order; nothing when the language model cannot be
// read. The search only ever enters words the language model scores, so the others are never
// recognized, yet every decoder would hold them in its word table, lookup hash and search tables:
// 55,000 of the 135,000 entries of the en-us dictionary, about 12 MB a decoder.
std::optional<std::string> recognizableEntries(const std::string& languageModelFile, const std::string& dictionaryFile)
{
    silenceEngineLog();
    logmath_t* logmath = logmath_init(1.0001, 0, 0);
    if (!logmath)
        return std::nullopt;
    ngram_model_t* languageModel = ngram_model_read(nullptr, languageModelFile.c_str(), NGRAM_AUTO, logmath);
    if (!languageModel) {
        logmath_free(logmath);
        return std::nullopt;
    }
    std::unordered_set<std::string> known;
    const int32 words = int32(ngram_model_get_counts(languageModel)[0]);
    known.reserve(std::size_t(words));
    for (int32 id = 0; id < words; ++id) {
        if (const char* word = ngram_word(languageModel, id))
            known.emplace(word);
    }
    ngram_model_free(languageModel);
    logmath_free(logmath);

    std::ifstream input(dictionaryFile);
    if (!input)
        return std::nullopt;
    std::string entries;
    std::string line;
    while (std::getline(input, line)) {
        std::string word = line.substr(0, line.find_first_of(" \t"));
        if (word.empty())
            continue;
        if (const auto open = word.find('('); open != std::string::npos && open > 0 && word.back() == ')')
            word.erase(open);
        if (known.contains(word)) {
            entries += line;
            entries += '\n';
        }
    }
    return entries;
}

// The dictionary the decoders load: the recognizable entries of `dictionaryFile`, made once per
// process into an in-memory file that stays open for the process's life (decoders open it by its
// /proc path), or `dictionaryFile` itself when they cannot be had.
std::string recognizableDictionary(const std::string& languageModelFile, const std::string& dictionaryFile)
{
    static std::mutex mutex;
    static std::map<std::pair<std::string, std::string>, std::string> made;
    std::lock_guard lock(mutex);
    const auto key = std::make_pair(languageModelFile, dictionaryFile);
    if (const auto found = made.find(key); found != made.end())
        return found->second;
    std::string path = dictionaryFile;
    if (const auto entries = recognizableEntries(languageModelFile, dictionaryFile); entries && !entries->empty()) {
        const int file = ::memfd_create("tanvo-dictionary", MFD_CLOEXEC);
        std::size_t written = 0;
        while (file >= 0 && written < entries->size()) {
            const ssize_t step = ::write(file, entries->data() + written, entries->size() - written);
            if (step <= 0)
                break;
            written += std::size_t(step);
        }
        if (file >= 0 && written == entries->size())
            path = "/proc/self/fd/" + std::to_string(file);
        else if (file >= 0)
            ::close(file);
    }
    made.emplace(key, path);
    return path;
}

}  // namespace

std::string defaultSpeechModelFolder()
{
    return "/usr/share/pocketsphinx/model/en-us";
}

std::shared_ptr<const SpeechModel> prepareSpeechModel(const std::string& folder, const PreparationProgress& progress)
{
    namespace fs = std::filesystem;
    const fs::path root(folder);
    const fs::path acoustic = root / "en-us";
    const std::vector<fs::path> required = {
        acoustic / "mdef",          acoustic / "means",     acoustic / "variances",
        acoustic / "transition_matrices", acoustic / "sendump", acoustic / "feat.params",
        acoustic / "noisedict",     root / "en-us.lm.bin", root / "cmudict-en-us.dict",
    };
    for (std::size_t index = 0; index < required.size(); ++index) {
        std::error_code error;
        const auto& file = required[index];
        const bool present = fs::is_regular_file(file, error) && fs::file_size(file, error) > 0 && !error;
        if (!present)
            throw SpeechError(SpeechError::Code::modelMissing,
                              "Speech model file missing or empty: " + file.string());
        if (progress)
            progress(double(index + 1) / double(required.size()));
    }
    auto model = std::make_shared<SpeechModel>();
    model->acousticModelFolder = acoustic.string();
    model->languageModelFile = (root / "en-us.lm.bin").string();
    model->dictionaryFile = recognizableDictionary(model->languageModelFile, (root / "cmudict-en-us.dict").string());
    model->name = "pocketsphinx en-us";
    return model;
}

}  // namespace tanvo::speech
