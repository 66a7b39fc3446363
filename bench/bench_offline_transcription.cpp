// Offline transcription speed, a plain program that prints its figures. A meeting of the given
// length (default 10 minutes) is synthesized: the user (Festival slt) on the microphone file and
// two remote voices (kal, ked) on the system file, with pauses, mixed into the merged AAC file
// as capture writes them; the channel files are written at 48 kHz, as capture records them, and
// once more at 16 kHz. Then, with every core:
//  0. a one-minute recording (the meeting's first minute, 48 kHz channel files) in the combo mode,
//     first, as the first recording after start-up: above all its peak memory and decoders;
//  1. the combo mode, the default after a recording (both channel files recognized, the system
//     file diarized, turns woven), on the 48 kHz channel files;
//  2. the same on the 16 kHz channel files: what the decoders and the diarizer can do without
//     the conversion to 16 kHz;
//  3. the file mode (the merged file recognized and diarized with the clustering preset).
// For each: wall-clock seconds and the real-time factor they give (audio seconds ÷ wall seconds:
// the figure measured, lower when other work shares the cores), the process CPU seconds per audio
// second, the speech decoders the recognizer held, the highest resident memory while the mode ran,
// the word error rate and a digest of the transcript text (to compare runs byte for byte). Then
// the resident memory once the transcriptions are over and their memory was handed back.
// Usage: bench_offline_transcription [minutes, default 10] [threads, default all]
//        [decoders, default the speech service's own bound]

#include "audio/offline/OfflineMeeting.h"
#include "audio/speech/SynthesizedSpeech.h"

#include "audio/AudioFiles.h"
#include "audio/VoxwellService.h"
#include "platform/MemoryRelease.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <qcoro/qcorotask.h>

#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

QByteArray loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? file.readAll().split(' ').front() : QByteArray("?");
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

// A field of /proc/self/status in megabytes ("VmRSS", "VmHWM").
double statusMegabytes(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field) && line.size() > qsizetype(std::strlen(field)) && line[qsizetype(std::strlen(field))] == ':')
            return line.mid(qsizetype(std::strlen(field)) + 1).trimmed().split(' ').front().toDouble() / 1024.0;
    return 0;
}

// Starts a new highest resident memory (VmHWM) from the present one.
void resetPeakMemory()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

QString digest(const QString& text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex().left(16));
}

// Lets the event loop and the workers run for `seconds` (the service releases its decoders and
// hands memory back on workers after a transcription).
void settle(double seconds)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < qint64(seconds * 1000)) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(20);
    }
}

