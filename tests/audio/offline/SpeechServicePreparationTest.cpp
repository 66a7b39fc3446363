// The speech service's preparations and file diarization: which preparation runs and logs what,
// the state a failure leaves, embeddings on a fresh service, and the diarization result kept.

#include "AwaitValue.h"

#include "audio/AudioFiles.h"
#include "audio/VoxwellService.h"
#include "audio/speech/SpeakerEmbedding.h"
#include "audio/speech/SynthesizedSpeech.h"
#include "platform/Log.h"
#include "support/TestEnvironment.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace tanvo;

namespace {

QString speechFile(const std::vector<std::vector<float>>& clips)
{
    static int counter = 0;
    const QString path = test::makeTemporaryFolder(QStringLiteral("prep")) + QStringLiteral("/clip%1.caf").arg(++counter);
    AudioFiles::writeMonoFile(path, test::join(clips), 16000);
    return path;
}

void prepareSortformer(VoxwellService& service, DiarizationModel model)
{
    EXPECT_FALSE(test::runToEnd(service.prepareSortformer(model)));
}

}  // namespace

TEST(SpeechServicePreparation, SortformerPresetsReplaceEachOther)
{
    VoxwellService service;
    LogCapture log;
    for (auto model : {DiarizationModel::channelBased, DiarizationModel::pyannote}) {
        QSignalSpy ready(&service, &VoxwellService::isSortformerReadyChanged);
        prepareSortformer(service, model);
        EXPECT_EQ(ready.count(), 0);
    }
    EXPECT_TRUE(log.lines().isEmpty());
    EXPECT_FALSE(service.loadedSortformerVariant());

    prepareSortformer(service, DiarizationModel::sortformerHighContextV2_1);
    prepareSortformer(service, DiarizationModel::sortformerFastV2);
    EXPECT_EQ(service.loadedSortformerVariant(), DiarizationModel::sortformerFastV2);
    EXPECT_TRUE(log.contains(QStringLiteral("🎙️ Voxwell: Downloading Sortformer Sortformer Fast v2...")));
    EXPECT_TRUE(log.contains(QStringLiteral("🎙️ Voxwell: Sortformer Sortformer Fast v2 ready!")));
    log.clear();
    prepareSortformer(service, DiarizationModel::sortformerFastV2);
    EXPECT_EQ(log.lines(), QStringList{QStringLiteral("🎙️ Voxwell: Sortformer Sortformer Fast v2 already ready")});
    // A value sharing the preset still loads anew: readiness compares values.
    log.clear();
    prepareSortformer(service, DiarizationModel::channelPlusSortformer);
    prepareSortformer(service, DiarizationModel::sortformerHighContextV2_1);
    EXPECT_EQ(log.lines().filter(QStringLiteral("Downloading Sortformer")).size(), 2);
    EXPECT_TRUE(service.isSortformerReady());
    EXPECT_EQ(service.sortformerDownloadProgress(), 1.0);
}

TEST(SpeechServicePreparation, EmbeddingOnAFreshServicePreparesTheDiarizerFirst)
{
    VoxwellService service;
    LogCapture log;
    QSignalSpy progress(&service, &VoxwellService::downloadProgressChanged);
    const auto embedding = test::awaitValue(service.extractSpeakerEmbedding(
        test::synthesize(test::sltVoice, "Please remember my voice for the next meetings.")));
    ASSERT_TRUE(embedding);
    EXPECT_EQ(embedding->size(), speech::speakerEmbeddingDimension());
    EXPECT_EQ(log.lines().mid(0, 2), (QStringList{QStringLiteral("🎙️ Voxwell: Downloading models if needed..."),
                                                  QStringLiteral("🎙️ Voxwell: Models ready!")}));
    EXPECT_TRUE(service.isReady());
    EXPECT_FALSE(service.isDownloading());
    // The progress only ever jumps to 1.
    EXPECT_EQ(progress.count(), 1);
    EXPECT_EQ(service.downloadProgress(), 1.0);

    // Too little voice gives an empty embedding, which the voice profile rejects in its own words.
    const auto empty = test::awaitValue(service.extractSpeakerEmbedding(test::silence(1)));
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());
    log.clear();
    ASSERT_FALSE(test::runToEnd(service.prepareModels()));
    EXPECT_EQ(log.lines(), QStringList{QStringLiteral("🎙️ Voxwell: Models already ready")});
}

