import QtQuick
import Tanvo.Views

// A signed change with its unit: an up arrow and "+n" in green, a down arrow and "-n" in red,
// a plain "0" on grey.
Rectangle {
    id: badge
    property int delta: 0
    property string unit: ""
    readonly property color tone: badge.delta > 0 ? Theme.emerald : badge.delta < 0 ? Theme.rose : Theme.secondaryLabel

    implicitWidth: row.implicitWidth + 10
    implicitHeight: row.implicitHeight + 2
    radius: height / 2
    color: badge.delta === 0 ? Theme.alpha("gray", 0.12) : Theme.alpha(badge.tone, 0.12)

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 2
        Icon {
            visible: badge.delta !== 0
            name: badge.delta > 0 ? "arrow.up.right" : "arrow.down.right"
            size: Theme.fontCaption2
            color: badge.tone
        }
        Text {
            objectName: "trendDeltaText"
            text: (badge.delta > 0 ? "+" : "") + String(badge.delta) + badge.unit
            textFormat: Text.PlainText
            font.pixelSize: Theme.fontCaption2
            font.family: Theme.fontFamily
            font.weight: Font.DemiBold
            color: badge.tone
        }
    }
}
