import QtQuick
import QtQuick.Controls.Basic
import Tanvo.Views

// The collapsible header of a letter section of the client and contact lists: a chevron that
// points down while the section is open, the letter in the accent colour and the section's count.
// A click toggles it. It is no stop of Tab: the list around it is one stop, whose arrow keys pass
// over the headers, and Tab goes on from the list to the controls after it, not through a stop
// per letter.
AbstractButton {
    id: header
    property string letter
    property int count: 0
    property color accent: Theme.indigo
    property bool isExpanded: true

    hoverEnabled: true
    focusPolicy: Qt.NoFocus
    leftPadding: 14
    rightPadding: 14
    topPadding: 6
    bottomPadding: 6

    background: Rectangle {
        color: Theme.windowBackground
        Rectangle {
            anchors.fill: parent
            color: header.hovered ? Theme.alpha(Theme.label, 0.04) : "transparent"
        }
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 0.5
            color: Theme.alpha(Theme.label, 0.06)
        }
    }
    contentItem: Row {
        spacing: 8
        Item {
            width: 10
            height: letterText.implicitHeight
            Icon {
                objectName: "sectionChevron"
                anchors.centerIn: parent
                name: "chevron.right"
                size: 9
                font.weight: Font.Black
                color: Theme.secondaryLabel
                rotation: header.isExpanded ? 90 : 0
            }
        }
        Text {
            id: letterText
            objectName: "sectionLetter"
            text: header.letter
            textFormat: Text.PlainText
            font.family: Theme.fontFamily
            font.pixelSize: 11
            font.weight: Font.Black
            font.letterSpacing: 0.6
            color: header.accent
        }
        Item {
            width: header.availableWidth - 10 - letterText.implicitWidth - countText.implicitWidth - 24
            height: 1
        }
        Text {
            id: countText
            objectName: "sectionCount"
            text: header.count
            font.family: Theme.fontFamily
            font.pixelSize: 10
            font.weight: Font.Bold
            color: Theme.secondaryLabel
        }
    }
}
