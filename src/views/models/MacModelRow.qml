import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tanvo.Views

// One on-device catalogue model: its name and badges, its size, and the one action its state
// allows — the download's progress (with a cancel), "Use" or "Load" with a delete button, or
// "Download". The owner decides every input and carries out every action.
Rectangle {
    id: row
    objectName: "modelRow"
    required property string modelID
    required property string name
    required property string sizeText
    required property bool isDownloaded
    required property bool isLoaded
    required property bool isActive
    required property bool isDownloading
    required property double progressFraction
    required property string percentText
    required property string progressText
    required property bool showsRecommended
    required property bool showsVision
    required property string deleteHelp
    required property string deleteTitle
    required property string deleteMessage
    required property string failureText

    signal downloadRequested()
    signal loadRequested()
    signal deleteConfirmed()
    signal cancelRequested()

    readonly property bool isHovering: hover.hovered

    implicitHeight: content.implicitHeight + 24
    radius: 10
    color: row.isHovering ? Theme.hoverFill : Theme.alpha(Theme.cardBackground, 0.3)
    border.width: 0.5
    border.color: Theme.alpha(Theme.border, row.isHovering ? 0.3 : 0)
    Behavior on color { ColorAnimation { duration: 150; easing.type: Easing.InOutQuad } }
    Behavior on border.color { ColorAnimation { duration: 150; easing.type: Easing.InOutQuad } }

    HoverHandler { id: hover }

    RowLayout {
        id: content
        anchors.fill: parent
        anchors.margins: 12
        spacing: 14

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 3
            RowLayout {
                Layout.fillWidth: true
                spacing: 6
                TextMetrics { id: nameMetrics; font: nameLabel.font; text: nameLabel.text }
                Text {
                    id: nameLabel
                    objectName: "modelName"
                    Layout.fillWidth: true
                    Layout.maximumWidth: nameMetrics.advanceWidth + 2
                    text: row.name
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontBody
                    font.weight: Font.Medium
                    color: Theme.label
                }
                Badge {
                    objectName: "recommendedBadge"
                    visible: row.showsRecommended
                    text: "Recommended"
                    systemImage: "checkmark.seal.fill"
                    horizontalInset: 6
                    radius: 4
                    gradient: Gradient {
                        orientation: Gradient.Horizontal
                        GradientStop { position: 0; color: Theme.emerald }
                        GradientStop { position: 1; color: "#059669" }
                    }
                }
                Badge {
                    objectName: "visionBadge"
                    visible: row.showsVision
                    text: "Vision"
                    fill: Theme.systemPurple
                }
                Badge {
                    objectName: "activeBadge"
                    visible: row.isActive
                    text: "Active"
                    fill: Theme.systemGreen
                }
                Item { Layout.fillWidth: true }
            }
            Text {
                objectName: "modelSize"
                textFormat: Text.PlainText
                text: row.sizeText
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontCaption
                color: Theme.secondaryLabel
            }
            // Why the last download failed (a full disk, a file the hub sent wrong).
            Text {
                objectName: "downloadFailure"
                visible: row.failureText.length > 0
                Layout.fillWidth: true
                textFormat: Text.PlainText
                text: row.failureText
                wrapMode: Text.Wrap
                maximumLineCount: 3
                elide: Text.ElideRight
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontCaption
                color: Theme.systemRed
            }
        }

        // While downloading: the progress, whatever else holds.
        RowLayout {
            objectName: "downloadProgress"
            visible: row.isDownloading
            spacing: Theme.spacingMedium
            ColumnLayout {
                spacing: 4
                Text {
                    objectName: "downloadPercent"
                    Layout.alignment: Qt.AlignRight
                    textFormat: Text.PlainText
                    text: row.percentText
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontCaption
                    font.weight: Font.DemiBold
                    color: Theme.secondaryLabel
                }
                ProgressBar {
                    objectName: "downloadBar"
                    Layout.preferredWidth: 140
                    from: 0
                    to: 1
                    value: row.progressFraction
                    background: Rectangle { implicitHeight: 4; radius: 2; color: Theme.alpha(Theme.label, 0.12) }
                    contentItem: Item {
                        implicitHeight: 4
                        Rectangle {
                            width: parent.width * Math.max(0, Math.min(1, row.progressFraction))
                            height: parent.height
                            radius: 2
                            color: Theme.indigo
                        }
                    }
                }
                Text {
                    objectName: "downloadDetail"
                    Layout.alignment: Qt.AlignRight
                    textFormat: Text.PlainText
                    text: row.progressText
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontCaption2
                    color: Theme.secondaryLabel
                }
            }
            ThemedButton {
                objectName: "cancelDownload"
                style: "borderless"
                systemImage: "xmark.circle.fill"
                labelColor: Theme.secondaryLabel
                toolTip: "Cancel download"
                onClicked: row.cancelRequested()
            }
        }

        RowLayout {
            visible: !row.isDownloading && row.isDownloaded
            spacing: Theme.spacingMedium
            ThemedButton {
                objectName: "loadButton"
                visible: !row.isActive
                small: true
                label: row.isLoaded ? "Use" : "Load"
                onClicked: row.loadRequested()
            }
            ThemedButton {
                objectName: "deleteButton"
                small: true
                destructive: true
                systemImage: "trash"
                enabled: !row.isLoaded
                toolTip: row.deleteHelp
                onClicked: deleteConfirm.open()
            }
        }

        ThemedButton {
            objectName: "downloadButton"
            visible: !row.isDownloading && !row.isDownloaded
            small: true
            label: "Download"
            systemImage: "arrow.down.circle"
            onClicked: row.downloadRequested()
        }
    }

    AlertDialog {
        id: deleteConfirm
        objectName: "deleteConfirm"
        titleText: row.deleteTitle
        message: row.deleteMessage
        acceptText: "Delete"
        destructive: true
        onAccepted: row.deleteConfirmed()
    }
}
