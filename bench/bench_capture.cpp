// CPU cost of a live recording: how much processor time capture takes per second of captured
// audio, measured on a real sound server (a private one from scripts/with-pulseaudio when none
// is given) while both channels carry sound. Two set-ups:
//   plain    — plain microphone + per-stream system mix ("tarvel_style"), with a live
//              transcriber attached (every buffer copied and handed to the main thread);
//   aec      — echo-cancelled microphone (WebRTC, far end = output monitor) + the "legacy"
//              system path encoding AAC, with the speech request attached.
// Prints CPU seconds per audio second (the share of one core) for each.

#include "audio/CaptureEngine.h"
#include "audio/MacLiveParakeetTranscribing.h"
#include "audio/SpeechRecognition.h"
#include "audio/pulse/PulseContext.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <qcoro/qcorotask.h>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace tanvo;

namespace {

double processCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

QString run(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("pactl"), arguments);
    process.waitForFinished();
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// Plays a tone-and-noise signal into a sink from a child process for the whole measurement.
QProcess* startSource(const QString& sink, double frequency)
{
    auto* process = new QProcess;
    process->start(QStringLiteral("sh"),
                   {QStringLiteral("-c"), QStringLiteral("sox -n -t wav -r 48000 -c 2 - synth 30 sine %1 tremolo 3 60 vol 0.3 | "
                                                         "paplay --device=%2")
                                              .arg(frequency)
                                              .arg(sink)});
    process->waitForStarted();
    return process;
}

void spin(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
}

void measure(const char* name, CaptureEngine::MicMode micMode, bool legacy, const QString& folder, int seconds)
{
    CaptureEngine engine(QDir(folder).filePath(QStringLiteral("mic_%1.caf").arg(QLatin1String(name))),
                         QDir(folder).filePath(QStringLiteral("sys_%1.%2").arg(QLatin1String(name), legacy ? QStringLiteral("m4a") : QStringLiteral("caf"))),
                         micMode, legacy, !legacy, 4.0f);
    std::atomic<long> handedOver{0};
    if (!legacy) {
        // What the service does for a live transcriber: a deep copy per buffer, queued to the main thread.
        auto hand = [&handedOver](const speech::PcmBuffer& buffer) {
            speech::PcmBuffer copy = buffer;
            QMetaObject::invokeMethod(QCoreApplication::instance(), [&handedOver, copy = std::move(copy)] { handedOver += long(copy.frameCount()); },
                                      Qt::QueuedConnection);
        };
        engine.setOnMicAudioBuffer(hand);
        engine.setOnSystemAudioBuffer(hand);
    } else {
        auto request = std::make_shared<SpeechAudioBufferRecognitionRequest>();
        request->setConsumer([&handedOver](const speech::PcmBuffer& buffer) { handedOver += long(buffer.frameCount()); });
        engine.setRecognitionRequest(request);
    }
    engine.setOnMicLevel([](float) {});
    engine.setOnSystemLevel([](float) {});
    if (micMode == CaptureEngine::MicMode::aec)
        engine.startAECMic();
    else
        engine.startStandardMic();
    if (legacy)
        QCoro::waitFor(engine.startLegacySystemAudio());
    else
        QCoro::waitFor(engine.startTarvelStyleSystemAudio());
    spin(500);
    const double cpuBefore = processCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    spin(seconds * 1000);
    const double cpu = processCpuSeconds() - cpuBefore;
    const double audioSeconds = double(wall.elapsed()) / 1000.0;
    QCoro::waitFor(engine.stop());
    std::printf("%-6s %5.1f s captured, CPU %.3f s: %.4f CPU s per audio s (%.2f %% of one core); %ld frames handed on\n", name,
                audioSeconds, cpu, cpu / audioSeconds, 100.0 * cpu / audioSeconds, handedOver.load());
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("PULSE_SERVER") && qEnvironmentVariableIsEmpty("TANVO_BENCH_CHILD")) {
        // No sound server given: run under a private one.
        setenv("TANVO_BENCH_CHILD", "1", 1);
        const std::string script = std::string(TANVO_SOURCE_DIR) + "/scripts/with-pulseaudio";
        std::vector<char*> arguments = {const_cast<char*>(script.c_str())};
        for (int i = 0; i < argc; ++i)
            arguments.push_back(argv[i]);
        arguments.push_back(nullptr);
        execv(script.c_str(), arguments.data());
        std::perror("with-pulseaudio");
        return 1;
    }
    QCoreApplication application(argc, argv);
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 10;
    const QString tag = QString::number(QCoreApplication::applicationPid());
    const QString micSink = QStringLiteral("bench_mic_") + tag, speakers = QStringLiteral("bench_speakers_") + tag;
    const QString micModule = run({QStringLiteral("load-module"), QStringLiteral("module-null-sink"), QStringLiteral("sink_name=") + micSink});
    const QString speakersModule = run({QStringLiteral("load-module"), QStringLiteral("module-null-sink"), QStringLiteral("sink_name=") + speakers});
    qputenv("PULSE_SINK", speakers.toUtf8());
    qputenv("PULSE_SOURCE", (micSink + QStringLiteral(".monitor")).toUtf8());
    QTemporaryDir folder;
    QProcess* micSource = startSource(micSink, 220);
    QProcess* systemSource = startSource(speakers, 330);
    spin(500);
    measure("plain", CaptureEngine::MicMode::standard, false, folder.path(), seconds);
    measure("aec", CaptureEngine::MicMode::aec, true, folder.path(), seconds);
    micSource->kill();
    systemSource->kill();
    micSource->waitForFinished();
    systemSource->waitForFinished();
    run({QStringLiteral("unload-module"), micModule});
    run({QStringLiteral("unload-module"), speakersModule});
    return 0;
}
