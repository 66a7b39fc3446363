// Recognition and diarization accuracy on voices the speaker embedding was not fitted on, a plain
// program that prints its figures. Four three-person meetings (eleven turns: the user on the
// microphone file, two remote voices on the system file, speeds varying from turn to turn) are
// made from the held-out voices of the test helpers and run through the offline modes:
//  - the merged file recognized several times in one process (word error rate, lowest and
//    highest: equal when recognition is reproducible) and the recognizer's confidence;
//  - the two channel files recognized apart and woven (word error rate);
//  - the merged file diarized with the clustering preset and the high-context end-to-end preset,
//    and the system file with the combo preset: diarization error rate, the number of speakers
//    found against the true number, and how many scripted turns change label part-way.
// Usage: bench_speech_accuracy [repeats, default 4] [threads, default all]

#include "audio/offline/OfflineMeeting.h"
#include "audio/speech/SynthesizedSpeech.h"

#include "audio/VoxwellService.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <thread>

using namespace tanvo;
using Channel = test::MeetingTurn::Channel;

namespace {

const std::vector<std::string> lines = {
    "Thanks for joining, let us go through the launch plan.",
    "The design review is done and the team signed off yesterday.",
    "I am worried about the testing schedule for the mobile app.",
    "We found three bugs in the payment screen last week.",
    "Can you share the numbers from the customer survey?",
    "Most customers liked the new layout. Some asked for a dark theme.",
    "The contract with the hosting company ends in June.",
    "I will ask finance whether we can extend it for a year.",
    "Please send the updated timeline to everyone by Wednesday.",
    "Marketing wants the press release ready two weeks before launch.",
    "Good, then we meet again next Tuesday at ten.",
};

struct Cast {
    std::string user;
    std::string remoteA;
    std::string remoteB;
};

std::vector<test::MeetingTurn> script(const Cast& cast)
{
    // Who speaks each line: the user opens and closes; the remote voices alternate in between.
    const char order[] = {'u', 'a', 'b', 'a', 'u', 'b', 'a', 'u', 'b', 'a', 'u'};
    const int speeds[] = {170, 150, 185, 200, 160, 175, 190, 155, 165, 180, 170};
    std::vector<test::MeetingTurn> turns;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& voice = order[i] == 'u' ? cast.user : order[i] == 'a' ? cast.remoteA : cast.remoteB;
        turns.push_back({order[i] == 'u' ? Channel::microphone : Channel::system, test::atSpeed(voice, speeds[i]),
                         lines[i], i == 0 ? 0.5 : 0.6 + 0.1 * double(i % 4)});
    }
    return turns;
}

template <typename T>
T run(QCoro::Task<T> task)
{
    return QCoro::waitFor(std::move(task));
}

std::vector<test::ScriptedTurn> ofChannel(const std::vector<test::ScriptedTurn>& turns, Channel channel)
{
    std::vector<test::ScriptedTurn> kept;
    for (const auto& turn : turns)
        if (turn.channel == channel)
            kept.push_back(turn);
    return kept;
}

struct DiarizationFigures {
    double der = 0;
    std::size_t speakers = 0;
    int splitTurns = 0;  // scripted turns whose speech carries more than one label
};

// The speaker of a scripted turn: its voice without the speed it spoke that turn at.
std::vector<test::ScriptedTurn> bySpeaker(std::vector<test::ScriptedTurn> turns)
{
    for (auto& turn : turns)
        turn.voice = turn.voice.substr(0, turn.voice.rfind('/'));
    return turns;
}

