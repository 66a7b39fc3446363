import QtQuick
import Tanvo.Views

// One offered model: its name with the recommended and vision badges and the size chip, the
// description line, and whether it is on disk; while it downloads (or loads) a progress bar,
// the percentage and the progress text, and the card takes no clicks. After a failed download
// the reason, and a button to the model settings. `showsKeyboardHighlight` outlines the row the
// arrow keys moved to.
Item {
    id: row
    property string name
    property string descriptionLine
    property string sizeText
    property bool showsRecommendedBadge
    property bool showsVisionBadge
    property bool isSelected
    property bool isDownloaded
    property bool isDownloading
    property real progressFraction
    property string percentText
    property string progressText
    property string errorText
    property string openSettingsTitle
    property bool showsKeyboardHighlight: false
    readonly property bool isHovering: hover.hovered
    signal tapped()
    signal openSettingsClicked()

    height: content.height + 28
    enabled: !isDownloading

    Rectangle {
        anchors.fill: parent
        radius: 10
        color: Theme.alpha(Theme.white, row.isHovering ? 0.12 : 0.06)
        border.width: row.showsKeyboardHighlight ? 2 : 0
        border.color: Theme.focusRing
        Behavior on color { ColorAnimation { duration: 150; easing.type: Easing.InOutQuad } }
    }
    Column {
        id: content
        x: 14
        y: 14
        width: row.width - 28
        spacing: 8

        Item {
            width: parent.width
            height: Math.max(texts.height, status.height)
            Column {
                id: texts
                width: parent.width - status.width - 14 - 8
                spacing: 4
                Row {
                    spacing: 6
                    OnboardingLabel {
                        objectName: "modelName"
                        anchors.verticalCenter: parent.verticalCenter
                        text: row.name
                        font.weight: Font.Medium
                    }
                    Rectangle {
                        objectName: "recommendedBadge"
                        anchors.verticalCenter: parent.verticalCenter
                        visible: row.showsRecommendedBadge
                        width: recommendedContent.width + 10
                        height: recommendedContent.height + 2
                        radius: 4
                        gradient: Gradient {
                            orientation: Gradient.Horizontal
                            GradientStop { position: 0.0; color: Theme.emerald }
                            GradientStop { position: 1.0; color: Theme.emeraldDeep }
                        }
                        Row {
                            id: recommendedContent
                            anchors.centerIn: parent
                            spacing: 3
                            Icon {
                                anchors.verticalCenter: parent.verticalCenter
                                name: "checkmark.seal.fill"
                                size: Theme.fontCaption2
                                color: Theme.white
                            }
                            OnboardingLabel {
                                text: "Recommended"
                                font.pixelSize: Theme.fontCaption2
                                font.weight: Font.DemiBold
                            }
                        }
                    }
                    Rectangle {
                        objectName: "visionBadge"
                        anchors.verticalCenter: parent.verticalCenter
                        visible: row.showsVisionBadge
                        width: visionText.width + 8
                        height: visionText.height + 2
                        radius: 3
                        color: Theme.systemPurple
                        OnboardingLabel {
                            id: visionText
                            anchors.centerIn: parent
                            text: "Vision"
                            font.pixelSize: Theme.fontCaption2
                            font.weight: Font.DemiBold
                        }
                    }
                    Rectangle {
                        anchors.verticalCenter: parent.verticalCenter
                        width: sizeLabel.width + 10
                        height: sizeLabel.height + 2
                        radius: 4
                        color: Theme.alpha(Theme.white, 0.1)
                        OnboardingLabel {
                            id: sizeLabel
                            objectName: "modelSize"
                            anchors.centerIn: parent
                            text: row.sizeText
                            opacityLevel: 0.55
                            font.pixelSize: Theme.fontCaption
                            font.weight: Font.Medium
                        }
                    }
                }
                OnboardingLabel {
                    objectName: "modelDescription"
                    width: parent.width
                    text: row.descriptionLine
                    opacityLevel: 0.55
                    font.pixelSize: Theme.fontCaption2
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }
            }
            // The status: the percentage while in progress, else on disk or to download.
            Item {
                id: status
                anchors.right: parent.right
                width: Math.max(percent.width, statusIcon.width)
                height: Math.max(percent.height, statusIcon.height)
                OnboardingLabel {
                    id: percent
                    objectName: "modelPercent"
                    anchors.right: parent.right
                    visible: row.isDownloading
                    text: row.percentText
                    opacityLevel: 0.85
                    font.pixelSize: Theme.fontCaption
                    font.weight: Font.DemiBold
                }
                Icon {
                    id: statusIcon
                    objectName: "modelStatusIcon"
                    anchors.right: parent.right
                    visible: !row.isDownloading
                    name: row.isDownloaded ? "checkmark.circle.fill" : "arrow.down.circle"
                    size: Theme.fontBody + 3
                    color: row.isDownloaded ? Theme.systemGreen : Theme.alpha(Theme.white, 0.5)
                }
            }
        }
        Column {
            objectName: "progressBlock"
            width: parent.width
            visible: row.isDownloading
            spacing: 4
            Rectangle {
                width: parent.width
                height: 4
                radius: 2
                color: Theme.alpha(Theme.white, 0.15)
                Rectangle {
                    width: parent.width * Math.max(0, Math.min(1, row.progressFraction))
                    height: parent.height
                    radius: 2
                    color: Theme.white
                }
            }
            OnboardingLabel {
                objectName: "modelProgressText"
                width: parent.width
                text: row.progressText
                opacityLevel: 0.6
                font.pixelSize: Theme.fontCaption2
            }
        }
        Column {
            objectName: "errorBlock"
            width: parent.width
            visible: row.errorText.length > 0 && !row.isDownloading
            spacing: 6
            Text {
                objectName: "modelErrorText"
                width: parent.width
                text: row.errorText
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: 3
                elide: Text.ElideRight
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontCaption
                color: Theme.systemOrange
            }
            SmallPushButton {
                id: settingsButton
                objectName: "modelSettingsButton"
                text: row.openSettingsTitle
                onClicked: row.openSettingsClicked()
            }
        }
    }
    HoverHandler {
        id: hover
        cursorShape: Qt.PointingHandCursor
    }
    // A tap on the settings button is the button's, not a new choice of the row.
    TapHandler {
        onTapped: function(eventPoint) {
            const point = settingsButton.mapFromItem(row, eventPoint.position)
            if (!settingsButton.visible || !settingsButton.contains(point))
                row.tapped()
        }
    }
}
