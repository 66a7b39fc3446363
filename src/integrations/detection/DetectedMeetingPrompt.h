#pragma once

#include <QDateTime>
#include <QString>
#include <QUuid>

namespace tanvo {

// The offer to record one detected call.
struct DetectedMeetingPrompt {
    QUuid id;
    QString appName;            // "Zoom", "Microsoft Teams"
    QString bundleID;           // the application key: an identifier, or a short key such as "zoom"
    QString promptKey;          // one key per service
    QString signalDescription;  // the window title or owner name, or "active audio"
    QDateTime detectedAt;
    QDateTime expiresAt;        // 12 s after detection
    bool operator==(const DetectedMeetingPrompt&) const = default;
};

}  // namespace tanvo
