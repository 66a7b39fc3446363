// Live transcription speed, a plain program that prints its figures:
//  1. latency: speech fed in real time as 100 ms capture buffers (microphone 48 kHz mono, system
//     48 kHz stereo) to the streaming live transcriber running its own 80 ms loop and 150 ms
//     watchdog; for each utterance, the time from feeding its last voiced buffer to the moment its
//     final line appears in the transcript;
//  2. CPU: the same two-channel audio through both channels' recognizers as fast as they go;
//     process CPU seconds per second of audio;
//  3. the sliding-window live transcriber (the "parakeetTdtV3" engine) fed the same audio in real
//     time while other threads keep `busy` cores loaded: for each turn, the time from the end of
//     its speech until the last line holding its words appears (lines of that speaker that appear
//     before its next turn's first words could be confirmed; a line that only Stop gives counts
//     when Stop returns), how long Stop takes (three seconds after the last turn), and the word
//     error rate of the final transcript.
// Usage: bench_live_transcription [utterances per channel, default 3] [busy cores, default 4]

#include "audio/speech/SynthesizedSpeech.h"

#include "audio/MacLiveParakeetTranscriber.h"
#include "audio/VoxwellService.h"
#include "audio/speech/AudioConversion.h"
#include "audio/speech/AudioLevel.h"
#include "audio/speech/StreamingRecognizer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <sys/resource.h>

#include <QRegularExpression>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <thread>

#include "audio/MacLiveParakeetTDTTranscriber.h"

using namespace tanvo;

