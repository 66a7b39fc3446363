#pragma once

#include <functional>
#include <memory>
#include <string>

namespace tanvo::speech {

// The installed English recognition model (Debian's pocketsphinx-en-us): an acoustic model folder,
// a language model and a pronunciation dictionary. Models are never downloaded: "preparing" one
// means locating its files and checking that each is present and not empty.
struct SpeechModel {
    std::string acousticModelFolder;  // holds mdef, means, variances, transition_matrices, ...
    std::string languageModelFile;    // en-us.lm.bin
    // The pronunciations the decoders load: the entries of cmudict-en-us.dict whose word the
    // language model knows (the only ones the search can recognize), or the whole file.
    std::string dictionaryFile;
    std::string name;                 // shown in logs, "pocketsphinx en-us"
};

// The folder the Debian package installs the model into.
std::string defaultSpeechModelFolder();

// Progress of a preparation: a completed fraction from 0 to 1 (one report per checked file, the
// last one 1.0). Called on the caller's thread.
using PreparationProgress = std::function<void(double fraction)>;

// Locates and checks the model under `folder` (the layout of the Debian package: `folder`/en-us/,
// `folder`/en-us.lm.bin, `folder`/cmudict-en-us.dict). Throws SpeechError modelMissing naming the
// first missing or empty file. The first preparation of a folder in a process also reads the
// language model's words (a tenth of a second) to pick the dictionary's recognizable entries.
std::shared_ptr<const SpeechModel> prepareSpeechModel(const std::string& folder = defaultSpeechModelFolder(),
                                                      const PreparationProgress& progress = {});

}  // namespace tanvo::speech
