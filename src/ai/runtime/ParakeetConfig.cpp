/*
 * Turns the JSON configuration of a speech model into a ParakeetConfig, checking each section as
 * it is read. The sections go in the order preprocessor, encoder, decoder, joint, durations,
 * because later checks compare against values that earlier ones stored. Malformed or contradictory
 * settings throw invalidModel with the file and key; well-formed settings for a variant that is
 * not implemented throw unsupported. Loading from a folder also takes over the quantization
 * scheme, which parsing from JSON alone leaves untouched.
 */
#include "ai/runtime/ParakeetConfig.h"

#include "ai/runtime/EngineError.h"

#include <cmath>

namespace tanvo::runtime {
namespace {

// Typed lookups that share one file path for their error messages. The JSON node is passed to each
// call and the section name serves the message, so a nested object can be read under a dotted name
// such as "decoder.prednet".
class Reader {
public:
    explicit Reader(const std::string& path) : path_(path) {}

    // Being noreturn, it lets callers use a pointer or value straight after the check that calls
    // it, with no further branch.
    [[noreturn]] void fail(const std::string& key, const std::string& what) const {
        throw EngineError(EngineError::Kind::invalidModel, "Invalid model configuration " + path_ + ": \"" + key + "\" " + what);
    }

    // A non-object node, an absent key and an explicit null all give nullptr, so null in the file
    // means "use the fallback", or "is missing" for a required key. The pointer refers into `node`
    // and is valid only as long as that JSON lives.
    const nlohmann::json* find(const nlohmann::json& node, const std::string& section, const std::string& key) const {
        if (!node.is_object()) return nullptr;
        auto it = node.find(key);
        if (it == node.end() || it->is_null()) return nullptr;
        (void)section;
        return &*it;
    }

    // The fallback covers absence only: a value that is present with the wrong type fails, so a
    // typing mistake in the file is not hidden by a default.
    double number(const nlohmann::json& node, const std::string& section, const std::string& key, double fallback,
                  bool required = false) const {
        const auto* value = find(node, section, key);
        if (!value) {
            if (required) fail(section + "." + key, "is missing");
            return fallback;
        }
        if (!value->is_number()) fail(section + "." + key, "is not a number");
        return value->get<double>();
    }

    // Reads through double, so 4.0 is accepted as 4 while 4.5 fails. A fallback passes through the
    // same range check as a value from the file; the 0 given with required keys never gets that
    // far, since number() fails first.
    int integer(const nlohmann::json& node, const std::string& section, const std::string& key, int fallback,
                bool required = false, int minimum = 1) const {
        const double value = number(node, section, key, fallback, required);
        // The upper bound keeps the value well inside int before the cast below, where an
        // out-of-range double would be undefined behaviour.
        if (value != std::floor(value) || value < minimum || value > 1e7)
            fail(section + "." + key, "must be a whole number of at least " + std::to_string(minimum));
        return int(value);
    }

    bool flag(const nlohmann::json& node, const std::string& section, const std::string& key, bool fallback) const {
        const auto* value = find(node, section, key);
        if (!value) return fallback;
        if (!value->is_boolean()) fail(section + "." + key, "is not true or false");
        return value->get<bool>();
    }

    std::string text(const nlohmann::json& node, const std::string& section, const std::string& key,
                     const std::string& fallback) const {
        const auto* value = find(node, section, key);
        if (!value) return fallback;
        if (!value->is_string()) fail(section + "." + key, "is not text");
        return value->get<std::string>();
    }

