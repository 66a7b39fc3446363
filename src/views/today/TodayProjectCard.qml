import QtQuick
import QtQuick.Controls.Basic
import Tanvo.Views

// One active project: a bar and an icon tile in the project's colour, a star for favourites,
// the name with its health dot, and a line with the client, the status and the two counts.
AbstractButton {
    id: card
    property string name
    property string clientName
    property string statusText
    property color statusColor: Theme.emerald
    property color healthColor: Theme.emerald
    property string healthText
    property color projectColor: Theme.violet
    property string iconName
    property bool isFavorite: false
    property int openItemCount: 0
    property int meetingCount: 0
    readonly property bool isHovering: card.hovered

    hoverEnabled: true
    padding: 0
    implicitWidth: 340
    implicitHeight: content.implicitHeight + 20

    background: Rectangle {
        radius: 10
        // Follows the pointer at once, without an animation.
        color: card.isHovering ? Theme.alpha(Theme.secondaryLabel, 0.08) : Theme.cardBackground
        border.width: 0.5
        border.color: Theme.alpha(Theme.border, 0.3)
        Rectangle {
            anchors.left: parent.left
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            width: 3
            radius: 1.5
            color: card.projectColor
        }
    }
    contentItem: Item {
        Item {
            id: content
            x: 3 + 12
            y: 10
            width: card.width - 3 - 24
            implicitHeight: Math.max(28, texts.implicitHeight)
            Rectangle {
                id: tile
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                width: 28
                height: 28
                radius: 7
                color: Theme.alpha(card.projectColor, 0.18)
                Icon {
                    anchors.centerIn: parent
                    name: card.iconName
                    size: Theme.fontCaption + 1
                    font.weight: Font.DemiBold
                    color: card.projectColor
                }
            }
            Column {
                id: texts
                anchors.left: tile.right
                anchors.leftMargin: 10
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2
                Item {
                    width: parent.width
                    implicitHeight: nameText.implicitHeight
                    Row {
                        id: nameRow
                        anchors.left: parent.left
                        anchors.right: dot.left
                        anchors.rightMargin: 6
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 6
                        Icon {
                            anchors.verticalCenter: parent.verticalCenter
                            visible: card.isFavorite
                            name: "star.fill"
                            size: Theme.fontCaption2
                            color: Theme.systemYellow
                        }
                        Text {
                            id: nameText
                            objectName: "projectName"
                            anchors.verticalCenter: parent.verticalCenter
                            width: Math.min(implicitWidth, nameRow.width - (card.isFavorite ? Theme.fontCaption2 + 6 : 0))
                            text: card.name
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontBody
                            font.weight: Font.Medium
                            color: Theme.label
                        }
                    }
                    Rectangle {
                        id: dot
                        objectName: "healthDot"
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        width: 6
                        height: 6
                        radius: 3
                        color: card.healthColor
                        HoverHandler { id: dotHover }
                        ToolTip.visible: dotHover.hovered && Window.window !== null
                        ToolTip.text: card.healthText
                        ToolTip.delay: 600
                    }
                }
                Row {
                    spacing: 8
                    Text {
                        objectName: "projectClient"
                        visible: card.clientName.length > 0
                        width: Math.min(implicitWidth, 140)
                        text: card.clientName
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontCaption2
                        color: Theme.secondaryLabel
                    }
                    Text {
                        visible: card.clientName.length > 0
                        text: "·"
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontCaption2
                        color: Theme.tertiaryLabel
                    }
                    Text {
                        objectName: "projectStatus"
                        text: card.statusText
                        textFormat: Text.PlainText
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontCaption2
                        font.weight: Font.Medium
                        color: card.statusColor
                    }
                    Row {
                        objectName: "projectOpenItems"
                        visible: card.openItemCount > 0
                        spacing: 3
                        Icon { name: "checklist"; size: Theme.fontCaption2; color: Theme.indigo }
                        Text {
                            text: card.openItemCount
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontCaption2
                            color: Theme.indigo
                        }
                    }
                    Row {
                        objectName: "projectMeetings"
                        visible: card.meetingCount > 0
                        spacing: 3
                        Icon { name: "person.3.fill"; size: Theme.fontCaption2; color: Theme.tertiaryLabel }
                        Text {
                            text: card.meetingCount
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontCaption2
                            color: Theme.tertiaryLabel
                        }
                    }
                }
            }
        }
    }
}
