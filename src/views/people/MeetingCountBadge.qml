import QtQuick
import Tanvo.Views

// The meeting count of a client or contact row: the figure over "mtg" or "mtgs".
Rectangle {
    id: badge
    property int count: 0
    property string unit
    property color accent: Theme.indigo

    implicitWidth: column.implicitWidth + 14
    implicitHeight: column.implicitHeight + 6
    radius: 6
    color: Theme.alpha(badge.accent, 0.13)

    Column {
        id: column
        anchors.centerIn: parent
        spacing: 0
        Text {
            objectName: "badgeCount"
            anchors.horizontalCenter: parent.horizontalCenter
            text: badge.count
            font.family: Theme.fontFamily
            font.pixelSize: 12
            font.weight: Font.Black
            color: badge.accent
        }
        Text {
            objectName: "badgeUnit"
            anchors.horizontalCenter: parent.horizontalCenter
            text: badge.unit
            font.family: Theme.fontFamily
            font.pixelSize: 8
            font.weight: Font.DemiBold
            color: Theme.alpha(badge.accent, 0.7)
        }
    }
}
