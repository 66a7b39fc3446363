pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tanvo.Copilot
import Tanvo.Views

// Suggestions: up to three questions to ask next; Ask copies one into the Ask tab.
ColumnLayout {
    id: tab
    required property MacCopilotWindowModel shell
    CopilotSuggestionsTabModel { id: suggestions; isCapturing: tab.shell.isCapturing }
    property alias viewModel: suggestions

    spacing: 10
    RowLayout {
        Layout.fillWidth: true
        Layout.margins: 12
        Layout.bottomMargin: 0
        ColumnLayout {
            spacing: 1
            Text {
                text: "Suggested questions"
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontSubheadline
                font.weight: Font.DemiBold
                color: Theme.label
            }
            Text {
                objectName: "suggestionsStatus"
                textFormat: Text.PlainText
                text: suggestions.statusLine
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontCaption2
                color: Theme.secondaryLabel
            }
        }
        Item { Layout.fillWidth: true }
        Button {
            objectName: "refreshSuggestions"
            flat: true
            enabled: suggestions.refreshEnabled
            hoverEnabled: true
            ToolTip.visible: hovered && Window.window !== null
            ToolTip.text: "Refresh suggestions"
            onClicked: suggestions.refresh()
            contentItem: Item {
                implicitWidth: 16
                implicitHeight: 16
                BusyIndicator { anchors.fill: parent; visible: suggestions.isRefreshing; running: visible }
                Icon {
                    anchors.centerIn: parent
                    visible: !suggestions.isRefreshing
                    name: "arrow.clockwise"
                    size: Theme.fontCaption2
                    color: Theme.secondaryLabel
                }
            }
            background: Item {}
        }
    }
    CopilotEmptyState {
        objectName: "suggestionsEmptyState"
        visible: suggestions.suggestions.count === 0
        symbol: "lightbulb"
        title: suggestions.emptyTitle
        subtitle: suggestions.emptySubtitle
    }
    Repeater {
        model: suggestions.suggestions
        delegate: CopilotSuggestionRow {
            Layout.fillWidth: true
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            onAskRequested: {
                tab.shell.askText = text
                tab.shell.selectedTab = "ask"
            }
        }
    }
    Item { implicitHeight: 2 }
}
