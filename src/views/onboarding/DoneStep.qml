import QtQuick
import Tanvo.Views
import Tanvo.Views.Onboarding

// Step 9: the check mark, a burst of confetti from behind it, and the closing words.
Column {
    id: step
    required property MacOnboardingViewModel flow
    width: parent ? parent.width : 640
    spacing: 32

    // The first burst waits 0.3 s; coming back to the step starts a new one at once.
    Component.onCompleted: {
        const again = step.flow.showConfetti
        step.flow.doneStepAppeared()
        if (again)
            burst.opacity = 1
        else
            fadeIn.start()
    }

    Item {
        anchors.horizontalCenter: parent.horizontalCenter
        width: check.implicitWidth
        height: check.implicitHeight
        // Twenty pieces start at the centre behind the check mark; each flies on its own.
        Item {
            id: burst
            objectName: "confettiBurst"
            anchors.centerIn: parent
            visible: step.flow.showConfetti
            opacity: 0
            SequentialAnimation {
                id: fadeIn
                PauseAnimation { duration: 300 }
                NumberAnimation { target: burst; property: "opacity"; to: 1; duration: 250; easing.type: Easing.OutCubic }
            }
            Repeater {
                model: step.flow.showConfetti ? 20 : 0
                ConfettiPiece {
                    required index
                    objectName: "confettiPiece"
                    x: -3
                    y: -3
                }
            }
        }
        OnboardingGlow {
            anchors.centerIn: parent
            coreSize: 60
            radius: 20
            color: Theme.alpha(Theme.systemGreen, 0.4)
        }
        Icon {
            id: check
            objectName: "doneCheckmark"
            anchors.centerIn: parent
            name: "checkmark.circle.fill"
            size: 72
            color: Theme.systemGreen
        }
    }
    Column {
        width: parent.width
        spacing: 12
        OnboardingLabel {
            objectName: "doneTitle"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "You're all set!"
            font.pixelSize: 34
            font.weight: Font.Bold
        }
        OnboardingLabel {
            objectName: "doneSubtitle"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Tanvo is ready to make your meetings smarter."
            opacityLevel: 0.6
            font.pixelSize: Theme.fontTitle3
        }
    }
}
