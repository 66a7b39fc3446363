#include "ai/runtime/ParakeetModel.h"

#include "ai/runtime/EngineError.h"
#include "ai/runtime/ThreadPool.h"
#include "ai/runtime/WeightStore.h"

namespace tanvo::runtime {

ParakeetModel::ParakeetModel(ParakeetConfig config, std::string folder)
    : config_(std::move(config)), folder_(std::move(folder)), vocabulary_(config_.vocabulary) {}

std::shared_ptr<const ParakeetModel> ParakeetModel::load(const std::string& folder, const ParakeetLoadOptions& options) {
    ParakeetConfig config = ParakeetConfig::load(folder);
    // Float weights are copied out (and quantized) matrix by matrix, so they are read in place;
    // a quantized checkpoint's words are kept where the store's placement puts them.
    auto weights = WeightStore::open(folder, config.checkpointScheme.bits ? WeightPlacement::automatic
                                                                          : WeightPlacement::mapped);
    if (options.progress) weights->setProgress(options.progress);
    // A checkpoint quantized by its publisher is used as published: the matrices it left as
    // floats (the convolutions, the LSTMs) stay floats.
    ParakeetPrecision precision = options.precision;
    if (config.checkpointScheme.bits) precision.bits = 0;
    std::shared_ptr<ParakeetModel> model(new ParakeetModel(std::move(config), folder));
    model->encoder_ = std::make_unique<ParakeetEncoder>(model->config_, *weights, precision);
    model->transducer_ = std::make_unique<TdtTransducer>(model->config_, *weights, precision);
    // Last: every tensor's shape has now been checked against the configuration (the features
    // through the subsampling's output matrix), so the front end's tables fit the weights.
    model->frontEnd_ = std::make_unique<LogMelFrontEnd>(model->config_);
    // Packed words read in place keep the store's mapping alive: the store goes with the model.
    struct Holder {
        std::shared_ptr<ParakeetModel> model;
        std::unique_ptr<WeightStore> weights;
    };
    auto holder = std::make_shared<Holder>(Holder{model, std::move(weights)});
    if (options.progress && !options.progress(1.0))
        throw EngineError(EngineError::Kind::cancelled, "Model loading was cancelled");
    return std::shared_ptr<const ParakeetModel>(holder, holder->model.get());
}

std::vector<TdtToken> ParakeetModel::recognize(const float* samples, std::size_t count, ThreadPool& pool) const {
    const MelFeatures features = frontEnd_->compute(samples, count, &pool);
    const EncoderOutput encoded = encoder_->forward(features.values.data(), features.frames, features.validFrames, pool);
    return transducer_->decodeGreedy(encoded, pool);
}

}  // namespace tanvo::runtime
