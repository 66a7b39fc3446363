import QtQuick
import QtQuick.Controls.Basic
import Tanvo.Views

// One meeting of today or of the last week: a bar (amber for favourites), the title with its
// star, and a line with the time or date, the client and the open action items. The selected
// meeting's card carries the indigo fill and border.
AbstractButton {
    id: card
    property string title
    property bool isFavorite: false
    property string dateText
    property string clientName
    property int openCount: 0
    property bool isSelected: false
    readonly property bool isHovering: card.hovered

    hoverEnabled: true
    padding: 0
    implicitWidth: 340
    implicitHeight: column.implicitHeight + 20

    background: Rectangle {
        objectName: "meetingCardBackground"
        radius: 10
        color: card.isSelected ? Theme.alpha(Theme.indigo, 0.18)
                               : Theme.alpha(Theme.cardBackground, card.isHovering ? 1 : 0.6)
        border.width: card.isSelected ? 1 : 0.5
        border.color: card.isSelected ? Theme.alpha(Theme.indigo, 0.6) : Theme.alpha(Theme.border, 0.3)
        Behavior on color { ColorAnimation { duration: 150; easing.type: Easing.OutQuad } }
        Rectangle {
            anchors.left: parent.left
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            width: 3
            radius: 1.5
            color: card.isFavorite ? Theme.amber : Theme.indigo
        }
    }
    contentItem: Item {
        Column {
            id: column
            x: 3 + 12
            y: 10
            width: card.width - 3 - 24
            spacing: 4
            Row {
                width: parent.width
                spacing: 6
                Icon {
                    anchors.verticalCenter: parent.verticalCenter
                    visible: card.isFavorite
                    name: "star.fill"
                    size: Theme.fontCaption2
                    color: Theme.amber
                }
                Text {
                    objectName: "meetingTitle"
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - (card.isFavorite ? Theme.fontCaption2 + 6 : 0)
                    text: card.title
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontBody
                    font.weight: Font.Medium
                    color: Theme.label
                }
            }
            Row {
                spacing: 8
                Text {
                    objectName: "meetingDate"
                    text: card.dateText
                    textFormat: Text.PlainText
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontCaption
                    color: Theme.secondaryLabel
                }
                Text {
                    visible: card.clientName.length > 0
                    text: "·"
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontCaption
                    color: Theme.tertiaryLabel
                }
                Text {
                    objectName: "meetingClient"
                    visible: card.clientName.length > 0
                    width: Math.min(implicitWidth, 150)
                    text: card.clientName
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontCaption
                    color: Theme.secondaryLabel
                }
                Text {
                    visible: card.openCount > 0
                    text: "·"
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontCaption
                    color: Theme.tertiaryLabel
                }
                Row {
                    objectName: "meetingOpenCount"
                    visible: card.openCount > 0
                    spacing: 3
                    Icon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "checklist"
                        size: Theme.fontCaption2
                        color: Theme.amber
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: card.openCount
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontCaption
                        color: Theme.amber
                    }
                }
            }
        }
    }
}
