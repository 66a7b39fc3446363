#pragma once

// The token-and-duration transducer of a Parakeet model: the prediction network (an embedding
// of the last token, zeros at the start, through stacked LSTMs), the joint network (encoder and
// prediction projections added, ReLU, one linear layer giving the token logits with the blank
// last, then the duration logits) and NeMo's greedy TDT decoding: at each frame the best token
// and the best duration; a token other than the blank is emitted and advances the prediction
// network; the duration moves the frame on. At most `maxSymbolsPerFrame` steps are taken at one
// frame before it moves on by one, so a model that keeps answering duration 0 still ends.

#include "ai/runtime/ParakeetConfig.h"
#include "ai/runtime/ParakeetEncoder.h"
#include "ai/runtime/WeightMatrix.h"

#include <vector>

namespace tanvo::runtime {

class ThreadPool;
class WeightStore;

struct TdtToken {
    int id = 0;          // vocabulary id (never the blank)
    int frame = 0;       // encoder frame where it was emitted
    int duration = 0;    // frames the duration head gave it
    float confidence = 0;  // softmax probability of the token among the tokens and the blank
};

class TdtTransducer {
public:
    // Reads "decoder.prediction.embed", "decoder.prediction.dec_rnn.lstm.N.{Wx,Wh,bias}" and
    // "joint.{enc,pred,joint_net.2}". Throws EngineError naming the tensor on any mismatch.
    TdtTransducer(const ParakeetConfig& config, WeightStore& weights, const ParakeetPrecision& precision);

    std::vector<TdtToken> decodeGreedy(const EncoderOutput& encoded, ThreadPool& pool) const;

    std::size_t byteCount() const;

private:
    struct State {
        std::vector<float> hidden, cell;  // layers x predictionHidden each
    };
    // One step of the prediction network from `state` with `token` (-1: the start, a zero input);
    // writes the top layer's output to `output` and the new state to `next`.
    void predict(int token, const State& state, State& next, std::vector<float>& output, ThreadPool& pool) const;

    ParakeetConfig config_;
    WeightMatrix embedding_;
    std::vector<WeightMatrix> lstm_;  // per layer: 4H x 2H, [input | hidden] columns, gates i, f, g, o
    WeightMatrix jointEncoder_, jointPrediction_, jointOutput_;
};

}  // namespace tanvo::runtime
