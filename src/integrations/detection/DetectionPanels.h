#pragma once

// The two small windows of call detection: the floating prompt in the top right corner of the
// active screen (frameless, always on top, never taking the keyboard focus) and the choice of
// calendar meeting. The detection service owns one; the callbacks run on the main thread.

#include "integrations/detection/DetectedMeetingPrompt.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>

namespace tanvo {

class Meeting;

class DetectionPanels {
public:
    virtual ~DetectionPanels() = default;

    // Closes a shown prompt first. `onTakeNotes` and `onDismiss` may run more than once.
    virtual void showPrompt(const DetectedMeetingPrompt& prompt, std::function<void()> onTakeNotes,
                            std::function<void()> onDismiss) = 0;
    virtual void closePrompt() = 0;
    virtual bool isPromptShown() const = 0;

    // Closes a shown choice first. Each callback runs at most once per choice.
    virtual void showCalendarChoice(const QString& appName, const QList<std::shared_ptr<Meeting>>& meetings,
                                    std::function<void(const QUuid& meetingID)> onChoose,
                                    std::function<void()> onCreateNew, std::function<void()> onCancel) = 0;
    virtual void closeCalendarChoice() = 0;
    virtual bool isCalendarChoiceShown() const = 0;
};

// The panels as Qt Quick windows over the views of this feature (QML module Tanvo.Detection),
// in an engine of their own.
std::unique_ptr<DetectionPanels> makeQuickDetectionPanels();
// Registers the QML types of Tanvo.Detection (once); for engines that load its views directly.
void registerDetectionQmlTypes();

}  // namespace tanvo
