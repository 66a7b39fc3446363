import QtQuick
import QtQuick.Layouts
import Tanvo.Views
import Tanvo.Views.Projects

// The title row of a workspace card or tab: an optional symbol, the title in the headline
// style, then whatever trailing controls it is given.
RowLayout {
    id: header
    property string symbol
    property color symbolColor: Theme.indigo
    property string title
    default property alias trailing: trailingRow.data

    spacing: 8
    Icon {
        visible: header.symbol.length > 0
        name: header.symbol
        color: header.symbolColor
    }
    Text {
        objectName: "cardHeaderTitle"
        text: header.title
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontBody
        font.weight: Font.DemiBold
        color: Theme.label
    }
    Item { Layout.fillWidth: true }
    Row {
        id: trailingRow
        spacing: 6
    }
}
