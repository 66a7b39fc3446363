import QtQuick
import Tanvo.Views

// The figure over its label in the tiles of the clients and contacts landing panes; the figure
// in plain digits, without grouping.
Column {
    id: stat
    property int figure: 0
    property string label
    spacing: 0
    Text {
        objectName: "statFigure"
        text: String(stat.figure)
        textFormat: Text.PlainText
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontTitle3
        font.weight: Font.DemiBold
        color: Theme.label
    }
    Text {
        objectName: "statLabel"
        text: stat.label
        textFormat: Text.PlainText
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontCaption2
        color: Theme.secondaryLabel
    }
}
