#pragma once

#include <QString>

namespace tanvo {

// The text of a recording's elapsed time: "m:ss" below an hour, "h:mm:ss" from an hour on.
// Seconds are truncated toward zero; a negative or non-finite total counts as zero.
QString formatRecordingDuration(double seconds);

}  // namespace tanvo
