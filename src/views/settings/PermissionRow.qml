import QtQuick
import Tanvo.Views

// A permission's state: a symbol (a green seal when granted, the permission's own in amber
// otherwise), a title over a caption, and while not granted a small button.
SettingsRow {
    id: row
    property bool isGranted
    property string buttonText
    signal buttonClicked()

    shownSymbol: row.isGranted ? "checkmark.seal.fill" : row.symbol
    symbolColor: row.isGranted ? Theme.systemGreen : Theme.amber
    symbolTopMargin: 2
    controlAtTop: true
    titleSize: Theme.fontCallout + 1
    titleWeight: Font.Medium
    titleItem.objectName: "permissionTitle"
    captionItem.objectName: "permissionCaption"

    ThemedButton {
        visible: !row.isGranted && row.buttonText.length > 0
        small: true
        label: row.buttonText
        onClicked: row.buttonClicked()
    }
}
