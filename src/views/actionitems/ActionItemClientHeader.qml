import QtQuick
import QtQuick.Controls.Basic
import Tanvo.Views

// The header of one client section of the Action Items page: the chevron, the client's symbol
// and name, the count of listed items and how many of them are open. A click collapses or
// expands the section.
AbstractButton {
    id: header
    property string displayName
    property string iconName
    property color accent: Theme.secondaryLabel
    property int totalCount: 0
    property int openCount: 0
    property bool isCollapsed: false

    hoverEnabled: true
    implicitHeight: row.implicitHeight + 4

    contentItem: Item {
        implicitHeight: row.implicitHeight
        Row {
            id: row
            anchors.verticalCenter: parent.verticalCenter
            spacing: 10
            Icon {
                objectName: "clientChevron"
                anchors.verticalCenter: parent.verticalCenter
                width: 12
                name: "chevron.right"
                size: 10
                font.weight: Font.Bold
                color: Theme.secondaryLabel
                rotation: header.isCollapsed ? 0 : 90
                Behavior on rotation { NumberAnimation { duration: 180; easing.type: Easing.InOutQuad } }
            }
            Icon {
                objectName: "clientIcon"
                anchors.verticalCenter: parent.verticalCenter
                name: header.iconName
                size: 13
                font.weight: Font.DemiBold
                color: header.accent
            }
            Text {
                objectName: "clientName"
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, header.width - 200)
                text: header.displayName
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.family: Theme.fontFamily
                font.pixelSize: 16
                font.weight: Font.DemiBold
                color: Theme.label
            }
            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                implicitWidth: totalText.implicitWidth + 12
                implicitHeight: totalText.implicitHeight + 2
                radius: height / 2
                color: Theme.alpha(header.accent, 0.15)
                Text {
                    id: totalText
                    objectName: "clientTotal"
                    anchors.centerIn: parent
                    text: header.totalCount
                    font.family: Theme.fontFamily
                    font.pixelSize: 11
                    font.weight: Font.DemiBold
                    color: header.accent
                }
            }
            Text {
                objectName: "clientOpenCount"
                anchors.verticalCenter: parent.verticalCenter
                visible: header.openCount > 0
                text: header.openCount + " open"
                font.family: Theme.fontFamily
                font.pixelSize: 10
                font.weight: Font.Medium
                color: Theme.secondaryLabel
            }
        }
    }
    background: Item {}
}