// The largest number of decoders the recognizer holds while `task` runs, sampled every 20 ms.
class DecoderWatch {
public:
    explicit DecoderWatch(const VoxwellService& service) : m_service(service), m_thread([this] { watch(); }) {}
    ~DecoderWatch()
    {
        m_stop = true;
        m_thread.join();
    }
    std::size_t most() const { return m_most; }

private:
    void watch()
    {
        while (!m_stop) {
            if (const auto recognizer = m_service.fallbackRecognizer())
                m_most = std::max(m_most.load(), recognizer->decoderCount());
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    const VoxwellService& m_service;
    std::atomic<bool> m_stop{false};
    std::atomic<std::size_t> m_most{0};
    std::thread m_thread;
};

// What one transcription gave and cost.
struct Figures {
    double seconds = 0;
    double cpuPerAudioSecond = 0;
    std::size_t decoders = 0;
    double peakMegabytes = 0;
};

// Runs `transcription` (a callable giving a task) to its end with the peak memory and the
// decoders watched.
template <typename Make>
auto measure(const VoxwellService& service, double audioSeconds, Figures& figures, Make transcription)
{
    settle(1.0);
    resetPeakMemory();
    QElapsedTimer clock;
    clock.start();
    const double cpu = cpuSeconds();
    DecoderWatch watch(service);
    auto result = run(transcription());
    figures.seconds = double(clock.nsecsElapsed()) / 1e9;
    figures.cpuPerAudioSecond = (cpuSeconds() - cpu) / audioSeconds;
    figures.decoders = watch.most();
    figures.peakMegabytes = statusMegabytes("VmHWM");
    return result;
}

void printFigures(const char* mode, double audioSeconds, const Figures& figures)
{
    std::printf("%s: %.2f s wall, %.1fx real time, %.3f CPU s per audio s, %zu decoders, peak %.0f MB", mode,
                figures.seconds, audioSeconds / figures.seconds, figures.cpuPerAudioSecond, figures.decoders,
                figures.peakMegabytes);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const double minutes = argc > 1 ? std::atof(argv[1]) : 10.0;
    const unsigned threads = argc > 2 ? unsigned(std::atoi(argv[2])) : std::thread::hardware_concurrency();
    constexpr double captureRate = 48000;

    QTemporaryDir folder;
    QTemporaryDir narrowFolder;
    QTemporaryDir minuteFolder;
    test::OfflineMeeting meeting = test::makeMeeting(script(minutes * 60.0));
    test::writeMeetingFiles(meeting, folder.path(), captureRate);
    test::writeMeetingFiles(meeting, narrowFolder.path(), 16000);
    const double audioSeconds = meeting.duration();
    test::OfflineMeeting minute = test::makeMeeting(script(60.0));
    test::writeMeetingFiles(minute, minuteFolder.path(), captureRate);
    const double minuteSeconds = minute.duration();
    const std::string minuteScript = minute.script();
    // Only the files are transcribed: the tracks' samples (over 100 MB for 10 minutes) are not
    // what the service holds.
    std::vector<float>().swap(meeting.microphone);
    std::vector<float>().swap(meeting.system);
    std::vector<float>().swap(meeting.merged);
    minute = {};
    MemoryRelease::returnFreedMemory();
    std::printf("meeting: %.1f s of audio, %zu turns, %u threads; channel files at %.0f Hz (and 16 kHz)\n", audioSeconds,
                meeting.turns.size(), threads, captureRate);

    // The conversion of one 48 kHz channel file to 16 kHz alone, on one worker and on all.
    double conversionSeconds[2] = {0, 0};
    const unsigned conversionThreads[2] = {1, threads};
    for (int i = 0; i < 2; ++i) {
        QElapsedTimer conversionClock;
        conversionClock.start();
        const auto converted = AudioFiles::readMonoSamples(folder.filePath(QStringLiteral("system.caf")), 16000,
                                                           conversionThreads[i]);
        conversionSeconds[i] = double(conversionClock.nsecsElapsed()) / 1e9;
    }
    MemoryRelease::returnFreedMemory();
    std::printf("conversion of the 48 kHz system file to 16 kHz: %.2f s on 1 thread, %.2f s on %u threads\n",
                conversionSeconds[0], conversionSeconds[1], threads);

    MemoryRelease::keepFreedMemoryReturnable();
    VoxwellService service;
    service.setWorkerThreads(threads);
    if (argc > 3) {
        speech::DecoderPoolLimits limits;
        limits.maximumDecoders = std::size_t(std::max(1, std::atoi(argv[3])));
        service.setDecoderPoolLimits(limits);
    }
    run(service.prepareASR());
    settle(1.0);
    const double before = statusMegabytes("VmRSS");

    auto combo = [&service](const QTemporaryDir& files) {
        return [&service, &files] {
            return service.transcribeChannelsWithRemoteDiarization(files.filePath(QStringLiteral("mic.caf")),
                                                                   files.filePath(QStringLiteral("system.caf")),
                                                                   std::nullopt);
        };
    };
    Figures minuteFigures;
    const QString minuteText = measure(service, minuteSeconds, minuteFigures, combo(minuteFolder)).text;
    Figures comboFigures;
    const QString comboText = measure(service, audioSeconds, comboFigures, combo(folder)).text;
    Figures narrowFigures;
    const QString narrowText = measure(service, audioSeconds, narrowFigures, combo(narrowFolder)).text;
    Figures fileFigures;
    const FileTranscriptionResult file = measure(service, audioSeconds, fileFigures, [&] {
        return service.transcribeFile(folder.filePath(QStringLiteral("merged.m4a")), DiarizationModel::pyannote);
    });
    std::vector<test::LabelledSpan> spans;
    for (const auto& segment : file.speakerSegments)
        spans.push_back({segment.speakerId.toStdString(), segment.startTimeSeconds, segment.endTimeSeconds});
    settle(3.0);
    const double idle = statusMegabytes("VmRSS");

    printFigures("one-minute recording (combo mode, 48 kHz channel files)", minuteSeconds, minuteFigures);
    std::printf(", WER %.3f, text %s\n", test::wordErrorRate(minuteScript, test::transcriptWords(minuteText)),
                qPrintable(digest(minuteText)));
    printFigures("combo mode, the default (48 kHz channel files + remote diarization)", audioSeconds, comboFigures);
    std::printf(", WER %.3f, text %s\n", test::wordErrorRate(meeting.script(), test::transcriptWords(comboText)),
                qPrintable(digest(comboText)));
    printFigures("combo mode on 16 kHz channel files (no conversion)", audioSeconds, narrowFigures);
    std::printf(", WER %.3f, text %s\n", test::wordErrorRate(meeting.script(), test::transcriptWords(narrowText)),
                qPrintable(digest(narrowText)));
    printFigures("file mode (merged file + clustering diarization)", audioSeconds, fileFigures);
    std::printf(", WER %.3f, DER %.3f, text %s\n",
                test::wordErrorRate(meeting.script(), test::transcriptWords(file.transcriptText)),
                test::diarizationErrorRate(meeting.turns, spans), qPrintable(digest(file.transcriptText)));
    std::printf("resident memory: %.0f MB before, %.0f MB idle after the transcriptions (%u threads, load average %s)\n",
                before, idle, threads, qPrintable(QString::fromLatin1(loadAverage())));
    return 0;
}