DiarizationFigures measure(const std::vector<test::ScriptedTurn>& scripted, const DiarizationResult& result)
{
    DiarizationFigures figures;
    const auto truth = bySpeaker(scripted);
    std::vector<test::LabelledSpan> spans;
    std::set<QString> speakers;
    for (const auto& segment : result.segments) {
        spans.push_back({segment.speakerId.toStdString(), segment.startTimeSeconds, segment.endTimeSeconds});
        speakers.insert(segment.speakerId);
    }
    figures.der = test::diarizationErrorRate(truth, spans);
    figures.speakers = speakers.size();
    for (const auto& turn : truth) {
        std::set<QString> labels;
        for (const auto& segment : result.segments) {
            const double overlap = std::min<double>(turn.end, segment.endTimeSeconds) -
                                   std::max<double>(turn.start, segment.startTimeSeconds);
            if (overlap > 0.2)
                labels.insert(segment.speakerId);
        }
        if (labels.size() > 1)
            ++figures.splitTurns;
    }
    return figures;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 4;
    const unsigned threads = argc > 2 ? unsigned(std::atoi(argv[2])) : std::thread::hardware_concurrency();
    const auto voices = test::heldOutVoices();
    const std::vector<Cast> casts = {
        {voices[4], voices[7], voices[8]},
        {voices[5], voices[6], voices[9]},
        {voices[1], voices[0], voices[2]},
        {voices[10], voices[3], voices[11]},
    };

    VoxwellService service;
    service.setWorkerThreads(threads);
    run(service.prepareASR());
    std::printf("held-out voices, %d recognitions of each merged file, %u threads\n", repeats, threads);
    std::printf("%-4s %-13s %-7s %-9s | %-22s | %-22s | %-22s\n", "", "file WER", "conf", "chan WER",
                "clustering DER/spk/split", "high-context DER/spk/split", "combo remote DER/spk/split");
    double sums[8] = {};
    for (std::size_t m = 0; m < casts.size(); ++m) {
        QTemporaryDir folder;
        const auto meeting = test::makeMeeting(script(casts[m]));
        test::writeMeetingFiles(meeting, folder.path());
        const QString merged = folder.filePath(QStringLiteral("merged.m4a"));
        double lowest = 1e9, highest = -1, confidence = 0;
        for (int r = 0; r < repeats; ++r) {
            const auto recognition = run(service.recognizeFile(merged, VoxwellService::AudioSource::system));
            const double wer = test::wordErrorRate(meeting.script(), recognition.text);
            lowest = std::min(lowest, wer);
            highest = std::max(highest, wer);
            confidence += recognition.confidence / double(repeats);
        }
        const QString woven = run(service.transcribeChannels(folder.filePath(QStringLiteral("mic.caf")),
                                                             folder.filePath(QStringLiteral("system.caf")))).text;
        const double channelWer = test::wordErrorRate(meeting.script(), test::transcriptWords(woven));
        const auto clustering = measure(meeting.turns, run(service.diarizeFile(merged, DiarizationModel::pyannote)));
        const auto highContext =
            measure(meeting.turns, run(service.diarizeFile(merged, DiarizationModel::sortformerHighContextV2_1)));
        const auto remote = measure(ofChannel(meeting.turns, Channel::system),
                                    run(service.diarizeFile(folder.filePath(QStringLiteral("system.caf")),
                                                            DiarizationModel::channelPlusSortformer)));
        std::printf("M%-3zu %.3f-%.3f   %.3f   %.3f     | %.3f / %zu of 3 / %d      | %.3f / %zu of 3 / %d      | %.3f / %zu of 2 / %d\n",
                    m + 1, lowest, highest, confidence, channelWer, clustering.der, clustering.speakers,
                    clustering.splitTurns, highContext.der, highContext.speakers, highContext.splitTurns, remote.der,
                    remote.speakers, remote.splitTurns);
        const double values[8] = {lowest, highest, confidence, channelWer, clustering.der, highContext.der, remote.der,
                                  double(clustering.splitTurns + highContext.splitTurns + remote.splitTurns)};
        for (int i = 0; i < 8; ++i)
            sums[i] += values[i] / double(casts.size());
    }
    std::printf("mean %.3f-%.3f   %.3f   %.3f     | DER %.3f               | DER %.3f               | DER %.3f  (split turns per meeting %.2f)\n",
                sums[0], sums[1], sums[2], sums[3], sums[4], sums[5], sums[6], sums[7]);
    std::printf("casts: ");
    for (const auto& cast : casts)
        std::printf("[%s | %s, %s] ", cast.user.c_str(), cast.remoteA.c_str(), cast.remoteB.c_str());
    std::printf("\n");
    return 0;
}
