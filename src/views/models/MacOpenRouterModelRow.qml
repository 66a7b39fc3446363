import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tanvo.Views

// One imported cloud model: its display name with the Cloud, Vision and Active badges, its
// provider, context window and prices, "Use" while it is not the active one, and a remove button
// behind a confirmation.
Rectangle {
    id: row
    objectName: "cloudModelRow"
    required property string modelID
    required property string displayName
    required property string provider
    required property string contextText
    required property string priceLabel
    required property bool supportsVision
    required property bool isActive
    required property string removeTitle

    signal useRequested()
    signal removeConfirmed()

    readonly property bool isHovering: hover.hovered
    readonly property color cloudColor: Qt.rgba(0.42, 0.28, 0.90, 1)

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
        Icon {
            Layout.preferredWidth: 22
            name: "cloud.fill"
            size: 16
            font.weight: Font.DemiBold
            color: row.cloudColor
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 3
            RowLayout {
                Layout.fillWidth: true
                spacing: 6
                TextMetrics { id: nameMetrics; font: nameLabel.font; text: nameLabel.text }
                Text {
                    id: nameLabel
                    objectName: "cloudModelName"
                    Layout.fillWidth: true
                    Layout.maximumWidth: nameMetrics.advanceWidth + 2
                    text: row.displayName
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontBody
                    font.weight: Font.Medium
                    color: Theme.label
                }
                Badge { text: "Cloud"; fill: row.cloudColor }
                Badge { objectName: "cloudVisionBadge"; visible: row.supportsVision; text: "Vision"; fill: Theme.systemPurple }
                Badge { objectName: "cloudActiveBadge"; visible: row.isActive; text: "Active"; fill: Theme.systemGreen }
                Item { Layout.fillWidth: true }
            }
            RowLayout {
                spacing: 8
                Text {
                    text: row.provider
                    textFormat: Text.PlainText
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontCaption
                    color: Theme.secondaryLabel
                }
                Text {
                    objectName: "cloudContext"
                    textFormat: Text.PlainText
                    text: row.contextText
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontCaption
                    color: Theme.secondaryLabel
                }
                Text {
                    objectName: "cloudPrice"
                    visible: row.priceLabel.length > 0
                    textFormat: Text.PlainText
                    text: row.priceLabel
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontCaption
                    color: Theme.secondaryLabel
                }
            }
        }
        ThemedButton {
            objectName: "useCloudButton"
            visible: !row.isActive
            small: true
            label: "Use"
            onClicked: row.useRequested()
        }
        ThemedButton {
            objectName: "removeCloudButton"
            small: true
            destructive: true
            systemImage: "trash"
            toolTip: "Remove from OpenRouter models"
            onClicked: removeConfirm.open()
        }
    }

    AlertDialog {
        id: removeConfirm
        objectName: "removeConfirm"
        titleText: row.removeTitle
        message: "This removes the model from your OpenRouter list. You can import it again from Settings."
        acceptText: "Remove"
        destructive: true
        onAccepted: row.removeConfirmed()
    }
}
