#pragma once

#include <QString>

namespace tanvo {

class MacAudioCaptureService;

// What the co-pilot reads of the running recording: whether one runs, its elapsed time and its
// live transcript (one "**You:**" or "**Remote:**" turn per line). Read on the main thread.
class LiveCaptureSource {
public:
    virtual ~LiveCaptureSource() = default;
    virtual bool isCapturing() const = 0;
    virtual double duration() const = 0;  // seconds recorded
    virtual QString currentTranscript() const = 0;
};

// The application's capture service as the co-pilot reads it.
class CaptureServiceSource final : public LiveCaptureSource {
public:
    explicit CaptureServiceSource(MacAudioCaptureService& capture) : m_capture(capture) {}
    bool isCapturing() const override;
    double duration() const override;
    QString currentTranscript() const override;

private:
    MacAudioCaptureService& m_capture;
};

}  // namespace tanvo
