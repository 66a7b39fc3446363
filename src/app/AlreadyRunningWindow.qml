import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts

// Shown by a second start when a running Tanvo holds the data but does not answer. It reads no
// setting (only the running Tanvo may open them), so it takes the style's palette and the
// application font instead of the Theme. When the running process is known it can be ended from
// here (`endChosen` tells the start so once the window has closed).
ApplicationWindow {
    id: window
    objectName: "alreadyRunning"
    property string informativeText
    property bool canEndRunning: false
    property bool endChosen: false
    readonly property int margin: 24
    title: "Tanvo is already running"
    width: 460
    height: column.implicitHeight + 2 * window.margin
    flags: Qt.Dialog
    // Escape closes it as "OK" does: the running Tanvo is left as it is.
    Shortcut { sequence: StandardKey.Cancel; onActivated: window.close() }

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: window.margin
        spacing: window.margin / 2
        Text {
            objectName: "alreadyRunningMessage"
            Layout.fillWidth: true
            text: "Tanvo is already running"
            font.pointSize: Qt.application.font.pointSize * 1.3
            font.weight: Font.Bold
            color: window.palette.windowText
        }
        Text {
            objectName: "alreadyRunningInformative"
            Layout.fillWidth: true
            textFormat: Text.PlainText
            text: window.informativeText
            wrapMode: Text.Wrap
            color: window.palette.placeholderText
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            spacing: window.margin / 2
            Button {
                objectName: "alreadyRunningEnd"
                visible: window.canEndRunning
                text: "End Running Tanvo"
                onClicked: {
                    window.endChosen = true
                    window.close()
                }
            }
            Button {
                objectName: "alreadyRunningOK"
                text: "OK"
                onClicked: window.close()
            }
        }
    }
}
