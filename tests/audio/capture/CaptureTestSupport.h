#pragma once

// Helpers of the capture tests: private null sinks on the test sound server, speech made by
// Festival at run time, playback with paplay, and sample statistics.

#include "audio/AudioFiles.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <cmath>
#include <memory>
#include <vector>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace tanvo::test {

inline QString runTool(const QString& program, const QStringList& arguments, int* exitCode = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(60000);
    if (exitCode)
        *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// Two null sinks of this test program: what is played into `microphoneSink` is what the
// microphone hears (its monitor is this process's default source), `speakersSink` is this
// process's default output. PULSE_SINK / PULSE_SOURCE make them the defaults for this process.
class PulseTestDevices {
public:
    explicit PulseTestDevices(const QString& tag = QStringLiteral("a"), const QString& speakerProperties = {})
    {
        const QString suffix = QString::number(QCoreApplication::applicationPid()) + QLatin1Char('_') + tag;
        microphoneSink = QStringLiteral("tanvo_test_mic_") + suffix;
        speakersSink = QStringLiteral("tanvo_test_speakers_") + suffix;
        microphoneModule = load(microphoneSink, {});
        speakersModule = load(speakersSink, speakerProperties);
        qputenv("PULSE_SINK", speakersSink.toUtf8());
        qputenv("PULSE_SOURCE", (microphoneSink + QStringLiteral(".monitor")).toUtf8());
    }
    ~PulseTestDevices()
    {
        unloadMicrophone();
        if (!speakersModule.isEmpty())
            runTool(QStringLiteral("pactl"), {QStringLiteral("unload-module"), speakersModule});
        qunsetenv("PULSE_SINK");
        qunsetenv("PULSE_SOURCE");
    }
    void unloadMicrophone()
    {
        if (!microphoneModule.isEmpty())
            runTool(QStringLiteral("pactl"), {QStringLiteral("unload-module"), microphoneModule});
        microphoneModule.clear();
    }
    bool isReady() const { return !microphoneModule.isEmpty() && !speakersModule.isEmpty(); }

    QString microphoneSink, speakersSink, microphoneModule, speakersModule;

private:
    static QString load(const QString& name, const QString& properties)
    {
        QStringList arguments = {QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                                 QStringLiteral("sink_name=") + name, QStringLiteral("rate=48000")};
        if (!properties.isEmpty())
            arguments << QStringLiteral("sink_properties=") + properties;
        return runTool(QStringLiteral("pactl"), arguments);
    }
};

// A WAV file of `text` spoken by Festival ("slt" or "kal"), made once per test program.
inline QString speechFile(const QString& text, const QString& voice = QStringLiteral("slt"))
{
    static int counter = 0;
    const QString path = QDir(temporaryHome()).filePath(QStringLiteral("speech_%1.wav").arg(++counter));
    const QString voiceCall = voice == QLatin1String("kal") ? QStringLiteral("(voice_kal_diphone)")
                                                            : QStringLiteral("(voice_cmu_us_slt_arctic_hts)");
    const QString input = QDir(temporaryHome()).filePath(QStringLiteral("speech_%1.txt").arg(counter));
    QFile file(input);
    file.open(QIODevice::WriteOnly);
    file.write(text.toUtf8());
    file.close();
    int code = 0;
    runTool(QStringLiteral("text2wave"), {QStringLiteral("-eval"), voiceCall, QStringLiteral("-o"), path, input}, &code);
    EXPECT_EQ(code, 0) << "text2wave failed";
    return path;
}

// Plays a file into a sink; the returned process finishes when it has been played.
inline std::unique_ptr<QProcess> startPlaying(const QString& path, const QString& sink)
{
    auto process = std::make_unique<QProcess>();
    process->start(QStringLiteral("paplay"), {QStringLiteral("--device=") + sink, path});
    process->waitForStarted(5000);
    return process;
}

inline void play(const QString& path, const QString& sink)
{
    auto process = startPlaying(path, sink);
    process->waitForFinished(60000);
}

inline double rms(const std::vector<float>& samples, std::size_t begin = 0, std::size_t end = std::size_t(-1))
{
    end = std::min(end, samples.size());
    if (begin >= end)
        return 0.0;
    double sum = 0;
    for (std::size_t i = begin; i < end; ++i)
        sum += double(samples[i]) * samples[i];
    return std::sqrt(sum / double(end - begin));
}

// Keeps the Qt event loop running for `ms` milliseconds (queued level reports, timers).
inline void spin(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
}

inline bool soundServerReachable()
{
    int code = 0;
    runTool(QStringLiteral("pactl"), {QStringLiteral("info")}, &code);
    return code == 0;
}

// Sets TMPDIR to a fresh folder of this test so that its temporary files can be counted.
inline QString privateTemporaryFolder(const QString& name)
{
    const QString folder = makeTemporaryFolder(name);
    qputenv("TMPDIR", folder.toUtf8());
    return folder;
}

// QCoro::waitFor never returns when the task throws; this rethrows the task's exception instead.
inline void await(QCoro::Task<void> task)
{
    std::exception_ptr failure;
    auto wrapper = [](QCoro::Task<void> task, std::exception_ptr* failure) -> QCoro::Task<void> {
        try {
            co_await task;
        } catch (...) {
            *failure = std::current_exception();
        }
    };
    QCoro::waitFor(wrapper(std::move(task), &failure));
    if (failure)
        std::rethrow_exception(failure);
}

template <typename T>
T await(QCoro::Task<T> task)
{
    std::exception_ptr failure;
    std::optional<T> result;
    auto wrapper = [](QCoro::Task<T> task, std::exception_ptr* failure, std::optional<T>* result) -> QCoro::Task<void> {
        try {
            result->emplace(co_await task);
        } catch (...) {
            *failure = std::current_exception();
        }
    };
    QCoro::waitFor(wrapper(std::move(task), &failure, &result));
    if (failure)
        std::rethrow_exception(failure);
    return std::move(*result);
}

}  // namespace tanvo::test
