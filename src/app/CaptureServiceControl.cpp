/*
 * Joins the audio-capture service and the recording controller into the single state that the
 * shell reads. A change signal from either side leads to publish(), which rebuilds the whole state
 * from both, and setState() then emits only for what differs. Actions go the other way and are
 * forwarded to whichever of the two owns them.
 */
#include "app/CaptureServiceControl.h"

#include "audio/MacAudioCaptureService.h"
#include "platform/DomainError.h"
#include "platform/Ids.h"
#include "views/meetingdetail/MeetingRecordingController.h"

namespace tanvo {

CaptureServiceControl::CaptureServiceControl(QObject* parent) : MacCaptureControl(parent)
{
    MacAudioCaptureService* capture = &MacAudioCaptureService::shared();
    for (auto signal : {&MacAudioCaptureService::isCapturingChanged, &MacAudioCaptureService::isPausedChanged,
                        &MacAudioCaptureService::durationChanged, &MacAudioCaptureService::activeMeetingIDChanged,
                        &MacAudioCaptureService::isFinalizingTranscriptionChanged, &MacAudioCaptureService::finalizeStatusChanged})
        connect(capture, signal, this, &CaptureServiceControl::publish);
    MeetingRecordingController* controller = &MeetingRecordingController::shared();
    connect(controller, &MeetingRecordingController::hasRecordingToKeepChanged, this, &CaptureServiceControl::publish);
    connect(controller, &MeetingRecordingController::noticeChanged, this,
            [this, controller] { setRecordingNotice(controller->notice()); });
    // The connections report only later changes, so the notice and the state present now are read
    // once here.
    setRecordingNotice(controller->notice());
    publish();
}

void CaptureServiceControl::publish()
{
    const MacAudioCaptureService& capture = MacAudioCaptureService::shared();
    State state;
    // This comes from the controller, not from the capture service: it has to stay true until the
    // audio is kept, because the quit path waits only while isCapturing() is true.
    state.isCapturing = MeetingRecordingController::shared().hasRecordingToKeep();
    state.isPaused = capture.isPaused();
    state.duration = capture.duration();
    state.activeMeetingID = capture.activeMeetingID() ? uuidText(*capture.activeMeetingID()) : QString();
    state.isFinalizingTranscription = capture.isFinalizingTranscription();
    state.finalizeStatus = capture.finalizeStatus();
    setState(state);
}

void CaptureServiceControl::pauseCapture()
{
    MacAudioCaptureService::shared().pauseCapture();
}

bool CaptureServiceControl::resumeCapture(QString* error)
{
    try {
        // The service reports failure by throwing; here it becomes a false result, and the text is
        // written only when the caller passed a place for it.
        MacAudioCaptureService::shared().resumeCapture();
    } catch (const std::exception& failure) {
        if (error)
            *error = errorDescription(failure);
        return false;
    }
    return true;
}

void CaptureServiceControl::stopKeepingRecording(std::function<void()> done)
{
    MeetingRecordingController::shared().stopKeepingRecording(std::move(done));
}

void CaptureServiceControl::dismissRecordingNotice()
{
    MeetingRecordingController::shared().dismissNotice();
}

}  // namespace tanvo
