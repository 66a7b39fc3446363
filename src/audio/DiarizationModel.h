#pragma once

#include <QString>

#include <optional>
#include <span>

namespace tanvo {

class UserDefaults;

// How a finished recording is split into speakers: the channel modes use the separate microphone
// and system files, the combo modes further split the remote side, the others diarize the mixed
// file. Stored under "diarizationModel" as the raw value.
enum class DiarizationModel {
    channelBased,
    channelPlusSortformer,
    channelPlusSortformerVoiceProfileExperimental,
    pyannote,
    sortformerFastV2,
    sortformerFastV2_1,
    sortformerBalancedV2,
    sortformerBalancedV2_1,
    sortformerHighContextV2,
    sortformerHighContextV2_1,
};

// A streaming end-to-end diarizer configuration. Frame counts are in 80 ms frames of 16 kHz mono
// audio (400-sample mel window, 160-sample stride, 128 mel bands, subsampled 8 times).
struct SortformerConfig {
    enum class Preset { fast, balanced, highContext };
    enum class Generation { v2, v2_1 };

    Preset preset = Preset::fast;
    Generation generation = Generation::v2;
    int chunkFrames = 0;
    int leftContextFrames = 0;
    int rightContextFrames = 0;
    int fifoLength = 0;
    int speakerCacheLength = 0;
    int cacheUpdatePeriod = 0;

    static constexpr int maxSpeakers = 4;
    static constexpr int sampleRate = 16000;
    static constexpr int frameMilliseconds = 80;
    static constexpr int melWindow = 400;
    static constexpr int melStride = 160;
    static constexpr int melBands = 128;
    static constexpr int subsampling = 8;

    static SortformerConfig make(Preset preset, Generation generation);
    // Frames from a sample entering a chunk until it is decided (chunk plus right context).
    int latencyFrames() const { return chunkFrames + rightContextFrames; }

    bool operator==(const SortformerConfig&) const = default;
};

namespace DiarizationModels {

inline const QString settingsKey = QStringLiteral("diarizationModel");
constexpr DiarizationModel defaultModel = DiarizationModel::channelPlusSortformer;

// The ten values in the order the settings picker shows them.
std::span<const DiarizationModel> allCases();

QString rawValue(DiarizationModel model);
// The value of a stored text, matched exactly; none for any other text.
std::optional<DiarizationModel> fromRawValue(const QString& raw);
QString displayName(DiarizationModel model);
// Which recognizer transcribes the channels of the channel modes after a recording.
enum class Recognizer { parakeet, builtIn };
// The display name with the recognizer that really serves: the channel modes name Parakeet
// while it transcribes, the built-in PocketSphinx recognizer while it stands in
// ("PocketSphinx + Sortformer (You vs Multiple Remote)"); the other modes name none.
QString displayName(DiarizationModel model, Recognizer serving);
QString descriptionText(DiarizationModel model);

// Needs the separate microphone and system files; the microphone is always "You".
bool isChannelBased(DiarizationModel model);
// A combo mode: the end-to-end diarizer splits the system channel into remote speakers.
bool usesRemoteSortformer(DiarizationModel model);
// The end-to-end diarizer preset of a value, none for channelBased and pyannote.
std::optional<SortformerConfig> sortformerConfig(DiarizationModel model);

// The setting: the default when nothing is stored, none when the stored text is no raw value.
std::optional<DiarizationModel> stored(const UserDefaults& defaults);

}  // namespace DiarizationModels

inline size_t qHash(DiarizationModel model, size_t seed = 0)
{
    return size_t(model) ^ seed;
}

}  // namespace tanvo
