import QtQuick
import QtQuick.Layouts
import Tanvo.Views

// A permission's state: a symbol (a green seal when granted, the permission's own in amber
// otherwise), a title over a caption, and while not granted a small button.
RowLayout {
    id: row
    property bool isGranted
    property string symbol
    property string title
    property string caption
    property string buttonText
    signal buttonClicked()

    Layout.fillWidth: true
    spacing: 12
    Icon {
        Layout.alignment: Qt.AlignTop
        Layout.preferredWidth: 22
        Layout.topMargin: 2
        name: row.isGranted ? "checkmark.seal.fill" : row.symbol
        size: 18
        color: row.isGranted ? Theme.systemGreen : Theme.amber
    }
    ColumnLayout {
        Layout.fillWidth: true
        spacing: 2
        Text {
            objectName: "permissionTitle"
            Layout.fillWidth: true
            textFormat: Text.PlainText
            text: row.title
            wrapMode: Text.Wrap
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontCallout + 1
            font.weight: Font.Medium
            color: Theme.label
        }
        CaptionText { objectName: "permissionCaption"; text: row.caption }
    }
    ThemedButton {
        Layout.alignment: Qt.AlignTop
        visible: !row.isGranted && row.buttonText.length > 0
        small: true
        label: row.buttonText
        onClicked: row.buttonClicked()
    }
}
