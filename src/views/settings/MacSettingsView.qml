import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tanvo.Views
import Tanvo.Views.Models
import Tanvo.Views.Settings

// The settings window's content: a bar of eight tabs (General, AI Models, Analysis, Personas,
// Speech, OpenRouter, Advanced, About) over the selected tab, 720 × 600. A tab is built the first
// time it is chosen and told each time it is shown again.
Rectangle {
    id: view
    objectName: "settingsView"
    property alias viewModel: viewModel
    property string appIconSource

    implicitWidth: 720
    implicitHeight: 600
    color: Theme.windowBackground

    MacSettingsViewModel { id: viewModel }

    readonly property list<Component> tabComponents: [
        Component { GeneralSettingsTab {} },
        Component { AISettingsTab {} },
        Component { AnalysisSettingsTab {} },
        Component { MacPersonasSettingsTab {} },
        Component { SpeechSettingsTab {} },
        Component { OpenRouterSettingsTab {} },
        Component { AdvancedSettingsTab {} },
        Component { AboutSettingsTab { iconSource: view.appIconSource } }
    ]

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: tabBar.implicitHeight + 12
            color: Theme.sidebarBackground
            Row {
                id: tabBar
                objectName: "settingsTabBar"
                anchors.centerIn: parent
                spacing: 2
                Repeater {
                    model: viewModel.tabs
                    delegate: AbstractButton {
                        id: tabButton
                        objectName: "settingsTabButton"
                        required property var modelData
                        required property int index
                        readonly property bool isSelected: viewModel.selectedTab === tabButton.index
                        // The accent, as deep (light look) or as light (dark look) as reads on
                        // the selected tab's grey.
                        readonly property color selectedTint: Theme.readableOn(Theme.indigo, Qt.tint(Theme.sidebarBackground, Theme.selectionFill))
                        width: 78
                        height: 50
                        hoverEnabled: true
                        onClicked: viewModel.selectedTab = tabButton.index
                        background: Rectangle {
                            radius: 6
                            color: tabButton.isSelected ? Theme.selectionFill : tabButton.hovered ? Theme.hoverFill : "transparent"
                        }
                        contentItem: Column {
                            spacing: 3
                            topPadding: 5
                            Icon {
                                anchors.horizontalCenter: parent.horizontalCenter
                                name: tabButton.modelData.symbol
                                size: 20
                                color: tabButton.isSelected ? tabButton.selectedTint : Theme.secondaryLabel
                            }
                            Text {
                                objectName: "settingsTabTitle"
                                anchors.horizontalCenter: parent.horizontalCenter
                                textFormat: Text.PlainText
                                text: tabButton.modelData.title
                                font.family: Theme.fontFamily
                                font.pixelSize: Theme.fontCaption
                                color: tabButton.isSelected ? tabButton.selectedTint : Theme.label
                            }
                        }
                    }
                }
            }
        }
        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.divider }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Repeater {
                model: view.tabComponents.length
                delegate: Loader {
                    id: tabLoader
                    required property int index
                    readonly property bool isCurrent: viewModel.selectedTab === tabLoader.index
                    property bool visited: false
                    anchors.fill: parent
                    visible: tabLoader.isCurrent
                    active: tabLoader.visited || tabLoader.isCurrent
                    sourceComponent: view.tabComponents[tabLoader.index]
                    onIsCurrentChanged: if (isCurrent) { visited = true; if (item) item.shown() }
                    onLoaded: { visited = true; if (isCurrent) item.shown() }
                }
            }
        }
    }
}
