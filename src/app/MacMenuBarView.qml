import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tanvo.App
import Tanvo.Views

// The tray panel: greeting and open tasks, quick actions, the running recording, today's
// calendar and the footer. 340 wide; its height follows its content.
Rectangle {
    id: panel
    objectName: "menuBarView"
    property alias viewModel: menu
    implicitWidth: 340
    implicitHeight: column.implicitHeight + 2 * Theme.spacingCompact
    color: Theme.windowBackground
    border.color: Theme.border
    border.width: Theme.hairline

    MenuBarViewModel {
        id: menu
    }

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.topMargin: Theme.spacingCompact
        anchors.bottomMargin: Theme.spacingCompact
        spacing: 0

        RowLayout {
            objectName: "panelHeader"
            Layout.fillWidth: true
            Layout.leftMargin: Theme.spacingLarge
            Layout.rightMargin: Theme.spacingLarge
            Layout.topMargin: Theme.spacingCompact
            Layout.bottomMargin: Theme.spacingCompact
            spacing: Theme.spacingMedium
            Icon {
                name: "waveform.badge.mic"
                size: Theme.fontTitle3
                color: Theme.indigo
            }
            ColumnLayout {
                spacing: 0
                Text {
                    objectName: "greetingText"
                    textFormat: Text.PlainText
                    text: menu.greetingText
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontCallout
                    font.weight: Font.DemiBold
                    color: Theme.primaryText
                }
                Text {
                    objectName: "openTasksSummaryText"
                    textFormat: Text.PlainText
                    text: menu.openTasksSummaryText
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontCaption
                    color: Theme.secondaryText
                }
            }
            Item { Layout.fillWidth: true }
            MacColumnIconButton {
                objectName: "refreshButton"
                systemImage: menu.refreshing ? "arrow.triangle.2.circlepath" : "arrow.clockwise"
                help: "Refresh"
                onClicked: menu.refresh()
            }
        }

        Divider {}

        RowLayout {
            objectName: "quickActions"
            Layout.fillWidth: true
            Layout.leftMargin: Theme.spacingLarge
            Layout.rightMargin: Theme.spacingLarge
            Layout.topMargin: Theme.spacingMedium
            Layout.bottomMargin: Theme.spacingMedium
            spacing: Theme.spacingMedium
            QuickActionTile {
                objectName: "recordAction"
                title: "Record"
                symbol: "record.circle.fill"
                tint: Theme.systemRed
                onClicked: menu.startQuickRecording()
            }
            QuickActionTile {
                objectName: "noteAction"
                title: "Note"
                symbol: "square.and.pencil"
                tint: Theme.indigo
                onClicked: menu.createQuickNote()
            }
            QuickActionTile {
                objectName: "chatAction"
                title: "Chat"
                symbol: "bubble.left.and.bubble.right.fill"
                tint: Theme.systemPurple
                onClicked: menu.newChat()
            }
        }

        MenuBarRecordingStatus {
            Layout.fillWidth: true
        }

        Divider {}

        MenuBarCalendarSection {
            Layout.fillWidth: true
            viewModel: menu
        }

        Divider {}

        MenuBarFooter {
            Layout.fillWidth: true
            viewModel: menu
        }
    }
}
