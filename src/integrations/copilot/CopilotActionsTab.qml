pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tanvo.Copilot
import Tanvo.Views

// Actions: live action items to keep (added to the meeting at once) or dismiss.
ColumnLayout {
    id: tab
    property bool isCapturing: false
    CopilotActionsTabModel { id: actions; isCapturing: tab.isCapturing }
    property alias viewModel: actions

    spacing: 10
    RowLayout {
        Layout.fillWidth: true
        Layout.margins: 12
        Layout.bottomMargin: 0
        ColumnLayout {
            spacing: 1
            Text {
                text: "Live action items"
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontSubheadline
                font.weight: Font.DemiBold
                color: Theme.label
            }
            Text {
                objectName: "actionsStatus"
                textFormat: Text.PlainText
                text: actions.statusLine
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontCaption2
                color: Theme.secondaryLabel
            }
        }
        Item { Layout.fillWidth: true }
        Button {
            objectName: "refreshActions"
            flat: true
            enabled: tab.isCapturing
            onClicked: actions.refresh()
            contentItem: Icon { name: "arrow.clockwise"; size: Theme.fontCaption2; color: Theme.secondaryLabel }
            background: Item {}
        }
    }
    CopilotEmptyState {
        objectName: "actionsEmptyState"
        visible: actions.isEmpty
        symbol: "checklist"
        title: actions.emptyTitle
        subtitle: actions.emptySubtitle
    }
    RowLayout {
        Layout.fillWidth: true
        Layout.rightMargin: 12
        visible: !actions.isEmpty && actions.pendingCount > 0
        Item { Layout.fillWidth: true }
        Button {
            objectName: "keepAll"
            flat: true
            hoverEnabled: true
            ToolTip.visible: hovered && Window.window !== null
            ToolTip.text: "Confirm every detected action item"
            onClicked: actions.confirmAll()
            contentItem: RowLayout {
                spacing: 4
                Icon { name: "checkmark.circle.fill"; size: Theme.fontCaption2; color: "white" }
                Text {
                    objectName: "keepAllLabel"
                    textFormat: Text.PlainText
                    text: actions.keepAllLabel
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontCaption2
                    font.weight: Font.DemiBold
                    color: "white"
                }
            }
            leftPadding: 10
            rightPadding: 10
            topPadding: 5
            bottomPadding: 5
            background: Rectangle { radius: height / 2; color: Theme.indigo }
        }
    }
    Repeater {
        model: actions.items
        delegate: LiveActionRow {
            Layout.fillWidth: true
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            onConfirmRequested: actions.confirm(rowId)
            onDismissRequested: actions.dismiss(rowId)
        }
    }
    Text {
        visible: !actions.isEmpty
        Layout.fillWidth: true
        Layout.margins: 12
        Layout.topMargin: 6
        text: "Confirmed items are added to the meeting now and kept across transcript reanalysis."
        wrapMode: Text.Wrap
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontCaption2
        color: Theme.tertiaryLabel
    }
}
