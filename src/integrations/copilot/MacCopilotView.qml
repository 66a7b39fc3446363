import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tanvo.Copilot
import Tanvo.Views

// The co-pilot window's content: header (recording indicator, status line, persona picker,
// Mark), the tab bar and the selected tab.
Item {
    id: root
    implicitWidth: 420
    implicitHeight: 540

    MacCopilotWindowModel { id: windowModel }
    property alias shell: windowModel

    Shortcut {
        sequence: windowModel.markShortcut
        enabled: windowModel.markEnabled
        onActivated: windowModel.addMark()
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.windowBackground
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: Theme.spacingMedium
            spacing: Theme.spacingMedium

            Rectangle {
                objectName: "recordingIndicator"
                width: 26
                height: 26
                radius: 13
                color: windowModel.isCapturing ? Theme.alpha(Theme.systemRed, 0.15) : Theme.alpha(Theme.secondaryLabel, 0.12)
                Icon {
                    anchors.centerIn: parent
                    name: windowModel.indicatorSymbol
                    size: Theme.fontCallout
                    color: windowModel.isCapturing ? Theme.systemRed : Theme.secondaryLabel
                    SequentialAnimation on opacity {
                        running: windowModel.isCapturing
                        loops: Animation.Infinite
                        NumberAnimation { to: 0.4; duration: 600 }
                        NumberAnimation { to: 1.0; duration: 600 }
                    }
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 0
                Text {
                    text: "Co-pilot"
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontBody
                    font.weight: Font.DemiBold
                    color: Theme.label
                }
                Text {
                    objectName: "statusLine"
                    Layout.fillWidth: true
                    textFormat: Text.PlainText
                    text: windowModel.statusLine
                    elide: Text.ElideRight
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontCaption
                    color: Theme.secondaryLabel
                }
            }
            Button {
                id: personaButton
                objectName: "personaPicker"
                visible: windowModel.showsPersonaPicker
                flat: true
                hoverEnabled: true
                onClicked: personaMenu.open()
                // It names the persona, which the user wrote.
                PlainToolTip {
                    visible: personaButton.hovered
                    text: windowModel.personaHelpText
                }
                contentItem: RowLayout {
                    spacing: Theme.spacingSmall
                    Text {
                        visible: windowModel.hasActivePersona
                        textFormat: Text.PlainText
                        text: windowModel.personaEmoji
                        font.pixelSize: Theme.fontCaption
                    }
                    Icon {
                        visible: !windowModel.hasActivePersona
                        name: "person.crop.circle.badge.questionmark"
                        size: Theme.fontCaption
                        color: Theme.secondaryLabel
                    }
                    Text {
                        objectName: "personaLabel"
                        textFormat: Text.PlainText
                        text: windowModel.personaLabel
                        maximumLineCount: 1
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontCaption
                        color: windowModel.hasActivePersona ? windowModel.personaColor : Theme.secondaryLabel
                    }
                    Icon {
                        visible: windowModel.isPersonaAutoSelected
                        name: "wand.and.stars"
                        size: Theme.fontCaption
                        color: windowModel.personaColor
                    }
                    Icon {
                        name: "chevron.down"
                        size: Theme.fontCaption
                        color: windowModel.hasActivePersona ? windowModel.personaColor : Theme.secondaryLabel
                    }
                }
                background: Rectangle {
                    radius: height / 2
                    color: windowModel.hasActivePersona ? Theme.alpha(windowModel.personaColor, 0.2) : Theme.alpha(Theme.secondaryLabel, 0.12)
                }
                MacMenu {
                    id: personaMenu
                    MenuItem {
                        text: "Default Co-pilot"
                        onTriggered: windowModel.choosePersona("")
                    }
                    MenuSeparator {}
                    Repeater {
                        model: windowModel.personaEntries
                        delegate: MenuItem {
                            required property string rowId
                            required property string label
                            text: label
                            onTriggered: windowModel.choosePersona(rowId)
                        }
                    }
                }
            }
            Button {
                objectName: "markButton"
                enabled: windowModel.markEnabled
                hoverEnabled: true
                ToolTip.visible: hovered && Window.window !== null
                ToolTip.text: windowModel.markHelp
                onClicked: windowModel.addMark()
                contentItem: RowLayout {
                    spacing: Theme.spacingSmall
                    Icon { name: "bookmark.fill"; size: Theme.fontCaption; color: Theme.indigo }
                    Text {
                        text: "Mark"
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontCaption
                        font.weight: Font.DemiBold
                        color: Theme.indigo
                    }
                }
                background: Rectangle {
                    radius: height / 2
                    color: Theme.alpha(Theme.indigo, 0.18)
                    opacity: parent.enabled ? 1 : 0.5
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: Theme.spacingMedium
            Layout.bottomMargin: Theme.spacingSmall
            spacing: Theme.spacingSmall
            Repeater {
                model: windowModel.tabs
                delegate: Button {
                    id: tabButton
                    required property var modelData
                    readonly property bool isSelected: windowModel.selectedTab === modelData.name
                    objectName: "tab_" + modelData.name
                    flat: true
                    onClicked: windowModel.selectedTab = modelData.name
                    contentItem: RowLayout {
                        spacing: Theme.spacingSmall
                        Icon {
                            name: tabButton.modelData.symbol
                            size: Theme.fontCaption
                            color: tabButton.isSelected ? Theme.indigo : Theme.secondaryLabel
                        }
                        Text {
                            textFormat: Text.PlainText
                            text: tabButton.modelData.title
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontCaption
                            color: tabButton.isSelected ? Theme.indigo : Theme.secondaryLabel
                        }
                    }
                    background: Rectangle {
                        radius: height / 2
                        color: tabButton.isSelected ? Theme.alpha(Theme.indigo, 0.1) : "transparent"
                        Behavior on color { ColorAnimation { duration: 120; easing.type: Easing.InOutQuad } }
                    }
                }
            }
            Item { Layout.fillWidth: true }
        }

        Rectangle {
            Layout.fillWidth: true
            height: Theme.hairline
            color: Theme.divider
        }

        CopilotAskTab {
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: windowModel.selectedTab === "ask"
            shell: windowModel
        }
        ThemedScrollView {
            id: scroller
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: windowModel.selectedTab !== "ask"
            ScrollBar.vertical.policy: ScrollBar.AsNeeded

            Loader {
                objectName: "tabLoader"
                width: scroller.availableWidth
                sourceComponent: windowModel.selectedTab === "marks" ? marksTab
                                 : windowModel.selectedTab === "suggestions" ? suggestionsTab
                                 : windowModel.selectedTab === "actions" ? actionsTab
                                 : windowModel.selectedTab === "watch" ? watchTab : null
            }
        }
    }

    Component { id: marksTab; CopilotMarksTab {} }
    Component { id: suggestionsTab; CopilotSuggestionsTab { shell: windowModel } }
    Component { id: actionsTab; CopilotActionsTab { isCapturing: windowModel.isCapturing } }
    Component { id: watchTab; CopilotWatchTab { isCapturing: windowModel.isCapturing } }
}
