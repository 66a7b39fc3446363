import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tanvo.Views
import Tanvo.Views.Ledger

// One fact of a decision's detail: a symbol, a label 70 wide and the value, which is an
// underlined violet button when it leads somewhere.
RowLayout {
    id: fact
    property string symbol
    property string label
    property string value
    property bool isClickable: false
    signal activated()

    spacing: 10
    Icon {
        Layout.preferredWidth: 16
        name: fact.symbol
        size: Theme.fontCaption + 1
        font.weight: Font.DemiBold
        color: Theme.secondaryLabel
    }
    Text {
        Layout.preferredWidth: 70
        text: fact.label
        textFormat: Text.PlainText
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontCaption
        font.weight: Font.DemiBold
        color: Theme.tertiaryLabel
    }
    AbstractButton {
        objectName: "factButton"
        visible: fact.isClickable
        // Its whole text, up to the width the row leaves it.
        Layout.maximumWidth: Math.max(0, fact.width - 96 - 2 * fact.spacing)
        onClicked: fact.activated()
        contentItem: Text {
            objectName: "factValue"
            text: fact.value
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontSubheadline + 1
            font.weight: Font.Medium
            font.underline: true
            color: Theme.violet
        }
    }
    Text {
        objectName: "factValue"
        visible: !fact.isClickable
        Layout.fillWidth: true
        text: fact.value
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontSubheadline + 1
        font.weight: Font.Medium
        color: Theme.label
    }
    Item { Layout.fillWidth: true }
}
