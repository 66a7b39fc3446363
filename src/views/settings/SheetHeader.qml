import QtQuick
import QtQuick.Layouts
import Tanvo.Views

// The header of the Advanced tab's sheets: a tinted disc with the sheet's symbol, the title over
// the subtitle.
RowLayout {
    id: header
    property string symbol
    property color tint
    property real discOpacity: 0.15
    property string title
    property string subtitle

    Layout.fillWidth: true
    Layout.margins: 20
    spacing: 12
    Rectangle {
        Layout.alignment: Qt.AlignTop
        Layout.preferredWidth: 44
        Layout.preferredHeight: 44
        radius: 22
        color: Theme.alpha(header.tint, header.discOpacity)
        Icon { anchors.centerIn: parent; name: header.symbol; size: 20; color: header.tint }
    }
    ColumnLayout {
        Layout.fillWidth: true
        spacing: 4
        Text {
            objectName: "sheetTitle"
            textFormat: Text.PlainText
            text: header.title
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontTitle2
            font.weight: Font.DemiBold
            color: Theme.label
        }
        Text {
            objectName: "sheetSubtitle"
            Layout.fillWidth: true
            textFormat: Text.PlainText
            text: header.subtitle
            wrapMode: Text.Wrap
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontSubheadline + 1
            color: Theme.secondaryLabel
        }
    }
}
