pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tanvo.Copilot
import Tanvo.Views

// Watch: the live evidence check of claims made in the meeting.
ColumnLayout {
    id: tab
    property bool isCapturing: false
    CopilotWatchTabModel { id: watch; isCapturing: tab.isCapturing }
    property alias viewModel: watch

    spacing: 10
    RowLayout {
        Layout.fillWidth: true
        Layout.margins: 12
        Layout.bottomMargin: 0
        ColumnLayout {
            spacing: 1
            Text {
                text: "Live evidence check"
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontSubheadline
                font.weight: Font.DemiBold
                color: Theme.label
            }
            Text {
                objectName: "watchStatus"
                textFormat: Text.PlainText
                text: watch.statusLine
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontCaption2
                color: Theme.secondaryLabel
            }
        }
        Item { Layout.fillWidth: true }
        Switch {
            objectName: "factCheckSwitch"
            checked: watch.factCheckEnabled
            onToggled: watch.factCheckEnabled = checked
            scale: 0.7
        }
        Button {
            objectName: "refreshFactCheck"
            flat: true
            enabled: watch.refreshEnabled
            onClicked: watch.refresh()
            contentItem: Icon { name: "arrow.clockwise"; size: Theme.fontCaption; color: Theme.secondaryLabel }
            background: Item {}
        }
    }
    CopilotEmptyState {
        objectName: "watchOffState"
        visible: watch.bodyState === "off"
        symbol: "checkmark.shield"
        title: "Evidence check is off"
        subtitle: watch.offSubtitle
    }
    CopilotEmptyState {
        objectName: "watchEmptyState"
        visible: watch.bodyState === "empty"
        symbol: "ear.badge.waveform"
        title: watch.emptyTitle
        subtitle: watch.emptySubtitle
    }
    Repeater {
        model: watch.bodyState === "list" ? watch.checks : null
        delegate: FactCheckRow {
            Layout.fillWidth: true
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            onDismissRequested: watch.dismiss(rowId)
            onSourceOpened: sourceID => watch.openSource(rowId, sourceID)
        }
    }
    RowLayout {
        visible: watch.showsProgress
        Layout.leftMargin: 12
        BusyIndicator { implicitWidth: 12; implicitHeight: 12; running: parent.visible }
        Text {
            objectName: "checkingProgress"
            text: "Checking new claims…"
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontCaption
            color: Theme.secondaryLabel
        }
    }
    Item { implicitHeight: 2 }
}
