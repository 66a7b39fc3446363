#include "audio/speech/SpeechModel.h"

#include "audio/speech/SpeechError.h"

#include <filesystem>
#include <vector>

namespace tanvo::speech {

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
    model->dictionaryFile = (root / "cmudict-en-us.dict").string();
    model->name = "pocketsphinx en-us";
    return model;
}

}  // namespace tanvo::speech
