import QtQuick
import QtQuick.Layouts
import Tanvo.Views

// One persona of the Personas tab: its avatar (picture or emoji on its colour), name with a
// "Disabled" badge, and tagline.
RowLayout {
    id: row
    objectName: "personaRow"
    required property string nameText
    required property string descriptionText
    required property string emoji
    required property color avatarColor
    required property bool hasImage
    required property string imageSource
    required property bool isEnabled

    spacing: 12
    Rectangle {
        Layout.preferredWidth: 36
        Layout.preferredHeight: 36
        radius: 18
        color: Theme.alpha(row.avatarColor, 0.2)
        clip: true
        Image {
            visible: row.hasImage
            anchors.fill: parent
            source: row.hasImage ? row.imageSource : ""
            fillMode: Image.PreserveAspectCrop
        }
        Text {
            visible: !row.hasImage
            anchors.centerIn: parent
            text: row.emoji
            textFormat: Text.PlainText
            font.family: "Noto Color Emoji"
            font.pixelSize: Theme.fontTitle3
        }
    }
    ColumnLayout {
        Layout.fillWidth: true
        spacing: 2
        RowLayout {
            Layout.fillWidth: true
            spacing: 6
            Text {
                objectName: "personaName"
                Layout.maximumWidth: 380
                text: row.nameText
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontSubheadline + 1
                font.weight: Font.Medium
                color: Theme.label
            }
            Rectangle {
                objectName: "disabledBadge"
                visible: !row.isEnabled
                implicitWidth: badgeText.implicitWidth + 12
                implicitHeight: badgeText.implicitHeight + 2
                radius: height / 2
                color: Theme.alpha(Theme.secondaryLabel, 0.2)
                Text {
                    id: badgeText
                    anchors.centerIn: parent
                    text: "Disabled"
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontCaption2
                    font.weight: Font.DemiBold
                    color: Theme.secondaryLabel
                }
            }
            // Takes the room the name and badge leave, so that they keep to the leading edge
            // (a row whose items all keep their widths spreads them across).
            Item { Layout.fillWidth: true }
        }
        Text {
            visible: row.descriptionText.length > 0
            Layout.fillWidth: true
            text: row.descriptionText
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontCaption
            color: Theme.secondaryLabel
        }
    }
}
