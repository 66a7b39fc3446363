pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Tanvo.Views
import Tanvo.Views.Projects

// The nine tab buttons of the workspace with their counts; the selected one in the project
// colour.
HorizontalScrollRow {
    id: bar
    required property MacProjectDetailViewModel viewModel
    readonly property color tint: Theme.fromHex(bar.viewModel.colorHex)

    implicitHeight: row.implicitHeight + 16
    contentWidth: row.implicitWidth + 32

    Row {
        id: row
        x: 16
        y: 8
        spacing: 4
        Repeater {
            model: bar.viewModel.tabs
            delegate: AbstractButton {
                id: tabButton
                required property var modelData
                objectName: "tabButton_" + modelData.raw
                readonly property bool isSelected: bar.viewModel.selectedTab === tabButton.modelData.raw
                leftPadding: 12
                rightPadding: 12
                topPadding: 7
                bottomPadding: 7
                onClicked: bar.viewModel.selectedTab = tabButton.modelData.raw
                contentItem: Row {
                    spacing: 6
                    Icon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: tabButton.modelData.symbol
                        size: Theme.fontCaption + 1
                        color: tabButton.isSelected ? bar.tint : Theme.label
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: tabButton.modelData.title
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontSubheadline + 1
                        font.weight: Font.Medium
                        color: tabButton.isSelected ? bar.tint : Theme.label
                    }
                    Rectangle {
                        objectName: "tabBadge"
                        anchors.verticalCenter: parent.verticalCenter
                        visible: tabButton.modelData.badge > 0
                        width: badgeText.implicitWidth + 12
                        height: badgeText.implicitHeight + 2
                        radius: height / 2
                        color: Theme.alpha(Theme.indigo, 0.2)
                        Text {
                            id: badgeText
                            objectName: "tabBadgeText"
                            anchors.centerIn: parent
                            text: String(tabButton.modelData.badge)
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontCaption2
                            font.weight: Font.Bold
                            color: Theme.indigo
                        }
                    }
                }
                background: Rectangle {
                    radius: 8
                    color: tabButton.isSelected ? Theme.alpha(bar.tint, 0.16) : "transparent"
                }
            }
        }
    }
}
