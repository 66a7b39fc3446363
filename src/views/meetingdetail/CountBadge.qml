import QtQuick
import Tanvo.Views

// A count with its symbol on a capsule tinted with its colour ("2 overdue").
Rectangle {
    id: badge
    property string symbol
    property string text
    property color tint: Theme.systemRed

    implicitWidth: row.implicitWidth + 16
    implicitHeight: row.implicitHeight + 8
    radius: height / 2
    color: Theme.alpha(badge.tint, 0.12)
    SymbolLabel {
        id: row
        anchors.centerIn: parent
        symbol: badge.symbol
        text: badge.text
        color: badge.tint
        weight: Font.Medium
    }
}
