/*
 * Passes each read straight to the capture service, which is held by reference and so has to
 * outlive this object.
 */
#include "integrations/copilot/LiveCaptureSource.h"

#include "audio/MacAudioCaptureService.h"

namespace tanvo {

bool CaptureServiceSource::isCapturing() const
{
    return m_capture.isCapturing();
}

double CaptureServiceSource::duration() const
{
    return m_capture.duration();
}

QString CaptureServiceSource::currentTranscript() const
{
    return m_capture.currentTranscript();
}

}  // namespace tanvo
