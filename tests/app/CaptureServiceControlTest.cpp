// The shell's view of the recording published from the capture service: the meeting, the
// finishing state and its status follow the service, and keeping the recording before the
// process ends goes on at once when nothing records.

#include "app/CaptureServiceControl.h"
#include "audio/MacAudioCaptureService.h"
#include "platform/Ids.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace tanvo;

TEST(CaptureServiceControl, FollowsTheCaptureService)
{
    MacAudioCaptureService& capture = MacAudioCaptureService::shared();
    CaptureServiceControl control;
    EXPECT_FALSE(control.isCapturing());
    QSignalSpy changes(&control, &MacCaptureControl::stateChanged);
    const QUuid meeting = QUuid::createUuid();
    capture.setActiveMeetingID(meeting);
    capture.setIsFinalizingTranscription(true);
    capture.setFinalizeStatus(QStringLiteral("Saving transcript…"));
    EXPECT_EQ(control.activeMeetingID(), uuidText(meeting));
    EXPECT_TRUE(control.isFinalizingTranscription());
    EXPECT_EQ(control.finalizeStatus(), QStringLiteral("Saving transcript…"));
    EXPECT_EQ(changes.count(), 3);
    capture.resetSession(meeting);
    EXPECT_TRUE(control.activeMeetingID().isEmpty());
    EXPECT_FALSE(control.isFinalizingTranscription());

    bool done = false;
    control.stopKeepingRecording([&] { done = true; });
    EXPECT_TRUE(done);
    QString error;
    EXPECT_TRUE(control.resumeCapture(&error)) << "nothing paused: nothing to resume";
}