TEST(SpeechServicePreparation, FileDiarizationKeepsItsResultAndLogsSegments)
{
    VoxwellService service;
    const QString twoVoices = speechFile({test::silence(0.3),
                                          test::synthesize(test::sltVoice, "The quarterly numbers are in and they look good."),
                                          test::silence(0.8),
                                          test::synthesize(test::kalVoice, "Great, then we can plan the launch for March."),
                                          test::silence(0.3)});
    LogCapture log;
    const auto clustered = test::awaitValue(service.diarizeFile(twoVoices, DiarizationModel::pyannote));
    ASSERT_TRUE(clustered);
    ASSERT_EQ(clustered->segments.size(), 2u);
    EXPECT_EQ(clustered->segments[0].speakerId, QStringLiteral("Speaker_0"));
    EXPECT_EQ(clustered->segments[1].speakerId, QStringLiteral("Speaker_1"));
    EXPECT_LT(clustered->segments[0].endTimeSeconds, clustered->segments[1].startTimeSeconds);
    ASSERT_TRUE(clustered->speakerDatabase);
    EXPECT_EQ(clustered->speakerDatabase->size(), 2);
    EXPECT_FALSE(clustered->segments[0].embedding.empty());
    EXPECT_FALSE(service.loadedSortformerVariant());  // the clustering path leaves the presets alone
    EXPECT_TRUE(log.contains(QStringLiteral("🎙️ Voxwell: Processing audio file with pyannote: ")));
    EXPECT_TRUE(log.contains(QStringLiteral("🎙️ Voxwell: Found 2 segments in ")));
    EXPECT_TRUE(log.contains(QStringLiteral("🎙️   Speaker_0: ")));

    log.clear();
    const auto sortformer = test::awaitValue(service.diarizeFile(twoVoices, DiarizationModel::sortformerBalancedV2));
    ASSERT_TRUE(sortformer);
    EXPECT_FALSE(sortformer->speakerDatabase);
    EXPECT_TRUE(sortformer->segments.front().embedding.empty());
    // Edges on the 80 ms frame grid.
    for (const auto& segment : sortformer->segments)
        EXPECT_NEAR(segment.startTimeSeconds / 0.08f, std::round(segment.startTimeSeconds / 0.08f), 1e-3);
    log.clear();
    ASSERT_TRUE(test::awaitValue(service.diarizeFile(twoVoices, DiarizationModel::sortformerBalancedV2)));
    EXPECT_FALSE(log.contains(QStringLiteral("Downloading Sortformer")));
    EXPECT_TRUE(log.lines().front().startsWith(QStringLiteral("🎙️ Voxwell: Processing audio file with NVIDIA Low Latency v2: ")));

    // A file without speech: no segments, a summary with 0 and no segment lines.
    log.clear();
    const auto quiet = test::awaitValue(service.diarizeFile(speechFile({test::silence(2)}), DiarizationModel::pyannote));
    ASSERT_TRUE(quiet);
    EXPECT_TRUE(quiet->segments.empty());
    EXPECT_TRUE(log.contains(QStringLiteral("🎙️ Voxwell: Found 0 segments in ")));
    EXPECT_FALSE(log.contains(QStringLiteral("🎙️   ")));

    // A failure keeps the last result.
    std::optional<DomainError> failure;
    test::awaitValue(service.diarizeFile(QStringLiteral("/nonexistent/file.caf"), DiarizationModel::pyannote), &failure);
    EXPECT_TRUE(failure);
    ASSERT_TRUE(service.lastResult());
    EXPECT_TRUE(service.lastResult()->segments.empty());
}

