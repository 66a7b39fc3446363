import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tanvo.Views
import Tanvo.Detection

// The card of the floating prompt: which application has a call, "Record Meeting", dismiss, and
// a thin bar that runs empty when the prompt expires.
Item {
    id: root
    objectName: "floatingConferencingPromptView"
    width: 428
    height: 88

    property alias viewModel: viewModel

    MacFloatingConferencingPromptViewModel {
        id: viewModel
    }

    Component.onCompleted: viewModel.startClock()
    Component.onDestruction: viewModel.stopClock()

    // Shadow under the card.
    Rectangle {
        anchors.fill: card
        anchors.topMargin: 12
        anchors.bottomMargin: -12
        radius: 20
        color: Theme.alpha("black", 0.14)
        opacity: 0.5
    }

    Rectangle {
        id: card
        objectName: "promptCard"
        anchors.fill: parent
        radius: 20
        color: Theme.alpha(Theme.cardBackground, 0.96)
        border.width: 0.7
        border.color: Theme.alpha(viewModel.accent, 0.18)
        clip: true

        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0.0; color: Theme.alpha(viewModel.accentBlue, 0.08) }
                GradientStop { position: 0.5; color: Theme.alpha(viewModel.accent, 0.04) }
                GradientStop { position: 1.0; color: "transparent" }
            }
        }

        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 14
            anchors.rightMargin: 14
            anchors.topMargin: 13
            anchors.bottomMargin: 13
            spacing: 14

            Rectangle {
                Layout.preferredWidth: 38
                Layout.preferredHeight: 38
                radius: 19
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0.0; color: Theme.alpha(viewModel.accentBlue, 0.95) }
                    GradientStop { position: 1.0; color: Theme.alpha(viewModel.accent, 0.90) }
                }
                Icon {
                    anchors.centerIn: parent
                    name: "waveform.and.mic"
                    size: 16
                    color: Theme.white
                }
            }

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 5

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 7
                    Text {
                        objectName: "promptTitle"
                        text: "Meeting detected"
                        font.family: Theme.fontFamily
                        font.pixelSize: 13
                        font.weight: Font.DemiBold
                        color: Theme.primaryText
                    }
                    Rectangle {
                        Layout.fillWidth: true
                        Layout.maximumWidth: appBadgeText.implicitWidth + 14
                        implicitHeight: appBadgeText.implicitHeight + 6
                        radius: height / 2
                        color: Theme.alpha(viewModel.accent, 0.12)
                        Text {
                            id: appBadgeText
                            objectName: "appNameBadge"
                            anchors.fill: parent
                            anchors.leftMargin: 7
                            anchors.rightMargin: 7
                            verticalAlignment: Text.AlignVCenter
                            text: viewModel.appName
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            font.family: Theme.fontFamily
                            font.pixelSize: 11
                            font.weight: Font.Medium
                            color: viewModel.accent
                        }
                    }
                }

                Text {
                    Layout.fillWidth: true
                    objectName: "promptSubtitle"
                    text: "Ready to record notes and transcript?"
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.family: Theme.fontFamily
                    font.pixelSize: 12
                    color: Theme.secondaryText
                }
            }

            AbstractButton {
                id: recordButton
                objectName: "recordMeetingButton"
                hoverEnabled: true
                onHoveredChanged: viewModel.isHoveringPrimary = hovered
                onClicked: viewModel.recordMeeting()
                padding: 0
                implicitWidth: recordLabel.implicitWidth + 24
                implicitHeight: recordLabel.implicitHeight + 16
                background: Rectangle {
                    radius: height / 2
                    gradient: Gradient {
                        orientation: Gradient.Horizontal
                        GradientStop { position: 0.0; color: Theme.alpha(viewModel.accentBlue, viewModel.isHoveringPrimary ? 0.95 : 1.0) }
                        GradientStop { position: 1.0; color: Theme.alpha(viewModel.accent, viewModel.isHoveringPrimary ? 0.95 : 1.0) }
                    }
                }
                contentItem: Item {
                    RowLayout {
                        id: recordLabel
                        anchors.centerIn: parent
                        spacing: 6
                        Text {
                            text: "Record Meeting"
                            maximumLineCount: 1
                            font.family: Theme.fontFamily
                            font.pixelSize: 12
                            font.weight: Font.Medium
                            color: Theme.white
                        }
                        Icon {
                            name: "arrow.right"
                            size: 10
                            font.bold: true
                            color: Theme.white
                        }
                    }
                }
            }

            AbstractButton {
                id: dismissButton
                objectName: "dismissButton"
                hoverEnabled: true
                onClicked: viewModel.dismiss()
                implicitWidth: 24
                implicitHeight: 24
                padding: 0
                ToolTip.visible: hovered && Window.window !== null
                ToolTip.text: "Dismiss"
                background: Rectangle {
                    radius: 12
                    color: Theme.alpha(Theme.label, 0.04)
                }
                contentItem: Icon {
                    name: "xmark"
                    size: 10
                    font.weight: Font.DemiBold
                    color: Theme.secondaryText
                }
            }
        }

        // The countdown: its width follows the whole card's width, not the padded one.
        Rectangle {
            id: countdownBar
            objectName: "countdownBar"
            x: 18
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 7
            height: 2
            radius: 1
            width: card.width * viewModel.countdownFraction
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0.0; color: Theme.alpha(viewModel.accentBlue, 0.9) }
                GradientStop { position: 1.0; color: Theme.alpha(viewModel.accent, 0.9) }
            }
            Behavior on width {
                NumberAnimation { duration: 16; easing.type: Easing.Linear }
            }
        }
    }
}
