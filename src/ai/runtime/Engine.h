#pragma once

// The local inference engine: loads a model folder in the hub's layout (config.json,
// safetensors weights, tokenizer.json, tokenizer_config.json, generation_config.json,
// chat_template.jinja) and generates text from it on the CPU.
//
// This header is the engine's whole public surface. It has no Qt and no third-party types;
// everything behind `Model` is private to the engine.
//
// Threads: a `Model` may be used from any thread, but one generation runs at a time per model
// (a second `generate` call waits for the first). The text callback and the progress callback
// run on the calling thread of `generate` / `Model::load`.

#include "ai/runtime/ChatTemplate.h"
#include "ai/runtime/EngineError.h"
#include "ai/runtime/RgbImage.h"
#include "ai/runtime/StepTimes.h"
#include "ai/runtime/Tokenizer.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tanvo::runtime {

// Called while a model loads with the fraction done (0 to 1). Returning false cancels the load,
// which then throws an EngineError of kind `cancelled`.
using LoadProgress = std::function<bool(double fractionCompleted)>;

struct LoadParams {
    // Worker threads for the model's kernels. 0 = one per core of the machine.
    int threadCount = 0;
    // Most positions the key-value cache holds. 0 = the model's context length, capped by
    // `cacheLimitBytes`.
    int contextLength = 0;
    // Upper bound in bytes for the key-value cache and recurrent state of one generation.
    // 0 = no limit beyond the context length.
    std::size_t cacheLimitBytes = 0;
    LoadProgress progress;
};

// What the model folder declares, read at load.
struct ModelInfo {
    std::string family;        // engine family name, for example "qwen3_5"
    std::string modelType;     // config.json "model_type" (of the text model when nested)
    int vocabularySize = 0;
    int contextLength = 0;     // positions the model was trained for
    int layerCount = 0;
    int hiddenSize = 0;
    // End-of-sequence token ids: config.json, generation_config.json and the tokenizer's
    // eos token, without duplicates.
    std::vector<int> eosTokenIds;
    // The texts of those tokens ("<|im_end|>", "<|endoftext|>").
    std::vector<std::string> eosTexts;
    int quantizationBits = 0;  // 0 = unquantized weights
    int quantizationGroupSize = 0;
    std::size_t weightBytes = 0;  // bytes of all weights as loaded
    // Vision-language folders: the model reads images, and a prompt carries `imagePlaceholder`
    // once for each image, where the image belongs.
    bool acceptsImages = false;
    std::string imagePlaceholder;
};

// Sampling, applied in this order: repetition penalty, temperature, top-k, top-p, min-p, draw.
struct SamplingParams {
    float temperature = 0.7f;       // 0 = greedy (the most likely token)
    float topP = 0.9f;              // 1 = off
    int topK = 0;                   // 0 = off
    float minP = 0.0f;              // 0 = off
    float repetitionPenalty = 1.0f; // 1 = off; >1 lowers tokens seen in the window
    int repetitionContext = 20;     // tokens of the window (prompt tail + generated)
    std::uint64_t seed = 0;         // 0 = seeded from the clock
};

// Why a generation ended.
enum class StopReason {
    endOfSequence,  // an end-of-sequence token id
    stopText,       // an end-of-sequence or extra stop text appeared in the output
    maxTokens,      // `maxTokens` generated
    contextFull,    // the key-value cache is full
    cancelled,      // the cancel flag was set or the text callback returned false
};

struct GenerationParams {
    int maxTokens = 1024;  // most new tokens; 0 or less = none
    SamplingParams sampling;
    // Prompt tokens evaluated per forward pass while prefilling.
    int prefillBatch = 512;
    // Texts that end the generation besides the model's end-of-sequence texts (for example
    // "<end_of_turn>"). The stop text itself is not delivered.
    std::vector<std::string> extraStopTexts;
    // Checked before every token; when it becomes true the generation stops within one token.
    // Must outlive the call. nullptr = no flag.
    const std::atomic<bool>* cancelFlag = nullptr;
    // Times the decode steps by kind into `GenerationResult::decodeSteps` (for benchmarks: the
    // clock is read at every change of step, a few hundred times a token).
    bool profileSteps = false;
};

// Text callback: one new piece of text (always whole UTF-8 characters). Return false to stop.
// It runs on the thread that called `generate` and must not call `generate` or `evaluate` of the
// same model (they wait for the running generation).
using TextCallback = std::function<bool(std::string_view piece)>;

struct GenerationResult {
    std::string text;  // all delivered text
    std::vector<int> tokens;  // generated token ids (the end-of-sequence token excluded)
    int promptTokenCount = 0;
    StopReason stopReason = StopReason::maxTokens;
    double prefillSeconds = 0;
    double decodeSeconds = 0;
    // Where the decode time went, when `GenerationParams::profileSteps` asked for it.
    DecodeStepTimes decodeSteps;
    double promptTokensPerSecond() const { return prefillSeconds > 0 ? promptTokenCount / prefillSeconds : 0; }
    double tokensPerSecond() const { return decodeSeconds > 0 ? tokens.size() / decodeSeconds : 0; }
};

class Model {
public:
    // Loads a model folder. Throws EngineError naming the file (and tensor) at fault, or of kind
    // `cancelled` when the progress callback returned false. The weights are mapped, not copied.
    static std::shared_ptr<Model> load(const std::string& folder, const LoadParams& params = {});

    ~Model();  // unloading = dropping the last shared_ptr; mapped files are released
    Model(const Model&) = delete;
    Model& operator=(const Model&) = delete;

    const ModelInfo& info() const;
    const Tokenizer& tokenizer() const;
    // The folder's chat template (chat_template.jinja, else tokenizer_config.json
    // "chat_template"). Throws EngineError of kind `missingChatTemplate` when there is none.
    std::string applyChatTemplate(const std::vector<ChatMessage>& messages,
                                  const ChatTemplateOptions& options = {}) const;

    // Generates from prompt tokens. Streams text through `onText`. Throws EngineError for an
    // empty or out-of-range prompt.
    GenerationResult generate(const std::vector<int>& promptTokens, const GenerationParams& params,
                              const TextCallback& onText = {});
    // Encodes `prompt` as it is (texts of added tokens such as "<|im_start|>" become their ids;
    // no template is applied) and generates.
    GenerationResult generate(std::string_view prompt, const GenerationParams& params,
                              const TextCallback& onText = {});
    // The same with images: `prompt` holds `info().imagePlaceholder` once per image, in order.
    // Throws EngineError of kind `unsupported` when the model reads no images, `invalidArgument`
    // when the placeholders and images do not pair up or an image is empty.
    GenerationResult generate(std::string_view prompt, const std::vector<RgbImage>& images,
                              const GenerationParams& params, const TextCallback& onText = {});

    // Logits of the last position after evaluating `tokens` from an empty cache (for tests and
    // tools; not needed to generate).
    std::vector<float> evaluate(const std::vector<int>& tokens);

    void setThreadCount(int threadCount);  // 0 = one per core
    int threadCount() const;
    // Bounds the cache of later generations; 0 = no limit beyond the context length.
    void setCacheLimitBytes(std::size_t bytes);
    std::size_t cacheLimitBytes() const;

    struct Impl;

private:
    explicit Model(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace tanvo::runtime