// Each pocketsphinx decoder holds about 95 MB: preparing loads one (a refused model fails
// there), transcriptions make more up to the bound however many threads they run on, and the
// idle ones are released after a while; a later transcription makes them again.
TEST(SpeechServicePreparation, BatchDecodersAreMadeOnDemandBoundedAndReleasedWhenIdle)
{
    VoxwellService service;
    service.setWorkerThreads(8);
    service.setDecoderPoolLimits({2, std::chrono::milliseconds(300)});
    LogCapture log;
    std::vector<double> progress;
    QObject::connect(&service, &VoxwellService::asrDownloadProgressChanged, &service,
                     [&] { progress.push_back(service.asrDownloadProgress()); });
    // The hub cannot be reached: no byte of a download ever arrives, and the built-in
    // recognizer is named as the one that serves.
    QSignalSpy receiving(&service, &VoxwellService::isASRDownloadReceivingChanged);
    ASSERT_FALSE(test::runToEnd(service.prepareASR()));
    EXPECT_EQ(receiving.count(), 0);
    EXPECT_TRUE(service.isBuiltInASRServing());
    ASSERT_TRUE(service.fallbackRecognizer());
    EXPECT_EQ(service.fallbackRecognizer()->decoderCount(), 1u);
    EXPECT_TRUE(log.contains(QStringLiteral("🎙️ Voxwell: Loading the recognition decoder (up to 2 while recordings are transcribed)…")));
    ASSERT_FALSE(progress.empty());
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(progress.back(), 1.0);

    const QString clip = speechFile({test::silence(0.3), test::synthesize(test::kalVoice, "The numbers are ready."),
                                     test::silence(0.5), test::synthesize(test::sltVoice, "Then send them today."),
                                     test::silence(0.5), test::synthesize(test::kalVoice, "We meet again on Monday."),
                                     test::silence(0.3)});
    const auto first = test::awaitValue(service.recognizeFile(clip, VoxwellService::AudioSource::system));
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->text.empty());
    EXPECT_LE(service.fallbackRecognizer()->decoderCount(), 2u);
    ASSERT_TRUE(test::waitUntil([&] { return service.fallbackRecognizer()->decoderCount() == 0; }, 5000));

    const auto again = test::awaitValue(service.recognizeFile(clip, VoxwellService::AudioSource::system));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->text, first->text);
}

// A live transcription's recognizers hold decoders of their own for the whole recording: the
// batch recognizer keeps none idle beside them, whether it was prepared before the recording
// started or while it ran; a transcription keeps none once it is over.
TEST(SpeechServicePreparation, NoBatchDecoderWaitsIdleBesideALiveTranscription)
{
    const QString clip = speechFile({test::silence(0.3), test::synthesize(test::kalVoice, "The numbers are ready."),
                                     test::silence(0.3)});
    for (const bool preparedFirst : {true, false}) {
        SCOPED_TRACE(preparedFirst ? "prepared before the recording" : "prepared while it runs");
        VoxwellService service;
        if (preparedFirst) {
            ASSERT_FALSE(test::runToEnd(service.prepareASR()));
            ASSERT_EQ(service.fallbackRecognizer()->decoderCount(), 1u);
        }
        auto live = test::awaitValue(service.makeStreamingManager());
        ASSERT_TRUE(live && *live);
        auto remote = test::awaitValue(service.makeStreamingManager(VoxwellService::DecoderLoading::onFirstAudio));
        ASSERT_TRUE(remote && *remote);
        EXPECT_TRUE((*live)->hasDecoder());
        EXPECT_FALSE((*remote)->hasDecoder());
        if (!preparedFirst)
            ASSERT_FALSE(test::runToEnd(service.prepareASR()));
        const auto batch = service.fallbackRecognizer();
        ASSERT_TRUE(batch);
        EXPECT_TRUE(test::waitUntil([&] { return batch->decoderCount() == 0; }, 5000));

        // A recording transcribed loads what it needs and keeps none.
        const auto text = test::awaitValue(service.transcribeChannels(clip, std::nullopt));
        ASSERT_TRUE(text);
        EXPECT_FALSE(text->text.isEmpty());
        EXPECT_TRUE(test::waitUntil([&] { return batch->decoderCount() == 0; }, 5000));

        // Once the live ones are gone, the same again, with the same text.
        live->reset();
        remote->reset();
        EXPECT_EQ(test::awaitValue(service.transcribeChannels(clip, std::nullopt))->text, text->text);
        EXPECT_TRUE(test::waitUntil([&] { return batch->decoderCount() == 0; }, 5000));
    }
}

TEST(SpeechServicePreparation, MissingRecognitionModelFailsTheTranscriptionCleanly)
{
    VoxwellService service;
    service.setModelFolder(test::makeTemporaryFolder(QStringLiteral("no-model")));
    std::optional<DomainError> failure;
    test::awaitValue(service.transcribeFile(QStringLiteral("/nonexistent.m4a"), DiarizationModel::pyannote), &failure);
    ASSERT_TRUE(failure);
    EXPECT_FALSE(service.isTranscribing());
    EXPECT_EQ(service.transcribeStage(), QString());
    EXPECT_FALSE(service.isASRDownloading());
    EXPECT_FALSE(service.isASRReady());
    EXPECT_EQ(service.errorMessage(), QString());

    // A recognizer is needed before a file can be recognized at all.
    test::awaitValue(service.recognizeFile(QStringLiteral("/nonexistent.m4a"), VoxwellService::AudioSource::system), &failure);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->description(), QStringLiteral("Voxwell not initialized. Call prepareModels() first."));
}
