/*
 * Loads a language model from a folder and runs prompts through it, one generation at a time.
 * Loading gathers the configuration, tokenizer, mapped weights, end tokens and chat template into
 * one Impl, which the later calls share. A generation encodes the prompt, feeds it to the model in
 * batches, then alternates between sampling a token from the logits and running that token
 * forward, while a decoder and a stop-text filter turn tokens into the text handed to the
 * callback. The inference state and the thread pool are reused between calls, so evaluation,
 * generation and changes to the limits take generationMutex first. Chat templates have their own
 * mutex and can be rendered while a generation runs.
 */
#include "ai/runtime/Engine.h"

#include "ai/runtime/LanguageModel.h"
#include "ai/runtime/ModelConfig.h"
#include "ai/runtime/Sampler.h"
#include "ai/runtime/StepProfile.h"
#include "ai/runtime/StopTextFilter.h"
#include "ai/runtime/ThreadPool.h"
#include "ai/runtime/WeightStore.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>

namespace tanvo::runtime {

namespace fs = std::filesystem;

struct Model::Impl {
    std::string folder;
    ModelInfo info;
    std::unique_ptr<WeightStore> weights;  // owns the mapped files the model points into
    // Declared after `weights` so that it is destroyed first: members go in reverse order, and the
    // model must not outlive the mapping it points into.
    std::unique_ptr<LanguageModel> model;
    std::unique_ptr<Tokenizer> tokenizer;
    std::string chatTemplateSource;
    // Guards the lazy parse of `chatTemplate`; both are mutable because applyChatTemplate is
    // const.
    mutable std::mutex templateMutex;
    mutable std::optional<ChatTemplate> chatTemplate;
    std::unique_ptr<ThreadPool> pool;
    int threadCount = 0;
    // Zero or less means no limit beyond the model's own context length.
    int contextLimit = 0;
    std::size_t cacheLimitBytes = 0;
    // Held for a whole evaluation or generation, and while the pool or the cache limit is changed.
    std::mutex generationMutex;
    // Empty until the first evaluation or generation, then kept so that its buffers can serve the
    // next one.
    std::unique_ptr<InferenceState> state;

    // Number of positions a state may hold: the smallest of the caller's limit, the model's
    // context and what the cache budget pays for, but at least 1. With a budget of 1000 bytes, 200
    // of them fixed and 100 per position, (1000 - 200) / 100 gives 8 positions.
    int capacity() const {
        int positions = contextLimit > 0 ? std::min(contextLimit, model->contextLength()) : model->contextLength();
        if (cacheLimitBytes > 0) {
            std::size_t fixed = model->fixedStateBytes();
            std::size_t perPosition = std::max<std::size_t>(1, model->bytesPerPosition());
            // The comparison keeps the unsigned subtraction from wrapping round when the fixed
            // part alone exceeds the budget; the result is then 0 and is raised to 1 below.
            std::size_t affordable = cacheLimitBytes > fixed ? (cacheLimitBytes - fixed) / perPosition : 0;
            positions = int(std::min<std::size_t>(std::size_t(positions), std::max<std::size_t>(affordable, 1)));
        }
        return std::max(positions, 1);
    }

    // The caller must hold generationMutex, since this uses the state and the pool without
    // locking.
    GenerationResult run(const std::vector<int>& promptTokens, std::shared_ptr<const VisualPrompt> visual,
                         const GenerationParams& params, const TextCallback& onText);

