import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tanvo.Copilot
import Tanvo.Views

// One live action item: the check button, its text and owner, the dismiss button.
Rectangle {
    id: row
    required property string rowId
    required property string text
    required property string assigneeLine
    required property bool confirmed
    required property string checkSymbol
    required property string checkTooltip
    signal confirmRequested()
    signal dismissRequested()

    implicitHeight: content.implicitHeight + 16
    radius: 8
    color: row.confirmed ? Theme.alpha(Theme.indigo, 0.1) : Theme.alpha(Theme.secondaryLabel, 0.05)

    RowLayout {
        id: content
        anchors.fill: parent
        anchors.margins: 8
        spacing: 10
        Button {
            objectName: "confirmAction"
            Layout.alignment: Qt.AlignTop
            flat: true
            hoverEnabled: true
            ToolTip.visible: hovered && Window.window !== null
            ToolTip.text: row.checkTooltip
            onClicked: row.confirmRequested()
            contentItem: Icon {
                name: row.checkSymbol
                size: Theme.fontTitle3
                color: row.confirmed ? Theme.indigo : Theme.alpha(Theme.secondaryLabel, 0.7)
            }
            background: Item {}
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Text {
                objectName: "actionText"
                Layout.fillWidth: true
                text: row.text
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontSubheadline
                color: Theme.label
            }
            Text {
                objectName: "actionAssignee"
                visible: row.assigneeLine.length > 0
                text: row.assigneeLine
                textFormat: Text.PlainText
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontCaption2
                color: Theme.secondaryLabel
            }
        }
        Button {
            objectName: "dismissAction"
            Layout.alignment: Qt.AlignTop
            flat: true
            hoverEnabled: true
            ToolTip.visible: hovered && Window.window !== null
            ToolTip.text: "Dismiss"
            onClicked: row.dismissRequested()
            contentItem: Icon { name: "xmark"; size: Theme.fontCaption2; color: Theme.secondaryLabel }
            background: Item {}
        }
    }
}
