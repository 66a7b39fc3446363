import QtQuick
import QtQuick.Layouts
import Tanvo.Views
import Tanvo.Views.Ledger

// The line over one month of decisions: the month's title and how many decisions it holds.
RowLayout {
    id: header
    property string title
    property int count: 0

    Text {
        objectName: "groupTitle"
        text: header.title
        textFormat: Text.PlainText
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontCaption
        font.weight: Font.DemiBold
        color: Theme.secondaryLabel
    }
    Item { Layout.fillWidth: true }
    Text {
        objectName: "groupCount"
        text: header.count
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontCaption2
        font.weight: Font.DemiBold
        color: Theme.tertiaryLabel
    }
}
