/*
 * Maps each diarization mode to its stored text, its display texts and its diarizer configuration.
 * One table, entries, feeds the lookups in both directions and the order of allCases, while
 * sortformerConfig chooses presets in a switch of its own. stored reads the setting and turns it
 * back into a mode through the same table.
 */
#include "audio/DiarizationModel.h"

#include "platform/UserDefaults.h"

#include <array>

namespace tanvo {
namespace {

struct Entry {
    DiarizationModel model;
    const char* raw;
    const char* displayName;
    const char* description;
};

// The row order is the order allCases returns. The raw texts are what settings hold, so changing
// one makes a value stored earlier unreadable. A new mode needs a row here, a larger size here and
// in ordered, and a case in sortformerConfig.
constexpr std::array<Entry, 10> entries = {{
    {DiarizationModel::channelBased, "channel_based", "Parakeet Channels (You vs Remote)",
     "Perfect attribution from mic & system audio channels. Best for 1-on-1 calls."},
    {DiarizationModel::channelPlusSortformer, "channel_plus_sortformer",
     "Parakeet + Sortformer (You vs Multiple Remote)",
     "Combo: perfect You attribution + Sortformer separates multiple remote speakers. Best for group calls."},
    {DiarizationModel::channelPlusSortformerVoiceProfileExperimental,
     "channel_plus_sortformer_voice_profile_experimental",
     "Parakeet + Sortformer + Voice Profile (You vs Multiple Remote)",
     "Experimental: combo mode plus enrolled-voice verification on mic turns before labeling them as You."},
    {DiarizationModel::pyannote, "pyannote", "Default (pyannote)", "pyannote segmentation + WeSpeaker embeddings"},
    {DiarizationModel::sortformerFastV2, "sortformer_fast_v2", "Sortformer Fast v2",
     "Low latency (~1s), handles many speakers well"},
    {DiarizationModel::sortformerFastV2_1, "sortformer_fast_v2.1", "Sortformer Fast v2.1",
     "Low latency (~1s), improved streaming (AOSC)"},
    {DiarizationModel::sortformerBalancedV2, "sortformer_balanced_v2", "NVIDIA Low Latency v2",
     "NVIDIA Sortformer, low latency (~1s)"},
    {DiarizationModel::sortformerBalancedV2_1, "sortformer_balanced_v2.1", "NVIDIA Low Latency v2.1",
     "NVIDIA Sortformer, low latency (~1s), AOSC"},
    {DiarizationModel::sortformerHighContextV2, "sortformer_high_v2", "NVIDIA High Accuracy v2",
     "NVIDIA Sortformer, highest accuracy (~30s)"},
    {DiarizationModel::sortformerHighContextV2_1, "sortformer_high_v2.1", "NVIDIA High Accuracy v2.1",
     "NVIDIA Sortformer, highest accuracy (~30s), AOSC"},
}};

// Built from entries at compile time, so the two orders cannot drift apart.
constexpr std::array<DiarizationModel, 10> ordered = [] {
    std::array<DiarizationModel, 10> models{};
    for (size_t i = 0; i < entries.size(); ++i)
        models[i] = entries[i].model;
    return models;
}();

const Entry& entryOf(DiarizationModel model)
{
    for (const Entry& entry : entries) {
        if (entry.model == model)
            return entry;
    }
    // Row 3 is pyannote, so moving rows changes this fallback.
    return entries[3];  // unreachable for a valid enumerator
}

}  // namespace

// Sets the left context and speaker cache alike for every preset; the generation is only recorded
// and changes no number.
SortformerConfig SortformerConfig::make(Preset preset, Generation generation)
{
    SortformerConfig config;
    config.preset = preset;
    config.generation = generation;
    config.leftContextFrames = 1;
    config.speakerCacheLength = 188;
    switch (preset) {
    case Preset::fast:
        // Latency is chunk plus right context: 6 + 7 = 13 frames of 80 ms, or 1.04 s. The balanced
        // preset has the same latency and differs in its longer FIFO and update period.
        config.chunkFrames = 6;
        config.rightContextFrames = 7;
        config.fifoLength = 40;
        config.cacheUpdatePeriod = 31;
        break;
    case Preset::balanced:
        config.chunkFrames = 6;
        config.rightContextFrames = 7;
        config.fifoLength = 188;
        config.cacheUpdatePeriod = 144;
        break;
    case Preset::highContext:
        // 340 + 40 = 380 frames of 80 ms make a latency of 30.4 s.
        config.chunkFrames = 340;
        config.rightContextFrames = 40;
        config.fifoLength = 40;
        config.cacheUpdatePeriod = 340;
        break;
    }
    return config;
}

namespace DiarizationModels {

// The span refers to a constant with static lifetime, so callers may keep it.
std::span<const DiarizationModel> allCases() { return ordered; }

QString rawValue(DiarizationModel model) { return QString::fromLatin1(entryOf(model).raw); }

std::optional<DiarizationModel> fromRawValue(const QString& raw)
{
    for (const Entry& entry : entries) {
        if (raw == QLatin1String(entry.raw))
            return entry.model;
    }
    return std::nullopt;
}

QString displayName(DiarizationModel model) { return QString::fromUtf8(entryOf(model).displayName); }

QString displayName(DiarizationModel model, Recognizer serving)
{
    QString name = displayName(model);
    // The prefix test includes the space, but only the 8 letters are replaced, so the space stays:
    // "Parakeet Channels (You vs Remote)" becomes "PocketSphinx Channels (You vs Remote)".
    if (serving == Recognizer::builtIn && isChannelBased(model) && name.startsWith(QLatin1String("Parakeet ")))
        name.replace(0, 8, QStringLiteral("PocketSphinx"));
    return name;
}

QString descriptionText(DiarizationModel model) { return QString::fromUtf8(entryOf(model).description); }

bool isChannelBased(DiarizationModel model)
{
    // The combo modes count as channel based too, so a caller that must tell them apart also has
    // to ask usesRemoteSortformer.
    return model == DiarizationModel::channelBased || usesRemoteSortformer(model);
}

bool usesRemoteSortformer(DiarizationModel model)
{
    return model == DiarizationModel::channelPlusSortformer
        || model == DiarizationModel::channelPlusSortformerVoiceProfileExperimental;
}

std::optional<SortformerConfig> sortformerConfig(DiarizationModel model)
{
    using P = SortformerConfig::Preset;
    using G = SortformerConfig::Generation;
    // There is no default case, which lets the compiler warn when a new mode is not handled.
    switch (model) {
    case DiarizationModel::channelBased:
    case DiarizationModel::pyannote:
        return std::nullopt;
    case DiarizationModel::sortformerFastV2: return SortformerConfig::make(P::fast, G::v2);
    case DiarizationModel::sortformerFastV2_1: return SortformerConfig::make(P::fast, G::v2_1);
    case DiarizationModel::sortformerBalancedV2: return SortformerConfig::make(P::balanced, G::v2);
    case DiarizationModel::sortformerBalancedV2_1: return SortformerConfig::make(P::balanced, G::v2_1);
    case DiarizationModel::sortformerHighContextV2: return SortformerConfig::make(P::highContext, G::v2);
    // Both combo modes share the high-context v2.1 configuration with the plain mode of that name.
    case DiarizationModel::sortformerHighContextV2_1:
    case DiarizationModel::channelPlusSortformer:
    case DiarizationModel::channelPlusSortformerVoiceProfileExperimental:
        return SortformerConfig::make(P::highContext, G::v2_1);
    }
    return std::nullopt;
}

std::optional<DiarizationModel> stored(const UserDefaults& defaults)
{
    const std::optional<QString> raw = defaults.stringValue(settingsKey);
    if (!raw)
        return defaultModel;
    // An unknown text gives an empty result instead of the default, so callers can tell it from a
    // setting that was never stored.
    return fromRawValue(*raw);
}

}  // namespace DiarizationModels
}  // namespace tanvo