    // Unlike find(), an absent section is an error here. The result is a reference into `root`,
    // not a copy.
    const nlohmann::json& section(const nlohmann::json& root, const std::string& name) const {
        auto it = root.find(name);
        if (it == root.end() || !it->is_object()) fail(name, "is missing or not an object");
        return *it;
    }

private:
    std::string path_;
};

}  // namespace

// Counts the halvings that bring the factor down to 1: 8 goes to 4, 2, 1 and gives 3 stages. The
// count is exact because fromJson admits only powers of two.
int ParakeetConfig::subsamplingStages() const {
    int stages = 0;
    for (int factor = subsamplingFactor; factor > 1; factor /= 2) ++stages;
    return stages;
}

// Each stage is the output size of a convolution with kernel 3, stride 2 and one bin of padding on
// both sides, which halves and rounds up: 128 bins become 64, 32, 16 over three stages, and 5
// would become 3.
int ParakeetConfig::subsampledMelBins() const {
    int bins = melBins;
    for (int i = 0; i < subsamplingStages(); ++i) bins = (bins + 2 - 3) / 2 + 1;
    return bins;
}

// ModelConfig reads the file and works out the quantization; the speech settings are then parsed
// from its whole root, not from its text-model view.
ParakeetConfig ParakeetConfig::load(const std::string& folder) {
    const ModelConfig base = ModelConfig::load(folder + "/config.json");
    ParakeetConfig config = fromJson(base.root(), base.path());
    config.checkpointScheme = base.defaultScheme();
    return config;
}

ParakeetConfig ParakeetConfig::fromJson(const nlohmann::json& root, const std::string& path) {
    const Reader read(path);
    ParakeetConfig c;
    if (!root.is_object()) read.fail("(root)", "is not an object");

    const auto& pre = read.section(root, "preprocessor");
    // Must be read before the window and hop, which the file gives in seconds and which become
    // samples through this rate.
    c.sampleRate = read.integer(pre, "preprocessor", "sample_rate", 16000);
    // At 16000 Hz the defaults give 0.025 * 16000 = 400 samples and a hop of 160. Rounding rather
    // than truncating matters because such a product can land just below the whole number.
    c.windowLength = int(std::lround(read.number(pre, "preprocessor", "window_size", 0.025) * c.sampleRate));
    c.hopLength = int(std::lround(read.number(pre, "preprocessor", "window_stride", 0.01) * c.sampleRate));
    c.fftSize = read.integer(pre, "preprocessor", "n_fft", 512);
    c.melBins = read.integer(pre, "preprocessor", "features", 128);
    c.preemphasis = float(read.number(pre, "preprocessor", "preemph", 0.97));
    c.magnitudePower = float(read.number(pre, "preprocessor", "mag_power", 2.0));
    // A value that is not a number is passed over without an error, unlike the other keys, and
    // logGuard keeps its initial value.
    if (const auto* guard = read.find(pre, "preprocessor", "log_zero_guard_value"); guard && guard->is_number())
        c.logGuard = guard->get<float>();
    const std::string normalize = read.text(pre, "preprocessor", "normalize", "per_feature");
    if (normalize != "per_feature" && normalize != "NA" && normalize != "none")
        throw EngineError(EngineError::Kind::unsupported,
                          "Unsupported feature normalisation \"" + normalize + "\" in " + path);
    // "NA" and "none" both switch the normalisation off; other names were refused above.
    c.normalizePerFeature = normalize == "per_feature";
    const std::string window = read.text(pre, "preprocessor", "window", "hann");
    if (window != "hann" && window != "hanning")
        throw EngineError(EngineError::Kind::unsupported, "Unsupported analysis window \"" + window + "\" in " + path);
    // The front end's tables grow with the FFT and the features (a filterbank of features × FFT
    // bins): sizes far beyond any speech model's are refused before anything is built.
    if (c.sampleRate < minimumSampleRate || c.sampleRate > maximumSampleRate)
        read.fail("preprocessor.sample_rate", "must be from " + std::to_string(minimumSampleRate) + " to " +
                                                  std::to_string(maximumSampleRate) + " Hz");
    if (c.fftSize > maximumFftSize)
        read.fail("preprocessor.n_fft", "is " + std::to_string(c.fftSize) + ", more than the " +
                                            std::to_string(maximumFftSize) + " a speech model uses");
    if (c.melBins > maximumMelBins)
        read.fail("preprocessor.features", "is " + std::to_string(c.melBins) + ", more than the " +
                                               std::to_string(maximumMelBins) + " a speech model uses");
    // A power of two shares no bit with the number below it: 512 & 511 is 0, while 400 & 399 is
    // 384. The window has to fit in one FFT, so 400 samples pass with 512 but not with 256.
    if (c.fftSize < 2 || (c.fftSize & (c.fftSize - 1)) != 0 || c.windowLength < 2 || c.windowLength > c.fftSize ||
        c.hopLength < 1)
        read.fail("preprocessor", "has a window of " + std::to_string(c.windowLength) + ", a hop of " +
                                      std::to_string(c.hopLength) + " and an FFT of " + std::to_string(c.fftSize) +
                                      " samples, which do not fit together");
    // A real signal's FFT has fftSize / 2 + 1 distinct bins, 257 for a size of 512, which caps the
    // mel bins.
    if (c.melBins > c.fftSize / 2 + 1) read.fail("preprocessor.features", "exceeds the FFT's frequency bins");

    const auto& encoder = read.section(root, "encoder");
    // These three have no usable default, so each must be in the file. integer() also holds them
    // to at least 1, which the division by `heads` below relies on.
    c.layers = read.integer(encoder, "encoder", "n_layers", 0, true);
    c.modelDim = read.integer(encoder, "encoder", "d_model", 0, true);
    c.heads = read.integer(encoder, "encoder", "n_heads", 0, true);
    // The file gives a multiple of the model width, not a size: 1024 with a factor of 4 makes
    // 4096.
    c.feedForwardDim = c.modelDim * read.integer(encoder, "encoder", "ff_expansion_factor", 4);
    c.convKernel = read.integer(encoder, "encoder", "conv_kernel_size", 9);
    c.subsamplingFactor = read.integer(encoder, "encoder", "subsampling_factor", 8);
    c.subsamplingChannels = read.integer(encoder, "encoder", "subsampling_conv_channels", 256);
    c.xScaling = read.flag(encoder, "encoder", "xscaling", true);
    c.useBias = read.flag(encoder, "encoder", "use_bias", true);
    // When the key is absent, the fallback is the front end's own count and the comparison passes.
    if (const int featIn = read.integer(encoder, "encoder", "feat_in", c.melBins); featIn != c.melBins)
        read.fail("encoder.feat_in", "is " + std::to_string(featIn) + " but the front end makes " +
                                         std::to_string(c.melBins) + " mel bins");
    // Each head takes an equal slice of the model width, such as 1024 / 8 = 128; a remainder would
    // belong to no head.
    if (c.modelDim % c.heads != 0) read.fail("encoder.n_heads", "does not divide encoder.d_model");
    // An odd kernel has a centre frame, with equal context on both sides: 9 reaches 4 frames each
    // way.
    if (c.convKernel % 2 == 0) read.fail("encoder.conv_kernel_size", "must be odd");
    // The bit test alone would let 1 through, since 1 & 0 is 0, hence the separate lower bound.
    if ((c.subsamplingFactor & (c.subsamplingFactor - 1)) != 0 || c.subsamplingFactor < 2)
        read.fail("encoder.subsampling_factor", "must be a power of two");
    // Absent keys count as the supported variant, so only a file that names another one is
    // refused.
    const std::string attention = read.text(encoder, "encoder", "self_attention_model", "rel_pos");
    const std::string subsampling = read.text(encoder, "encoder", "subsampling", "dw_striding");
    const std::string convNorm = read.text(encoder, "encoder", "conv_norm_type", "batch_norm");
    if (attention != "rel_pos" || subsampling != "dw_striding" || convNorm != "batch_norm" ||
        read.flag(encoder, "encoder", "causal_downsampling", false))
        throw EngineError(EngineError::Kind::unsupported,
                          "Unsupported encoder in " + path + ": only the offline FastConformer (rel_pos attention, "
                          "dw_striding subsampling, batch_norm convolutions) is supported");
    if (c.subsampledMelBins() < 1) read.fail("preprocessor.features", "is too small for the subsampling");

    const auto& decoder = read.section(root, "decoder");
    c.vocabularySize = read.integer(decoder, "decoder", "vocab_size", 0, true);
    const auto* prednet = read.find(decoder, "decoder", "prednet");
    if (!prednet || !prednet->is_object()) read.fail("decoder.prednet", "is missing or not an object");
    c.predictionHidden = read.integer(*prednet, "decoder.prednet", "pred_hidden", 0, true);
    c.predictionLayers = read.integer(*prednet, "decoder.prednet", "pred_rnn_layers", 1);
    // The configuration keeps a single width for the prediction network, so a separate LSTM width
    // is accepted only when it equals pred_hidden.
    if (const auto* rnnHidden = read.find(*prednet, "decoder.prednet", "rnn_hidden_size");
        rnnHidden && rnnHidden->is_number() && rnnHidden->get<int>() != c.predictionHidden)
        throw EngineError(EngineError::Kind::unsupported, "Unsupported prediction network in " + path +
                                                              ": its LSTM width differs from its embedding width");

    const auto& joint = read.section(root, "joint");
    const auto* jointnet = read.find(joint, "joint", "jointnet");
    if (!jointnet || !jointnet->is_object()) read.fail("joint.jointnet", "is missing or not an object");
    c.jointHidden = read.integer(*jointnet, "joint.jointnet", "joint_hidden", 0, true);
    const std::string activation = read.text(*jointnet, "joint.jointnet", "activation", "relu");
    if (activation != "relu")
        throw EngineError(EngineError::Kind::unsupported,
                          "Unsupported joint activation \"" + activation + "\" in " + path);
    // The decoder and the joint network state the vocabulary size separately; they have to agree,
    // and an absent num_classes counts as agreeing.
    if (const int classes = read.integer(joint, "joint", "num_classes", c.vocabularySize); classes != c.vocabularySize)
        read.fail("joint.num_classes", "differs from decoder.vocab_size");
    const auto* vocabulary = read.find(joint, "joint", "vocabulary");
    if (!vocabulary || !vocabulary->is_array()) read.fail("joint.vocabulary", "is missing or not a list");
    // File order is kept, so a piece's index in the vector is its position in the list.
    for (const auto& piece : *vocabulary) {
        if (!piece.is_string()) read.fail("joint.vocabulary", "holds an entry that is not text");
        c.vocabulary.push_back(piece.get<std::string>());
    }
    // Ensures that each index below vocabularySize has a piece.
    if (int(c.vocabulary.size()) != c.vocabularySize)
        read.fail("joint.vocabulary", "has " + std::to_string(c.vocabulary.size()) + " pieces, expected " +
                                          std::to_string(c.vocabularySize));

    // The durations: "decoding.durations", else "model_defaults.tdt_durations".
    const nlohmann::json* durations = nullptr;
    const nlohmann::json* greedy = nullptr;
    // Without a "decoding" object the type check is skipped, and the presence of durations alone
    // has to show that the model is a TDT transducer.
    if (auto decoding = root.find("decoding"); decoding != root.end() && decoding->is_object()) {
        if (const std::string type = read.text(*decoding, "decoding", "model_type", "tdt"); type != "tdt")
            throw EngineError(EngineError::Kind::unsupported, "Unsupported decoder \"" + type + "\" in " + path +
                                                                  ": only TDT transducers are supported");
        durations = read.find(*decoding, "decoding", "durations");
        greedy = read.find(*decoding, "decoding", "greedy");
    }
    // The second place is tried only when the first is absent or null. A "decoding.durations" of
    // the wrong type is not replaced by it and fails below.
    if (!durations)
        if (auto defaults = root.find("model_defaults"); defaults != root.end() && defaults->is_object())
            durations = read.find(*defaults, "model_defaults", "tdt_durations");
    if (!durations || !durations->is_array() || durations->empty())
        read.fail("decoding.durations", "is missing: the model is not a TDT transducer");
    // Drops whatever the member starts with, so the list holds the file's entries alone.
    c.durations.clear();
    for (const auto& duration : *durations) {
        // Stricter than integer(): 2.0 is refused here because JSON stores it as a float. Zero is
        // allowed and means that the decoder stays on its frame.
        if (!duration.is_number_integer() || duration.get<int>() < 0 || duration.get<int>() > 64)
            read.fail("decoding.durations", "holds an entry that is not a small whole number");
        c.durations.push_back(duration.get<int>());
    }
    // A model without the limit still gets one: without it, a run of zero durations would never
    // let the decoder leave its frame.
    if (greedy && greedy->is_object())
        c.maxSymbolsPerFrame = read.integer(*greedy, "decoding.greedy", "max_symbols", 10);
    // The joint network has one extra output per duration, so durations of 0, 1, 2, 3, 4 need 5.
    // The minimum of 0 lets an explicit 0 reach this comparison, whose message gives both counts.
    if (int extra = read.integer(joint, "joint", "num_extra_outputs", int(c.durations.size()), false, 0);
        extra != int(c.durations.size()))
        read.fail("joint.num_extra_outputs", "is " + std::to_string(extra) + " but there are " +
                                                 std::to_string(c.durations.size()) + " durations");
    return c;
}

}  // namespace tanvo::runtime