namespace {

const std::vector<std::string> scripts = {
    "we should meet on monday to discuss the budget",
    "please send me the report before the meeting tomorrow morning",
    "the server migration went well and nobody noticed any downtime",
    "i will follow up with the vendor about the contract renewal",
};

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

speech::PcmBuffer slice(const std::vector<float>& samples48k, std::size_t index, std::size_t channels)
{
    speech::PcmBuffer buffer;
    buffer.sampleRate = 48000;
    std::vector<float> chunk(4800, 0.0f);
    for (std::size_t i = 0; i < 4800 && index * 4800 + i < samples48k.size(); ++i)
        chunk[i] = samples48k[index * 4800 + i];
    buffer.channels.assign(channels, chunk);
    return buffer;
}

// Threads that keep `count` cores busy while they live.
class BusyCores {
public:
    explicit BusyCores(int count)
    {
        for (int i = 0; i < count; ++i)
            m_threads.emplace_back([this] {
                volatile double sink = 1.0;
                while (!m_stop.load(std::memory_order_relaxed))
                    for (int k = 0; k < 100000; ++k)
                        sink = sink * 1.0000001 + 1e-9;
            });
    }
    ~BusyCores()
    {
        m_stop = true;
        for (auto& thread : m_threads)
            thread.join();
    }

private:
    std::atomic<bool> m_stop{false};
    std::vector<std::thread> m_threads;
};

// Feeds both channels in real time (100 ms buffers), letting the event loop run between them,
// then `after` seconds more: silent buffers when `silenceAfter` (capture goes on until Stop),
// nothing otherwise.
enum class After { nothing, silence };
void feedInRealTime(MacLiveParakeetTranscribing& transcriber, const std::vector<float>& mic48,
                    const std::vector<float>& system48, const QElapsedTimer& clock, double after, After then)
{
    const std::size_t steps = (mic48.size() + 4799) / 4800;
    const std::size_t silentSteps = then == After::silence ? std::size_t(after * 10) : 0;
    const double begin = double(clock.nsecsElapsed()) / 1e9;
    for (std::size_t step = 0; step < steps + silentSteps; ++step) {
        const double due = begin + double(step) * 0.1;
        while (double(clock.nsecsElapsed()) / 1e9 < due) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::usleep(500);
        }
        transcriber.appendSystemBuffer(slice(system48, step, 2));
        transcriber.appendMicBuffer(slice(mic48, step, 1));
    }
    const double fedUntil = double(clock.nsecsElapsed()) / 1e9;
    while (then == After::nothing && double(clock.nsecsElapsed()) / 1e9 < fedUntil + after)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

std::string withoutLabels(const QString& transcript)
{
    QString text = transcript;
    text.replace(QRegularExpression(QStringLiteral("\\*\\*[^*]+:\\*\\* ")), QString());
    return text.simplified().toLower().remove(QRegularExpression(QStringLiteral("[^a-z' ]"))).toStdString();
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int utterances = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const int busyCores = argc > 2 ? std::max(0, std::atoi(argv[2])) : 4;

    // Turns: user, remote, user, remote, ... each followed by 1.5 s of silence.
    std::vector<float> microphone, system;
    std::vector<double> utteranceEnds;  // seconds into the stream where each turn's speech ends
    std::vector<double> utteranceStarts;  // and where it starts
    std::string script;  // every turn's words, in order
    for (int turn = 0; turn < 2 * utterances; ++turn) {
        const bool isUser = turn % 2 == 0;
        const std::string& words = scripts[std::size_t(turn) % scripts.size()];
        const auto speech = test::synthesize(isUser ? test::sltVoice : test::kalVoice, words);
        script += (script.empty() ? "" : " ") + words;
        auto& speaking = isUser ? microphone : system;
        auto& quiet = isUser ? system : microphone;
        speaking.insert(speaking.end(), speech.begin(), speech.end());
        quiet.insert(quiet.end(), speech.size(), 0.0f);
        // The end of voice: the last sample above the silence level.
        std::size_t last = speech.size();
        while (last > 0 && std::abs(speech[last - 1]) < 0.01f)
            --last;
        std::size_t first = 0;
        while (first < last && std::abs(speech[first]) < 0.01f)
            ++first;
        utteranceEnds.push_back(double(speaking.size() - speech.size() + last) / 16000.0);
        utteranceStarts.push_back(double(speaking.size() - speech.size() + first) / 16000.0);
        const auto pause = test::silence(1.5);
        microphone.insert(microphone.end(), pause.begin(), pause.end());
        system.insert(system.end(), pause.begin(), pause.end());
    }
    const double audioSeconds = double(microphone.size()) / 16000.0;
    const auto mic48 = speech::resampleMono(microphone, 16000, 48000);
    const auto system48 = speech::resampleMono(system, 16000, 48000);

    // 1. Latency in real time.
    VoxwellService service;
    MacLiveParakeetTranscriber::Options options;
    options.voiceProfile = [] { return std::optional<std::vector<float>>(); };
    options.service = &service;
    MacLiveParakeetTranscriber transcriber(options);
    QCoro::waitFor(transcriber.start());
    QElapsedTimer clock;
    std::vector<std::pair<bool, double>> lineTimes;  // (is a You line, when it appeared)
    qsizetype lines = 0;
    transcriber.onTranscriptUpdate = [&](const QString&) {
        const QString committed = transcriber.committedTranscript();
        const QStringList all = committed.isEmpty() ? QStringList() : committed.split(QStringLiteral("\n\n"));
        for (; lines < all.size(); ++lines)
            lineTimes.push_back({all[lines].startsWith(QStringLiteral("**You:**")), double(clock.nsecsElapsed()) / 1e9});
    };
    const std::size_t steps = (mic48.size() + 4799) / 4800;
    clock.start();
    feedInRealTime(transcriber, mic48, system48, clock, 2.0, After::nothing);
    const QString transcript = QCoro::waitFor(transcriber.stop());

    std::printf("live transcription latency (%d turns, %.1f s of two-channel audio fed in real time)\n",
                2 * utterances, audioSeconds);
    std::vector<double> delays;
    for (std::size_t i = 0; i < utteranceEnds.size(); ++i) {
        // The first line of the turn's speaker that appears after its speech ended (a turn split
        // at a pause has earlier lines too).
        const bool isYou = i % 2 == 0;
        double lineTime = -1;
        for (const auto& [you, t] : lineTimes)
            if (you == isYou && t >= utteranceEnds[i]) {
                lineTime = t;
                break;
            }
        if (lineTime < 0) {
            std::printf("  turn %zu: no final line\n", i + 1);
            continue;
        }
        delays.push_back(lineTime - utteranceEnds[i]);
        std::printf("  turn %zu (%s): end of speech %.2f s, final line %.2f s, delay %.3f s\n", i + 1,
                    i % 2 == 0 ? "You" : "Remote", utteranceEnds[i], lineTime, lineTime - utteranceEnds[i]);
    }
    if (!delays.empty()) {
        std::sort(delays.begin(), delays.end());
        std::printf("  delay median %.3f s, worst %.3f s (goal <= 1.0 s)\n", delays[delays.size() / 2], delays.back());
    }

    // 2. CPU per second of audio, both channels, as fast as the recognizers go.
    auto model = speech::prepareSpeechModel();
    speech::StreamingRecognizer micRecognizer(model);
    speech::StreamingRecognizer systemRecognizer(model);
    const double cpuBefore = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    for (std::size_t step = 0; step < steps; ++step) {
        micRecognizer.appendAudio(slice(mic48, step, 1));
        const auto systemBuffer = slice(system48, step, 2);
        if (!speech::isBelowLevel(systemBuffer, 0.008f))
            systemRecognizer.appendAudio(systemBuffer);
        micRecognizer.processBufferedAudio();
        systemRecognizer.processBufferedAudio();
    }
    micRecognizer.finish();
    systemRecognizer.finish();
    const double cpu = cpuSeconds() - cpuBefore;
    std::printf("recognition CPU: %.3f CPU s per second of audio for both channels (%.2f s CPU, %.2f s wall for %.1f s)\n",
                cpu / audioSeconds, cpu, double(wall.nsecsElapsed()) / 1e9, audioSeconds);
    std::printf("final transcript:\n%s\n", transcript.toStdString().c_str());

    // 3. The sliding-window transcriber in real time, with other work on the machine.
    {
        MacLiveParakeetTDTTranscriber window(&service);
        QCoro::waitFor(window.start());
        BusyCores busy(busyCores);
        std::vector<std::pair<bool, double>> windowLines;  // (is a You line, when it appeared)
        qsizetype seen = 0;
        QElapsedTimer windowClock;
        const auto collect = [&](double at) {
            const QString committed = window.committedTranscript();
            const QStringList all = committed.isEmpty() ? QStringList() : committed.split(QStringLiteral("\n\n"));
            for (; seen < all.size(); ++seen)
                windowLines.push_back({all[seen].startsWith(QStringLiteral("**You:**")), at});
        };
        window.onTranscriptUpdate = [&](const QString&) { collect(double(windowClock.nsecsElapsed()) / 1e9); };
        windowClock.start();
        // Capture goes on a few seconds after the last words, then the user stops.
        feedInRealTime(window, mic48, system48, windowClock, 3.0, After::silence);
        const double stopAsked = double(windowClock.nsecsElapsed()) / 1e9;
        window.onTranscriptUpdate = nullptr;
        const QString windowTranscript = QCoro::waitFor(window.stop());
        const double stopped = double(windowClock.nsecsElapsed()) / 1e9;
        collect(stopped);

        std::printf("\nsliding-window live transcription (%d turns, %.1f s fed in real time, %d other cores busy, "
                    "%u processors)\n",
                    2 * utterances, audioSeconds, busyCores, std::thread::hardware_concurrency());
        std::vector<double> windowDelays;
        for (std::size_t i = 0; i < utteranceEnds.size(); ++i) {
            const bool isYou = i % 2 == 0;
            // The speaker's next turn gives no confirmed words before its first word ended and a
            // right context followed (2 s at least after it began).
            const double until = i + 2 < utteranceStarts.size() ? utteranceStarts[i + 2] + 2.0 : stopped + 1.0;
            double last = -1;
            for (const auto& [you, t] : windowLines)
                if (you == isYou && t > utteranceStarts[i] && t <= until)
                    last = t;
            if (last < 0) {
                std::printf("  turn %zu: no line\n", i + 1);
                continue;
            }
            const double delay = std::max(0.0, last - utteranceEnds[i]);
            windowDelays.push_back(delay);
            std::printf("  turn %zu (%s): end of speech %.2f s, last line %.2f s%s, delay %.3f s\n", i + 1,
                        isYou ? "You" : "Remote", utteranceEnds[i], last, last >= stopped ? " (at Stop)" : "", delay);
        }
        if (!windowDelays.empty()) {
            std::sort(windowDelays.begin(), windowDelays.end());
            std::printf("  delay median %.3f s, worst %.3f s (goal <= 3.0 s); Stop took %.3f s (goal <= 1.0 s); "
                        "word error rate %.3f\n",
                        windowDelays[windowDelays.size() / 2], windowDelays.back(), stopped - stopAsked,
                        test::wordErrorRate(script, withoutLabels(windowTranscript)));
        }
        std::printf("final transcript:\n%s\n", windowTranscript.toStdString().c_str());
    }
    return 0;
}
