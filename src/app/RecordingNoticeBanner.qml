import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tanvo.Views

// One line about a recording that did not end as recordings do (cut off by a killed process,
// stopped by a full disk), with a close button.
Rectangle {
    id: banner
    property string text
    signal closeClicked()

    readonly property color labelColor: Theme.textOn(Theme.systemOrange)

    implicitHeight: row.implicitHeight + 2 * Theme.spacingRegular
    color: Theme.systemOrange

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: Theme.spacingXLarge
        anchors.rightMargin: Theme.spacingXLarge
        spacing: Theme.spacingRegular
        Icon {
            name: "exclamationmark.triangle.fill"
            color: banner.labelColor
            size: Theme.fontTitle3
        }
        Text {
            objectName: "recordingNoticeText"
            Layout.fillWidth: true
            textFormat: Text.PlainText
            text: banner.text
            wrapMode: Text.Wrap
            maximumLineCount: 3
            elide: Text.ElideRight
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontBody
            font.weight: Font.Medium
            color: banner.labelColor
        }
        AbstractButton {
            objectName: "closeRecordingNoticeButton"
            onClicked: banner.closeClicked()
            contentItem: Icon {
                name: "xmark"
                size: Theme.fontCaption
                font.weight: Font.Bold
                color: banner.labelColor
            }
        }
    }
}
