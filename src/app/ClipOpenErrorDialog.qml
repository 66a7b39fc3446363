import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tanvo.Views

// The warning shown when a clip file cannot be opened.
ThemedApplicationWindow {
    id: dialog
    objectName: "clipOpenError"
    property string message
    property string informativeText
    title: dialog.message
    width: 420
    height: column.implicitHeight + 2 * Theme.spacingHuge
    modality: Qt.ApplicationModal
    color: Theme.windowBackground
    flags: Qt.Dialog
    // Escape closes it as "OK" does.
    Shortcut { sequence: StandardKey.Cancel; onActivated: dialog.close() }

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: Theme.spacingHuge
        spacing: Theme.spacingLarge
        Text {
            objectName: "clipErrorMessage"
            textFormat: Text.PlainText
            text: dialog.message
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontTitle3
            font.weight: Font.Bold
            color: Theme.primaryText
        }
        Text {
            objectName: "clipErrorInformative"
            Layout.fillWidth: true
            textFormat: Text.PlainText
            text: dialog.informativeText
            wrapMode: Text.Wrap
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontBody
            color: Theme.secondaryText
        }
        Button {
            objectName: "clipErrorOK"
            Layout.alignment: Qt.AlignRight
            text: "OK"
            onClicked: dialog.close()
        }
    }
}
