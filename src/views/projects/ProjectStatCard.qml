import QtQuick
import Tanvo.Views
import Tanvo.Views.Projects

// One figure of the overview: the symbol in its tint, the value large, the label below.
Rectangle {
    id: card
    property string symbol
    property color tint: Theme.secondaryLabel
    property string value
    property string label

    implicitHeight: column.implicitHeight + 28
    radius: 12
    color: Theme.cardBackground
    border.width: 0.5
    border.color: Theme.alpha(Theme.border, 0.3)
    Column {
        id: column
        x: 14
        y: 14
        width: card.width - 28
        spacing: 6
        Icon {
            objectName: "statSymbol"
            name: card.symbol
            color: card.tint
        }
        Text {
            objectName: "statValue"
            text: card.value
            font.family: Theme.fontFamily
            font.pixelSize: 22
            font.weight: Font.Bold
            color: Theme.label
        }
        Text {
            objectName: "statLabel"
            text: card.label
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontCaption
            color: Theme.secondaryLabel
        }
    }
}