    // Returns the shared state, ready for a new sequence; the caller must hold generationMutex.
    // The reference is good until a later call finds a different capacity and replaces the object.
    InferenceState& freshState() {
        int positions = capacity();
        if (!state || state->maxPositions != positions) {
            // Frees the old state before the new one is allocated, so that the two caches never
            // take up memory together.
            state.reset();
            state = model->newState(positions);
        } else {
            state->reset();
        }
        return *state;
    }
};

namespace {

// A file that cannot be opened gives nullopt, while one that opens but does not hold a JSON object
// is an error. Parsing runs with exceptions off, so a syntax fault comes back as a discarded
// value.
std::optional<nlohmann::json> readOptionalJson(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream buffer;
    buffer << in.rdbuf();
    auto value = nlohmann::json::parse(buffer.str(), nullptr, false);
    if (value.is_discarded() || !value.is_object())
        throw EngineError(EngineError::Kind::invalidModel, "Invalid JSON file " + path.string());
    return value;
}

// Drops negative ids and repeats, keeping the order of first appearance: adding 2, 2, -1, 7 to an
// empty list leaves 2, 7.
void addUnique(std::vector<int>& ids, int id) {
    if (id >= 0 && std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
}

}  // namespace

Model::Model(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Model::~Model() = default;

std::shared_ptr<Model> Model::load(const std::string& folder, const LoadParams& params) {
    if (!fs::is_directory(folder))
        throw EngineError(EngineError::Kind::invalidModel, "The model folder " + folder + " does not exist");
    auto impl = std::make_unique<Impl>();
    impl->folder = folder;
    // A callback that returns false ends the load through an exception; without a callback the
    // load cannot be cancelled.
    auto report = [&](double fraction) {
        if (params.progress && !params.progress(fraction))
            throw EngineError(EngineError::Kind::cancelled, "Model loading was cancelled");
    };
    try {
        report(0.0);
        ModelConfig config = ModelConfig::load((fs::path(folder) / "config.json").string());
        const std::string type = config.modelType();
        const ModelFamily* family = findModelFamily(type);
        if (!family)
            throw EngineError(EngineError::Kind::unsupported,
                              "The model in " + folder + " has the architecture \"" + type + "\", which the engine does not run");
        impl->tokenizer = Tokenizer::load(folder);
        impl->weights = WeightStore::open(folder);
        // Maps the store's fraction into the range between the first report (0.0) and the last
        // (1.0): 0.5 becomes 0.02 + 0.485 = 0.505, and 1.0 is held at 0.99.
        impl->weights->setProgress([&](double fraction) {
            return !params.progress || params.progress(std::min(0.99, 0.02 + fraction * 0.97));
        });
        impl->model = family->load(config, *impl->weights);
        // The callback refers to `params`, which ends with this call while the store lives on
        // inside the model, so it has to be removed here.
        impl->weights->setProgress({});
        ModelInfo& info = impl->info;
        info.family = family->name;
        info.modelType = type;
        info.vocabularySize = impl->model->vocabularySize();
        info.contextLength = impl->model->contextLength();
        info.layerCount = impl->model->layerCount();
        info.hiddenSize = impl->model->hiddenSize();
        info.weightBytes = impl->model->weightBytes();
        info.acceptsImages = impl->model->acceptsImages();
        if (info.acceptsImages) info.imagePlaceholder = impl->model->imagePlaceholder();
        info.quantizationBits = config.defaultScheme().bits;
        info.quantizationGroupSize = config.defaultScheme().groupSize;
        // End tokens are merged from three places: the model configuration, generation_config.json
        // (a single number or an array) and the tokenizer's own end token. Any of them ends a
        // generation.
        for (int id : config.eosTokenIds()) addUnique(info.eosTokenIds, id);
        if (auto generation = readOptionalJson(fs::path(folder) / "generation_config.json")) {
            auto it = generation->find("eos_token_id");
            if (it != generation->end() && it->is_number_integer()) addUnique(info.eosTokenIds, it->get<int>());
            if (it != generation->end() && it->is_array())
                for (const auto& id : *it)
                    if (id.is_number_integer()) addUnique(info.eosTokenIds, id.get<int>());
        }
        if (!impl->tokenizer->eosToken().empty()) addUnique(info.eosTokenIds, impl->tokenizer->tokenToId(impl->tokenizer->eosToken()));
        // The spelled-out end tokens become stop texts in run, so an end marker that the model
        // writes as ordinary tokens also stops the output.
        for (int id : info.eosTokenIds) {
            std::string text = impl->tokenizer->idToToken(id);
            if (!text.empty()) info.eosTexts.push_back(text);
        }
        // The separate template file wins over the tokenizer's whenever it can be opened.
        std::ifstream jinja(fs::path(folder) / "chat_template.jinja", std::ios::binary);
        if (jinja) {
            std::stringstream buffer;
            buffer << jinja.rdbuf();
            impl->chatTemplateSource = buffer.str();
        } else {
            impl->chatTemplateSource = impl->tokenizer->chatTemplate();
        }
        impl->threadCount = params.threadCount;
        impl->pool = std::make_unique<ThreadPool>(params.threadCount);
        impl->contextLimit = params.contextLength;
        impl->cacheLimitBytes = params.cacheLimitBytes;
        // The last chance to cancel: a false return here still discards the loaded model.
        report(1.0);
    } catch (const nlohmann::json::exception& error) {
        throw EngineError(EngineError::Kind::invalidModel, "Invalid model files in " + folder + ": " + error.what());
    } catch (const std::bad_alloc&) {
        throw EngineError(EngineError::Kind::invalidModel, "Not enough memory to load the model in " + folder);
    }
    return std::shared_ptr<Model>(new Model(std::move(impl)));
}

const ModelInfo& Model::info() const { return impl_->info; }
const Tokenizer& Model::tokenizer() const { return *impl_->tokenizer; }

// Parses the template on first use, so a syntax fault appears here and not during load. If parsing
// throws, `chatTemplate` stays empty and the next call tries again.
std::string Model::applyChatTemplate(const std::vector<ChatMessage>& messages, const ChatTemplateOptions& options) const {
    std::lock_guard lock(impl_->templateMutex);
    if (impl_->chatTemplateSource.empty())
        throw EngineError(EngineError::Kind::missingChatTemplate, "The model in " + impl_->folder + " has no chat template");
    if (!impl_->chatTemplate) impl_->chatTemplate.emplace(impl_->chatTemplateSource);
    // Works on a copy, so the caller's options stay unchanged; bos and eos texts the caller did
    // set are kept.
    ChatTemplateOptions filled = options;
    if (filled.bosToken.empty()) filled.bosToken = impl_->tokenizer->bosToken();
    if (filled.eosToken.empty()) filled.eosToken = impl_->tokenizer->eosToken();
    return impl_->chatTemplate->render(messages, filled);
}

// Runs the tokens in a single forward pass from a fresh state and returns one logit per vocabulary
// entry. It shares that state with generate, so nothing carries over from one call to the next.
std::vector<float> Model::evaluate(const std::vector<int>& tokens) {
    if (tokens.empty()) throw EngineError(EngineError::Kind::invalidArgument, "Nothing to evaluate");
    std::lock_guard lock(impl_->generationMutex);
    InferenceState& state = impl_->freshState();
    // Filling the context exactly is allowed here, because no token follows; run needs one
    // position more.
    if (int(tokens.size()) > state.maxPositions)
        throw EngineError(EngineError::Kind::invalidArgument, "The tokens do not fit the context");
    std::vector<float> logits(static_cast<std::size_t>(impl_->model->vocabularySize()));
    ThreadPool::HotScope hot(*impl_->pool);
    impl_->model->forward(tokens.data(), int(tokens.size()), state, logits.data(), false, *impl_->pool);
    return logits;
}

// Encodes before any lock is taken; the overload for tokens does the locking.
GenerationResult Model::generate(std::string_view prompt, const GenerationParams& params, const TextCallback& onText) {
    return generate(impl_->tokenizer->encode(prompt, false, true), params, onText);
}

GenerationResult Model::generate(std::string_view prompt, const std::vector<RgbImage>& images,
                                 const GenerationParams& params, const TextCallback& onText) {
    if (images.empty()) return generate(prompt, params, onText);
    if (!impl_->model->acceptsImages())
        throw EngineError(EngineError::Kind::unsupported, "The model in " + impl_->folder + " does not read images");
    std::vector<int> tokens = impl_->tokenizer->encode(prompt, false, true);
    if (tokens.empty()) throw EngineError(EngineError::Kind::invalidArgument, "The prompt is empty");
    // Taken before encodeImages, which already uses the pool that setThreadCount may replace. The
    // call then goes straight to run, because the token overload would lock this non-recursive
    // mutex a second time.
    std::lock_guard lock(impl_->generationMutex);
    auto visual = impl_->model->encodeImages(tokens, images, *impl_->pool);
    return impl_->run(tokens, std::move(visual), params, onText);
}

GenerationResult Model::generate(const std::vector<int>& promptTokens, const GenerationParams& params,
                                 const TextCallback& onText) {
    std::lock_guard lock(impl_->generationMutex);
    return impl_->run(promptTokens, nullptr, params, onText);
}

GenerationResult Model::Impl::run(const std::vector<int>& promptTokens, std::shared_ptr<const VisualPrompt> visual,
                                  const GenerationParams& params, const TextCallback& onText) {
    if (promptTokens.empty()) throw EngineError(EngineError::Kind::invalidArgument, "The prompt is empty");
    const int vocabulary = model->vocabularySize();
    for (int id : promptTokens)
        if (id < 0 || id >= vocabulary)
            throw EngineError(EngineError::Kind::invalidArgument,
                              "The prompt holds the token id " + std::to_string(id) + ", outside the vocabulary");
    using Clock = std::chrono::steady_clock;
    GenerationResult result;
    result.promptTokenCount = int(promptTokens.size());
    InferenceState& state = freshState();
    // Set after freshState, which may have built a new object. For a text prompt this stores null
    // and so clears the images of an earlier run.
    state.visual = std::move(visual);
    // At least one position must remain for a generated token: with 4096 positions a prompt of
    // 4095 tokens is accepted and one of 4096 is refused.
    if (int(promptTokens.size()) >= state.maxPositions)
        throw EngineError(EngineError::Kind::invalidArgument,
                          "The prompt (" + std::to_string(promptTokens.size()) + " tokens) does not fit the context of " +
                              std::to_string(state.maxPositions) + " positions");
    // Relaxed order is enough because the flag is only a signal and no other data is read on the
    // strength of it.
    auto cancelled = [&] { return params.cancelFlag && params.cancelFlag->load(std::memory_order_relaxed); };
    SamplerChain sampler(params.sampling);
    // The repetition window starts over the tail of the prompt.
    for (int id : promptTokens) sampler.accept(id);
    std::vector<float> logits(static_cast<std::size_t>(vocabulary));
    // The workers stay awake between the jobs of the steps below (and sleep again on return).
    ThreadPool::HotScope hot(*pool);
    const auto prefillStart = Clock::now();
    const int batch = std::max(1, params.prefillBatch);
    // With a batch of 512, a prompt of 1000 tokens runs as 512 and then 488. Cancelling is noticed
    // only between batches, so a larger batch reacts later. The batches share one logits buffer,
    // and sampling starts from what the last of them left there.
    for (std::size_t begin = 0; begin < promptTokens.size(); begin += std::size_t(batch)) {
        if (cancelled()) {
            result.stopReason = StopReason::cancelled;
            return result;
        }
        int count = int(std::min<std::size_t>(std::size_t(batch), promptTokens.size() - begin));
        model->forward(promptTokens.data() + begin, count, state, logits.data(), false, *pool);
    }
    const auto decodeStart = Clock::now();
    result.prefillSeconds = std::chrono::duration<double>(decodeStart - prefillStart).count();
    std::vector<std::string> stopTexts = info.eosTexts;
    stopTexts.insert(stopTexts.end(), params.extraStopTexts.begin(), params.extraStopTexts.end());
    StopTextFilter filter(stopTexts);
    TextStreamDecoder decoder(*tokenizer);
    const auto& eos = info.eosTokenIds;
    // The decode steps' time by kind, when asked for (what is not in a step of its own is the
    // loop's: `other`).
    std::optional<StepProfile> profile;
    // The pool outlives the run and its counters keep growing, so the run's share is the
    // difference between two snapshots.
    const ThreadPool::Statistics poolBefore = pool->statistics();
    if (params.profileSteps) profile.emplace(result.decodeSteps);
    bool stopped = false;
    // Returns false only when the callback asks to stop. Empty text is not passed on, and a piece
    // the callback refuses is already part of result.text.
    auto deliver = [&](const std::string& text) {
        if (text.empty()) return true;
        result.text += text;
        return !onText || onText(text);
    };
    // Sampling comes first in each round, since the prefill has already produced the logits for
    // the first token.
    for (;;) {
        // Decides only when maxTokens is zero or less; later rounds are ended by the same test
        // further down.
        if (int(result.tokens.size()) >= params.maxTokens) {
            result.stopReason = StopReason::maxTokens;
            break;
        }
        if (cancelled()) {
            result.stopReason = StopReason::cancelled;
            stopped = true;
            break;
        }
        int token;
        {
            const ScopedStep step(DecodeStep::sampling);
            token = sampler.sample(logits.data(), vocabulary, pool.get());
        }
        // Tested before the token is accepted, so an end token appears neither in result.tokens
        // nor in the text.
        if (std::find(eos.begin(), eos.end(), token) != eos.end()) {
            result.stopReason = StopReason::endOfSequence;
            break;
        }
        sampler.accept(token);
        result.tokens.push_back(token);
        bool sawStopText = false;
        std::string ready = filter.push(decoder.push(token), sawStopText);
        // Text in front of a stop text is delivered before the stop is acted on; if the callback
        // refuses it, the run counts as cancelled.
        if (!deliver(ready)) {
            result.stopReason = StopReason::cancelled;
            stopped = true;
            break;
        }
        if (sawStopText) {
            result.stopReason = StopReason::stopText;
            stopped = true;
            break;
        }
        // Ends here to save a forward pass whose logits nobody would sample: with maxTokens 3
        // there are three samples but two passes.
        if (int(result.tokens.size()) >= params.maxTokens) {
            result.stopReason = StopReason::maxTokens;
            break;
        }
        // No position is left to run the new token, though it stays in the result. With 8
        // positions and a prompt of 7, the first token takes the eighth and the second ends the
        // run.
        if (state.position >= state.maxPositions) {
            result.stopReason = StopReason::contextFull;
            break;
        }
        {
            // The work of a forward pass outside its marked steps is the layers' norms and sums.
            const ScopedStep step(DecodeStep::norms);
            model->forward(&token, 1, state, logits.data(), false, *pool);
        }
        if (profile) profile->countToken();
    }
    // After an end token, the token limit or a full context, text may still be held back in the
    // decoder and the filter. The decoder is emptied first because its remainder has to pass
    // through the filter; if that completes a stop text, the filter's own remainder is dropped.
    if (!stopped) {
        bool ignored = false;
        std::string rest = filter.push(decoder.flush(), ignored);
        if (!ignored) rest += filter.flush();
        deliver(rest);
    }
    if (profile) {
        // Ends the profile, which was built on result.decodeSteps, before the pool's counters are
        // added to the same structure.
        profile.reset();
        const ThreadPool::Statistics poolAfter = pool->statistics();
        DecodeStepTimes& steps = result.decodeSteps;
        steps.jobs = poolAfter.jobs - poolBefore.jobs;
        steps.replicatedChunks = poolAfter.replicatedChunks - poolBefore.replicatedChunks;
        steps.workerSleeps = poolAfter.sleeps - poolBefore.sleeps;
        steps.wakeCalls = poolAfter.wakeCalls - poolBefore.wakeCalls;
    }
    result.decodeSeconds = std::chrono::duration<double>(Clock::now() - decodeStart).count();
    return result;
}

// Waits for a running generation, which uses the pool throughout. The new pool is built before the
// old one is released, so a failed construction leaves the old one in place.
void Model::setThreadCount(int threadCount) {
    std::lock_guard lock(impl_->generationMutex);
    impl_->pool = std::make_unique<ThreadPool>(threadCount);
    impl_->threadCount = threadCount;
}

int Model::threadCount() const { return impl_->pool->size(); }

// Takes effect at the next evaluation or generation, when freshState compares the capacities; 0
// removes the limit.
void Model::setCacheLimitBytes(std::size_t bytes) {
    std::lock_guard lock(impl_->generationMutex);
    impl_->cacheLimitBytes = bytes;
}

std::size_t Model::cacheLimitBytes() const { return impl_->cacheLimitBytes; }

}  // namespace tanvo::runtime
