/*
 * Loads the weights of a token-and-duration transducer and turns encoder frames into tokens by
 * greedy search. The decoder projects all frames once, then walks them, asking for a new
 * prediction only at the start and after a token has been emitted. Each prediction step reads the
 * committed LSTM state and writes its outcome to a second one, which is swapped in when a token is
 * accepted. All decoding state lives in locals, so decoding leaves the loaded weights unchanged.
 */
#include "ai/runtime/TdtTransducer.h"

#include "ai/runtime/EngineError.h"
#include "ai/runtime/Ops.h"
#include "ai/runtime/ThreadPool.h"
#include "ai/runtime/WeightStore.h"

#include <algorithm>
#include <cmath>

namespace tanvo::runtime {

TdtTransducer::TdtTransducer(const ParakeetConfig& config, WeightStore& weights, const ParakeetPrecision& precision)
    : config_(config) {
    const int hidden = config.predictionHidden, vocabulary = config.vocabularySize;
    // The blank is also the padding row of the embedding.
    embedding_ = weights.matrix("decoder.prediction.embed", vocabulary + 1, hidden);
    if (!embedding_.isQuantized()) weights.releasePages("decoder.prediction.embed.weight");
    for (int layer = 0; layer < config.predictionLayers; ++layer) {
        const std::string p = "decoder.prediction.dec_rnn.lstm." + std::to_string(layer) + ".";
        const auto input = weights.floats(p + "Wx", {4 * hidden, hidden});
        const auto recurrent = weights.floats(p + "Wh", {4 * hidden, hidden});
        WeightMatrix gates;
        gates.rows = 4 * hidden;
        gates.columns = 2 * hidden;
        gates.dense.resize(std::size_t(gates.rows) * gates.columns);
        // Joins the two matrices side by side, so that one product per step yields all four gates.
        // With hidden = 640, row r holds Wx in columns 0 to 639 and Wh in 640 to 1279, the layout
        // in which predict fills its input.
        for (int r = 0; r < gates.rows; ++r) {
            std::copy_n(input.data() + std::size_t(r) * hidden, hidden, gates.dense.data() + std::size_t(r) * gates.columns);
            std::copy_n(recurrent.data() + std::size_t(r) * hidden, hidden,
                        gates.dense.data() + std::size_t(r) * gates.columns + hidden);
        }
        gates.bias = weights.floats(p + "bias", {4 * hidden});
        for (const char* name : {"Wx", "Wh", "bias"}) weights.releasePages(p + name);
        const QuantizationScheme scheme{precision.bits, precision.groupSize};
        if (precision.bits > 0 && isSupportedScheme(scheme, gates.columns)) {
            gates.quantized = quantizeMatrix(gates.dense.data(), gates.rows, gates.columns, scheme);
            // Swapping with an empty vector gives the memory back; clear() would keep the
            // capacity.
            std::vector<float>().swap(gates.dense);
        }
        lstm_.push_back(std::move(gates));
    }
    jointEncoder_ = parakeet::loadMatrix(weights, "joint.enc", config.jointHidden, config.modelDim, precision, true);
    jointPrediction_ = parakeet::loadMatrix(weights, "joint.pred", config.jointHidden, hidden, precision, true);
    jointOutput_ = parakeet::loadMatrix(weights, "joint.joint_net.2", config.jointOutputs(), config.jointHidden,
                                        precision, true);
}

std::size_t TdtTransducer::byteCount() const {
    std::size_t bytes = embedding_.byteCount() + jointEncoder_.byteCount() + jointPrediction_.byteCount() +
                        jointOutput_.byteCount();
    for (const auto& m : lstm_) bytes += m.byteCount();
    return bytes;
}

void TdtTransducer::predict(int token, const State& state, State& next, std::vector<float>& output,
                            ThreadPool& pool) const {
    const int hidden = config_.predictionHidden;
    std::vector<float> input(std::size_t(2) * hidden, 0.0f), gates(std::size_t(4) * hidden);
    // The start token -1 looks up nothing and leaves the zeros that `input` was created with.
    if (token >= 0) embedding_.copyRow(token, input.data());
    next.hidden.resize(state.hidden.size());
    next.cell.resize(state.cell.size());
    for (int layer = 0; layer < int(lstm_.size()); ++layer) {
        const float* h = state.hidden.data() + std::size_t(layer) * hidden;
        const float* c = state.cell.data() + std::size_t(layer) * hidden;
        // The second half is refilled for each layer with its own previous hidden state; the first
        // half holds the embedding or the output of the layer below.
        std::copy_n(h, hidden, input.data() + hidden);
        matmul(lstm_[std::size_t(layer)], input.data(), 1, gates.data(), pool);
        float* newHidden = next.hidden.data() + std::size_t(layer) * hidden;
        float* newCell = next.cell.data() + std::size_t(layer) * hidden;
        for (int j = 0; j < hidden; ++j) {
            // The product holds four blocks of `hidden` values in the order i, f, g, o; with
            // hidden = 640, j = 0 reads entries 0, 640, 1280 and 1920.
            const float i = sigmoid(gates[std::size_t(j)]), f = sigmoid(gates[std::size_t(hidden + j)]);
            const float g = std::tanh(gates[std::size_t(2 * hidden + j)]), o = sigmoid(gates[std::size_t(3 * hidden + j)]);
            newCell[j] = f * c[j] + i * g;
            newHidden[j] = o * std::tanh(newCell[j]);
        }
        std::copy_n(newHidden, hidden, input.data());
    }
    output.assign(input.begin(), input.begin() + hidden);
}

std::vector<TdtToken> TdtTransducer::decodeGreedy(const EncoderOutput& encoded, ThreadPool& pool) const {
    std::vector<TdtToken> tokens;
    const int frames = encoded.frames, joint = config_.jointHidden, hidden = config_.predictionHidden;
    if (frames <= 0) return tokens;
    // Checked before the product below, which takes modelDim values per frame from the buffer.
    if (encoded.dim != config_.modelDim)
        throw EngineError(EngineError::Kind::invalidArgument, "Encoder frames of the wrong width for the transducer");
    std::vector<float> projected(std::size_t(frames) * joint);
    matmul(jointEncoder_, encoded.values.data(), frames, projected.data(), pool);

    const int tokenCount = config_.vocabularySize + 1, durationCount = int(config_.durations.size());
    // At least 1: with 0 the inner loop would never run and the frames would pass without being
    // looked at.
    const int maxSymbols = std::max(1, config_.maxSymbolsPerFrame);
    State committed{std::vector<float>(std::size_t(lstm_.size()) * hidden, 0.0f),
                    std::vector<float>(std::size_t(lstm_.size()) * hidden, 0.0f)};
    State stepped;
    std::vector<float> prediction;
    std::vector<float> predictionProjected(std::size_t(joint), 0.0f), summed(std::size_t(joint), 0.0f);
    std::vector<float> logits(std::size_t(config_.jointOutputs()), 0.0f);
    int lastToken = -1;
    // True while predictionProjected and stepped belong to lastToken and committed. A blank
    // changes neither, so the next step reuses them.
    bool predictionCurrent = false;
    ThreadPool::HotScope hot(pool);
    for (int t = 0; t < frames;) {
        int symbols = 0;
        bool stay = true;
        while (stay && symbols < maxSymbols) {
            if (!predictionCurrent) {
                predict(lastToken, committed, stepped, prediction, pool);
                matmul(jointPrediction_, prediction.data(), 1, predictionProjected.data(), pool);
                predictionCurrent = true;
            }
            // t is in range here: the inner loop repeats only after a skip of 0, and a larger skip
            // goes back through the outer test.
            const float* e = projected.data() + std::size_t(t) * joint;
            for (int j = 0; j < joint; ++j) summed[std::size_t(j)] = std::max(0.0f, e[j] + predictionProjected[std::size_t(j)]);
            matmul(jointOutput_, summed.data(), 1, logits.data(), pool);
            const auto best = std::max_element(logits.begin(), logits.begin() + tokenCount);
            const int token = int(best - logits.begin());
            const int choice =
                int(std::max_element(logits.begin() + tokenCount, logits.begin() + tokenCount + durationCount) -
                    (logits.begin() + tokenCount));
            const int skip = config_.durations[std::size_t(choice)];
            if (token != config_.blankId()) {
                double sum = 0;
                // Softmax of the winner as 1 / sum(exp(l - best)). The exponents are at most 0, so
                // exp cannot overflow. Logits 2, 1, 0 sum to 1 + 0.368 + 0.135 = 1.503, a
                // confidence of 0.665.
                for (int i = 0; i < tokenCount; ++i) sum += std::exp(double(logits[std::size_t(i)] - *best));
                tokens.push_back({token, t, skip, float(1.0 / sum)});
                lastToken = token;
                // Accepts the state that led to this token. The old one lands in `stepped`, where
                // the next predict overwrites it.
                std::swap(committed, stepped);
                predictionCurrent = false;
            }
            ++symbols;
            t += skip;
            stay = skip == 0;
        }
        if (symbols == maxSymbols) ++t;
    }
    return tokens;
}

}  // namespace tanvo::runtime
