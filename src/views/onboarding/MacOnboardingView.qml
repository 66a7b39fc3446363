pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tanvo.Views
import Tanvo.Views.Onboarding

// The first-run flow on its dark animated backdrop: the progress bar, the current step (which
// slides in from the trailing edge and out towards the leading edge, whichever way the user
// goes) and the navigation row. `completed` fires when the user finishes or skips.
Item {
    id: flow
    objectName: "onboardingView"
    property alias viewModel: viewModel
    signal completed()

    implicitWidth: 800
    implicitHeight: 600

    MacOnboardingViewModel {
        id: viewModel
        onCompleted: flow.completed()
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.backdrop
    }
    MeshGradientBackground {
        anchors.fill: parent
        running: flow.visible
    }

    Item {
        id: column
        anchors.fill: parent
        anchors.margins: 40

        Item {
            id: progressBar
            objectName: "progressBar"
            y: 8
            width: parent.width
            height: 3
            Rectangle {
                anchors.fill: parent
                radius: 2
                color: Theme.alpha(Theme.white, 0.15)
            }
            Rectangle {
                objectName: "progressFill"
                width: progressBar.width * viewModel.progressFraction
                height: 3
                radius: 2
                color: Theme.alpha(Theme.white, 0.9)
                Behavior on width { NumberAnimation { duration: 500; easing.type: Easing.OutCubic } }
            }
        }

        StackView {
            id: steps
            objectName: "stepStack"
            anchors.top: progressBar.bottom
            anchors.bottom: navigation.top
            anchors.topMargin: 16
            anchors.bottomMargin: 16
            width: parent.width
            clip: false

            replaceEnter: Transition {
                ParallelAnimation {
                    NumberAnimation { property: "x"; from: steps.width; to: 0; duration: 400; easing.type: Easing.OutCubic }
                    NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 400; easing.type: Easing.OutCubic }
                }
            }
            replaceExit: Transition {
                ParallelAnimation {
                    NumberAnimation { property: "x"; from: 0; to: -steps.width; duration: 400; easing.type: Easing.OutCubic }
                    NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 400; easing.type: Easing.OutCubic }
                }
            }
        }

        RowLayout {
            id: navigation
            objectName: "navigationRow"
            anchors.bottom: parent.bottom
            width: parent.width

            OnboardingTextButton {
                objectName: "backButton"
                visible: viewModel.showsBack
                symbol: "chevron.left"
                title: "Back"
                opacityLevel: 0.6
                onClicked: viewModel.goBack()
            }
            Item { Layout.fillWidth: true }
            OnboardingTextButton {
                objectName: "skipButton"
                visible: viewModel.showsSkip
                title: "Skip"
                opacityLevel: 0.4
                horizontalPadding: 12
                verticalPadding: 8
                onClicked: viewModel.skip()
            }
            OnboardingContinueButton {
                objectName: "continueButton"
                title: viewModel.continueTitle
                onClicked: viewModel.goForward()
            }
        }
    }

    readonly property list<Component> stepPages: [
        Component { OnboardingStepContainer { stepName: "welcome"; WelcomeStep {} } },
        Component { OnboardingStepContainer { stepName: "features"; FeaturesStep { cards: viewModel.featureCards } } },
        Component { OnboardingStepContainer { stepName: "modelChoice"; ModelChoiceStep { choice: viewModel.modelChoice } } },
        Component { OnboardingStepContainer { stepName: "analysisStyle"; AnalysisStyleStep { flow: viewModel } } },
        Component { OnboardingStepContainer { stepName: "permissions"; PermissionsStep { permissions: viewModel.permissions } } },
        Component {
            OnboardingStepContainer {
                stepName: "calendarSource"
                CalendarSourceStep { permissions: viewModel.permissions; sources: viewModel.calendarSources }
            }
        },
        Component { OnboardingStepContainer { stepName: "voiceProfile"; VoiceProfileStep { voice: viewModel.voiceProfile } } },
        Component { OnboardingStepContainer { stepName: "headphones"; HeadphonesStep { rows: viewModel.headphonesRows } } },
        Component { OnboardingStepContainer { stepName: "appearance"; AppearanceStep { flow: viewModel } } },
        Component { OnboardingStepContainer { stepName: "done"; DoneStep { flow: viewModel } } }
    ]

    // The first step appears at once; every later change slides.
    Component.onCompleted: steps.push(flow.stepPages[viewModel.currentStep], {}, StackView.Immediate)
    Connections {
        target: viewModel
        function onCurrentStepChanged() { steps.replace(flow.stepPages[viewModel.currentStep]) }
    }
}
