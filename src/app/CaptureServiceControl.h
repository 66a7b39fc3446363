#pragma once

#include "app/CaptureControl.h"

namespace tanvo {

// The shell's view of the meeting recording, published from the audio-capture service and the
// meeting detail's recording controller: a recording counts as running until its audio is stored
// with its meeting, so quitting right after Stop still waits for it. Pause and resume go to the
// capture service; keeping the recording before the process ends goes to the controller.
class CaptureServiceControl : public MacCaptureControl {
    Q_OBJECT

public:
    explicit CaptureServiceControl(QObject* parent = nullptr);

    void pauseCapture() override;
    bool resumeCapture(QString* error) override;
    void stopKeepingRecording(std::function<void()> done) override;
    void dismissRecordingNotice() override;

private:
    void publish();
};

}  // namespace tanvo
