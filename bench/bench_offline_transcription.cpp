// Offline transcription speed, a plain program that prints its figures. A meeting of the given
// length (default 10 minutes) is synthesized: the user (Festival slt) on the microphone file and
// two remote voices (kal, ked) on the system file, with pauses, mixed into the merged AAC file
// as capture writes them. Then, with every core:
//  1. the combo mode (both channel files recognized, the system file diarized, turns woven);
//  2. the file mode (the merged file recognized and diarized with the clustering preset).
// For each: wall-clock seconds, the real-time factor (audio seconds ÷ wall seconds), and the
// process CPU seconds per audio second, with the factor all cores would give at that cost on an
// otherwise idle machine (threads ÷ CPU per audio second; the wall figure drops when other work
// shares the cores).
// Usage: bench_offline_transcription [minutes, default 10] [threads, default all]

#include "audio/offline/OfflineMeeting.h"
#include "audio/speech/SynthesizedSpeech.h"

#include "audio/VoxwellService.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

using namespace tanvo;
using Channel = test::MeetingTurn::Channel;

namespace {

const std::vector<std::string> userLines = {
    "Let us start with the budget for the next quarter.",
    "Please finish the review before Thursday.",
    "I will follow up with the vendor about the contract renewal.",
    "Can we move the launch to the second week of March?",
};
const std::vector<std::string> remoteLines = {
    "The budget is ready and the numbers look good.",
    "I still need to review the travel expenses.",
    "The server migration went well and nobody noticed any downtime.",
    "I can help with the review this afternoon.",
    "We should meet on Monday to discuss the schedule.",
};

std::vector<test::MeetingTurn> script(double seconds)
{
    std::vector<test::MeetingTurn> turns;
    double length = 0;
    for (std::size_t i = 0; length < seconds; ++i) {
        const bool user = i % 3 == 0;
        const std::string& text = user ? userLines[(i / 3) % userLines.size()] : remoteLines[i % remoteLines.size()];
        const std::string& voice = user ? test::sltVoice : (i % 3 == 1 ? test::kalVoice : test::kedVoice);
        turns.push_back({user ? Channel::microphone : Channel::system, voice, text, 0.8});
        length += 0.8 + double(test::synthesize(voice, text).size()) / 16000.0;
    }
    return turns;
}

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

template <typename T>
T run(QCoro::Task<T> task)
{
    return QCoro::waitFor(std::move(task));
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const double minutes = argc > 1 ? std::atof(argv[1]) : 10.0;
    const unsigned threads = argc > 2 ? unsigned(std::atoi(argv[2])) : std::thread::hardware_concurrency();

    QTemporaryDir folder;
    const test::OfflineMeeting meeting = test::makeMeeting(script(minutes * 60.0));
    test::writeMeetingFiles(meeting, folder.path());
    const double audioSeconds = meeting.duration();
    std::printf("meeting: %.1f s of audio, %zu turns, %u threads\n", audioSeconds, meeting.turns.size(), threads);

    VoxwellService service;
    service.setWorkerThreads(threads);
    run(service.prepareASR());

    QElapsedTimer clock;
    clock.start();
    double cpu = cpuSeconds();
    const QString combo = run(service.transcribeChannelsWithRemoteDiarization(
        folder.filePath(QStringLiteral("mic.caf")), folder.filePath(QStringLiteral("system.caf")), std::nullopt)).text;
    const double comboSeconds = double(clock.nsecsElapsed()) / 1e9;
    const double comboCpu = (cpuSeconds() - cpu) / audioSeconds;
    const double comboWer = test::wordErrorRate(meeting.script(), test::transcriptWords(combo));

    clock.restart();
    cpu = cpuSeconds();
    const FileTranscriptionResult file = run(service.transcribeFile(folder.filePath(QStringLiteral("merged.m4a")),
                                                                    DiarizationModel::pyannote));
    const double fileSeconds = double(clock.nsecsElapsed()) / 1e9;
    const double fileCpu = (cpuSeconds() - cpu) / audioSeconds;
    std::vector<test::LabelledSpan> spans;
    for (const auto& segment : file.speakerSegments)
        spans.push_back({segment.speakerId.toStdString(), segment.startTimeSeconds, segment.endTimeSeconds});

    std::printf("combo mode (two channels + remote diarization): %.2f s wall, %.1fx real time, "
                "%.3f CPU s per audio s (%.1fx on %u idle cores), WER %.3f\n",
                comboSeconds, audioSeconds / comboSeconds, comboCpu, threads / comboCpu, threads, comboWer);
    std::printf("file mode (merged file + clustering diarization): %.2f s wall, %.1fx real time, "
                "%.3f CPU s per audio s (%.1fx on %u idle cores), WER %.3f, DER %.3f\n",
                fileSeconds, audioSeconds / fileSeconds, fileCpu, threads / fileCpu, threads,
                test::wordErrorRate(meeting.script(), test::transcriptWords(file.transcriptText)),
                test::diarizationErrorRate(meeting.turns, spans));
    return 0;
}
