import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tanvo.Views

// The header of a date section: a chevron that turns down while the section is expanded, the
// section's symbol, its title in capitals and the count badge. Clicking it toggles the section;
// the list keeps which sections are collapsed.
AbstractButton {
    id: header
    property string title
    property string symbol
    property color accent: Theme.sky
    property int count: 0
    property bool isExpanded: true

    hoverEnabled: true
    leftPadding: 14
    rightPadding: 14
    topPadding: 8
    bottomPadding: 8

    contentItem: RowLayout {
        spacing: 8
        Icon {
            objectName: "sectionChevron"
            Layout.preferredWidth: 10
            name: "chevron.right"
            size: 9
            font.weight: Font.Black
            color: Theme.secondaryLabel
            rotation: header.isExpanded ? 90 : 0
            Behavior on rotation { NumberAnimation { duration: 220; easing.type: Easing.InOutQuad } }
        }
        Icon {
            Layout.preferredWidth: 16
            name: header.symbol
            size: 11
            color: header.accent
        }
        Text {
            objectName: "sectionHeaderTitle"
            Layout.fillWidth: true
            text: header.title.toUpperCase()
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.family: Theme.fontFamily
            font.pixelSize: 11
            font.weight: Font.Black
            font.letterSpacing: 0.6
            color: Theme.alpha(Theme.label, 0.85)
        }
        Rectangle {
            implicitWidth: countText.implicitWidth + 12
            implicitHeight: countText.implicitHeight + 4
            radius: height / 2
            color: Theme.alpha(header.accent, 0.15)
            Text {
                id: countText
                objectName: "sectionCount"
                anchors.centerIn: parent
                textFormat: Text.PlainText
                text: header.count
                font.family: Theme.fontFamily
                font.pixelSize: 10
                font.weight: Font.Bold
                color: header.accent
            }
        }
    }

    background: Rectangle {
        color: Theme.alpha(Theme.windowBackground, 0.92)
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
}
