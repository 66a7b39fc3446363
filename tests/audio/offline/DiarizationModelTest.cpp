// The diarization choices: stored texts, labels, mode flags and end-to-end diarizer presets.

#include "audio/DiarizationModel.h"
#include "platform/UserDefaults.h"
#include "support/TestEnvironment.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace tanvo;
using M = DiarizationModel;
using P = SortformerConfig::Preset;
using G = SortformerConfig::Generation;

namespace {

// One row per model. `channel` is compared with isChannelBased(), `combo` with
// usesRemoteSortformer(), and an empty `preset` means that sortformerConfig() must give nothing.
// The combo rows have both flags and a preset, since they split the remote channel further into
// speakers.
struct Expected {
    M model;
    const char* raw;
    const char* displayName;
    bool channel;
    bool combo;
    std::optional<std::pair<P, G>> preset;
};

// The order is part of the expectation: row i is compared with entry i of allCases(), so a new or
// moved model needs its row in the same place. The raw texts are what the setting stores, so
// changing one would leave a stored choice unreadable.
const Expected table[] = {
    {M::channelBased, "channel_based", "Parakeet Channels (You vs Remote)", true, false, std::nullopt},
    {M::channelPlusSortformer, "channel_plus_sortformer", "Parakeet + Sortformer (You vs Multiple Remote)", true, true,
     std::pair{P::highContext, G::v2_1}},
    {M::channelPlusSortformerVoiceProfileExperimental, "channel_plus_sortformer_voice_profile_experimental",
     "Parakeet + Sortformer + Voice Profile (You vs Multiple Remote)", true, true, std::pair{P::highContext, G::v2_1}},
    {M::pyannote, "pyannote", "Default (pyannote)", false, false, std::nullopt},
    {M::sortformerFastV2, "sortformer_fast_v2", "Sortformer Fast v2", false, false, std::pair{P::fast, G::v2}},
    {M::sortformerFastV2_1, "sortformer_fast_v2.1", "Sortformer Fast v2.1", false, false, std::pair{P::fast, G::v2_1}},
    {M::sortformerBalancedV2, "sortformer_balanced_v2", "NVIDIA Low Latency v2", false, false,
     std::pair{P::balanced, G::v2}},
    {M::sortformerBalancedV2_1, "sortformer_balanced_v2.1", "NVIDIA Low Latency v2.1", false, false,
     std::pair{P::balanced, G::v2_1}},
    {M::sortformerHighContextV2, "sortformer_high_v2", "NVIDIA High Accuracy v2", false, false,
     std::pair{P::highContext, G::v2}},
    {M::sortformerHighContextV2_1, "sortformer_high_v2.1", "NVIDIA High Accuracy v2.1", false, false,
     std::pair{P::highContext, G::v2_1}},
};

}  // namespace

TEST(DiarizationModel, EveryValueInPickerOrderWithItsTextsFlagsAndPreset)
{
    const auto all = DiarizationModels::allCases();
    // Fatal, since the loop indexes the table by the size of `all`: a longer list would read past
    // the last row.
    ASSERT_EQ(all.size(), std::size(table));
    QSet<DiarizationModel> seen;
    for (size_t i = 0; i < all.size(); ++i) {
        const Expected& e = table[i];
        SCOPED_TRACE(e.raw);
        EXPECT_EQ(all[i], e.model);
        seen.insert(all[i]);
        EXPECT_EQ(DiarizationModels::rawValue(e.model), QString::fromLatin1(e.raw));
        // Checks the way back too, so that a written setting reads as the same model.
        EXPECT_EQ(DiarizationModels::fromRawValue(QString::fromLatin1(e.raw)), e.model);
        EXPECT_EQ(DiarizationModels::displayName(e.model), QString::fromUtf8(e.displayName));
        EXPECT_FALSE(DiarizationModels::descriptionText(e.model).isEmpty());
        EXPECT_EQ(DiarizationModels::isChannelBased(e.model), e.channel);
        EXPECT_EQ(DiarizationModels::usesRemoteSortformer(e.model), e.combo);
        const auto config = DiarizationModels::sortformerConfig(e.model);
        // Fatal on a mismatch, because the lines below dereference `e.preset` whenever `config`
        // has a value.
        ASSERT_EQ(config.has_value(), e.preset.has_value());
        if (config) {
            EXPECT_EQ(config->preset, e.preset->first);
            EXPECT_EQ(config->generation, e.preset->second);
        }
    }
    // Duplicates collapse in the set, so ten entries mean ten distinct models.
    EXPECT_EQ(seen.size(), 10);
    EXPECT_EQ(DiarizationModels::descriptionText(M::sortformerHighContextV2_1),
              QStringLiteral("NVIDIA Sortformer, highest accuracy (~30s), AOSC"));
    EXPECT_EQ(DiarizationModels::descriptionText(M::channelBased),
              QStringLiteral("Perfect attribution from mic & system audio channels. Best for 1-on-1 calls."));
    // The combo modes run exactly the high-context v2.1 preset.
    EXPECT_EQ(DiarizationModels::sortformerConfig(M::channelPlusSortformer),
              DiarizationModels::sortformerConfig(M::sortformerHighContextV2_1));
}

