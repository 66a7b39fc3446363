import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tanvo.App

// Shown at start, before any other window, when the store or the settings database cannot be
// opened: what failed, where, and the choice between quitting and moving a damaged file aside.
// It reads no setting (the settings may be what is damaged), so it takes the style's palette
// and the application font instead of the Theme, whose appearance comes from the settings.
ApplicationWindow {
    id: window
    objectName: "startupRecovery"
    required property StartupRecovery recovery
    title: window.recovery.windowTitle
    width: 560
    readonly property int margin: 24
    height: column.implicitHeight + 2 * window.margin
    minimumWidth: 420
    flags: Qt.Dialog

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: window.margin
        spacing: window.margin / 2

        Text {
            objectName: "recoveryMessage"
            Layout.fillWidth: true
            text: window.recovery.message
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pointSize: Qt.application.font.pointSize * 1.3
            font.weight: Font.Bold
            color: window.palette.windowText
        }
        Text {
            objectName: "recoveryLocation"
            Layout.fillWidth: true
            text: window.recovery.location
            textFormat: Text.PlainText
            wrapMode: Text.WrapAnywhere
            color: window.palette.windowText
        }
        Text {
            objectName: "recoveryReason"
            Layout.fillWidth: true
            text: window.recovery.reason
            textFormat: Text.PlainText
            wrapMode: Text.WrapAnywhere
            font.pointSize: Qt.application.font.pointSize * 0.92
            color: window.palette.placeholderText
        }
        Text {
            objectName: "recoveryAdvice"
            Layout.fillWidth: true
            text: window.recovery.advice
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: window.palette.placeholderText
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            spacing: window.margin / 3
            Button {
                objectName: "recoveryQuit"
                text: "Quit"
                onClicked: window.recovery.quit()
            }
            Button {
                objectName: "recoveryMoveAside"
                visible: window.recovery.canMoveAside
                text: "Move Aside and Start Empty"
                highlighted: true
                onClicked: window.recovery.moveAside()
            }
        }
    }
}
