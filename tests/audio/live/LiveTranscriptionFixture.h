#pragma once

// Drives a live transcriber the way capture does, but on a clock of its own: speech made by
// Festival is cut into 100 ms capture buffers (48 kHz; the system channel in stereo), handed to
// the transcriber, and after each buffer the recognizers decode, their handlers run and, every
// 150 ms of fed audio, the watchdog ticks. Audio thus goes through as fast as it is recognized.

#include "audio/speech/SynthesizedSpeech.h"

#include "audio/MacLiveParakeetTranscriber.h"
#include "audio/VoxwellService.h"
#include "audio/speech/AudioConversion.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace tanvo::test {

// The index-th 100 ms capture buffer (4,800 frames at 48 kHz, zero-padded) of a clip.
inline speech::PcmBuffer captureSlice(const std::vector<float>& samples48k, std::size_t index, std::size_t channels)
{
    speech::PcmBuffer buffer;
    buffer.sampleRate = 48000;
    std::vector<float> chunk(4800, 0.0f);
    for (std::size_t i = 0; i < 4800 && index * 4800 + i < samples48k.size(); ++i)
        chunk[i] = samples48k[index * 4800 + i];
    buffer.channels.assign(channels, chunk);
    return buffer;
}

class LiveTranscriptionFixture : public ::testing::Test {
protected:
    double clock = 1000.0;
    VoxwellService service;
    std::optional<std::vector<float>> profile;
    std::unique_ptr<MacLiveParakeetTranscriber> transcriber;
    QStringList updates;

    void make()
    {
        MacLiveParakeetTranscriber::Options options;
        options.clock = [this] { return clock; };
        options.drivesItself = false;
        options.voiceProfile = [this] { return profile; };
        options.service = &service;
        transcriber = std::make_unique<MacLiveParakeetTranscriber>(options);
        transcriber->onTranscriptUpdate = [this](const QString& text) { updates.append(text); };
    }

    void startTranscriber()
    {
        if (!transcriber)
            make();
        QCoro::waitFor(transcriber->start());
        ASSERT_TRUE(transcriber->isRunning());
    }

    QString stopTranscriber()
    {
        const QString text = QCoro::waitFor(transcriber->stop());
        settle();
        return text;
    }

    // Runs queued handlers until no commit or voice check is in flight.
    void settle()
    {
        QElapsedTimer timer;
        timer.start();
        do {
            QCoreApplication::processEvents();
            if (transcriber->pendingWorkCount() == 0)
                break;
            QThread::msleep(1);
        } while (timer.elapsed() < 20000);
        QCoreApplication::processEvents();
    }

    // Feeds both channels side by side (16 kHz clips; the shorter one padded with silence).
    void feed(const std::vector<float>& microphone, const std::vector<float>& system)
    {
        const auto mic48 = speech::resampleMono(microphone, 16000, 48000);
        const auto system48 = speech::resampleMono(system, 16000, 48000);
        const std::size_t steps = (std::max(mic48.size(), system48.size()) + 4799) / 4800;
        for (std::size_t step = 0; step < steps; ++step) {
            transcriber->appendSystemBuffer(captureSlice(system48, step, 2));
            transcriber->appendMicBuffer(captureSlice(mic48, step, 1));
            clock += 0.1;
            transcriber->processBufferedAudio();
            transcriber->waitForRecognizers();
            settle();
            sinceWatchdog += 0.1;
            while (sinceWatchdog >= 0.15 - 1e-9) {
                sinceWatchdog -= 0.15;
                transcriber->watchdogTick();
                settle();
            }
        }
    }

    double sinceWatchdog = 0;
};

// The text of all lines with a label ("You", "Remote"), joined by spaces.
inline std::string linesOf(const QString& transcript, const QString& label)
{
    QStringList texts;
    const QString prefix = QStringLiteral("**") + label + QStringLiteral(":** ");
    for (const QString& line : transcript.split(QStringLiteral("\n\n")))
        if (line.startsWith(prefix))
            texts.append(line.mid(prefix.size()));
    return texts.join(u' ').toStdString();
}

}  // namespace tanvo::test