// The channel modes' names say which recognizer transcribes the channels; the other modes name
// no recognizer and read the same either way.
TEST(DiarizationModel, ChannelModesNameTheRecognizerThatServes)
{
    using Recognizer = DiarizationModels::Recognizer;
    // The built-in recognizer changes the leading word of the channel modes' names: "Parakeet
    // Channels" becomes "PocketSphinx Channels", and the rest stays. The last two rows ask with
    // the same recognizer for modes that name none and expect the text of the table above.
    const struct {
        DiarizationModel model;
        Recognizer serving;
        const char* name;
    } cases[] = {
        {DiarizationModel::channelBased, Recognizer::parakeet, "Parakeet Channels (You vs Remote)"},
        {DiarizationModel::channelBased, Recognizer::builtIn, "PocketSphinx Channels (You vs Remote)"},
        {DiarizationModel::channelPlusSortformer, Recognizer::parakeet, "Parakeet + Sortformer (You vs Multiple Remote)"},
        {DiarizationModel::channelPlusSortformer, Recognizer::builtIn, "PocketSphinx + Sortformer (You vs Multiple Remote)"},
        {DiarizationModel::channelPlusSortformerVoiceProfileExperimental, Recognizer::builtIn,
         "PocketSphinx + Sortformer + Voice Profile (You vs Multiple Remote)"},
        {DiarizationModel::pyannote, Recognizer::builtIn, "Default (pyannote)"},
        {DiarizationModel::sortformerHighContextV2_1, Recognizer::builtIn, "NVIDIA High Accuracy v2.1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DiarizationModels::displayName(c.model, c.serving), QString::fromUtf8(c.name));
    }
}

TEST(DiarizationModel, RawValuesMatchExactly)
{
    // Near misses of stored texts: an underscore where "sortformer_high_v2.1" has a dot, a
    // capital, a trailing space, nothing, and a hyphen for an underscore. None may be folded,
    // trimmed or mapped to a default; the result is empty.
    for (const char* text : {"sortformer_high_v2_1", "Pyannote", "pyannote ", "", "channel-based"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(DiarizationModels::fromRawValue(QString::fromLatin1(text)).has_value());
    }
}

TEST(DiarizationModel, PresetFrameCountsAndLatency)
{
    struct Case { P preset; int chunk, left, right, fifo, cache, update, latency; };
    // In each row the latency is the chunk plus the right context: 6 + 7 = 13 and 340 + 40 = 380.
    // The left context adds nothing, as those frames are already past. Fast and balanced therefore
    // share their latency and differ in the fifo length and the update period.
    const Case cases[] = {{P::fast, 6, 1, 7, 40, 188, 31, 13},
                          {P::balanced, 6, 1, 7, 188, 188, 144, 13},
                          {P::highContext, 340, 1, 40, 40, 188, 340, 380}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.preset));
        // The generation must not change the frame counts, so both are held to the same row.
        for (G generation : {G::v2, G::v2_1}) {
            const SortformerConfig config = SortformerConfig::make(c.preset, generation);
            EXPECT_EQ(config.chunkFrames, c.chunk);
            EXPECT_EQ(config.leftContextFrames, c.left);
            EXPECT_EQ(config.rightContextFrames, c.right);
            EXPECT_EQ(config.fifoLength, c.fifo);
            EXPECT_EQ(config.speakerCacheLength, c.cache);
            EXPECT_EQ(config.cacheUpdatePeriod, c.update);
            EXPECT_EQ(config.latencyFrames(), c.latency);
        }
    }
}

TEST(DiarizationModel, StoredSettingDefaultsToComboAndRejectsUnknownText)
{
    UserDefaults defaults(test::makeTemporaryFolder(QStringLiteral("diarization")) + QStringLiteral("/defaults.sqlite"));
    // Read before anything is set: an absent setting gives the combo mode.
    EXPECT_EQ(DiarizationModels::stored(defaults), M::channelPlusSortformer);
    defaults.setValue(DiarizationModels::settingsKey, QStringLiteral("sortformer_high_v2.1"));
    EXPECT_EQ(DiarizationModels::stored(defaults), M::sortformerHighContextV2_1);
    defaults.setValue(DiarizationModels::settingsKey, QStringLiteral("sortformer_high_v2_1"));
    // Unknown text gives no model and not the default, so a caller can tell an unreadable setting
    // from an absent one.
    EXPECT_FALSE(DiarizationModels::stored(defaults).has_value());
}
