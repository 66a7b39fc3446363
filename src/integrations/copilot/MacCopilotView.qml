pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tanvo.Views

// The co-pilot window's content: header (recording indicator, status line, persona picker,
// Mark), the tab bar and the selected tab.
Item {
    id: root
    implicitWidth: 420
    implicitHeight: 540

    MacCopilotWindowModel { id: shell }
    property alias shell: shell

    Shortcut {
        sequence: "Ctrl+Shift+M"
        enabled: shell.markEnabled
        onActivated: shell.addMark()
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
                color: shell.isCapturing ? Theme.alpha(Theme.systemRed, 0.15) : Theme.alpha(Theme.secondaryLabel, 0.12)
                Icon {
                    anchors.centerIn: parent
                    name: shell.indicatorSymbol
                    size: Theme.fontCallout
                    color: shell.isCapturing ? Theme.systemRed : Theme.secondaryLabel
                    SequentialAnimation on opacity {
                        running: shell.isCapturing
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
                    text: shell.statusLine
                    elide: Text.ElideRight
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontCaption
                    font.features: { "tnum": 1 }
                    color: Theme.secondaryLabel
                }
            }
            Button {
                id: personaButton
                objectName: "personaPicker"
                visible: shell.showsPersonaPicker
                flat: true
                hoverEnabled: true
                ToolTip.visible: hovered
                ToolTip.text: shell.personaHelpText
                onClicked: personaMenu.open()
                contentItem: RowLayout {
                    spacing: Theme.spacingSmall
                    Text {
                        visible: shell.hasActivePersona
                        text: shell.personaEmoji
                        font.pixelSize: Theme.fontCaption
                    }
                    Icon {
                        visible: !shell.hasActivePersona
                        name: "person.crop.circle.badge.questionmark"
                        size: Theme.fontCaption
                        color: Theme.secondaryLabel
                    }
                    Text {
                        objectName: "personaLabel"
                        text: shell.personaLabel
                        maximumLineCount: 1
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontCaption
                        color: shell.hasActivePersona ? shell.personaColor : Theme.secondaryLabel
                    }
                    Icon {
                        visible: shell.isPersonaAutoSelected
                        name: "wand.and.stars"
                        size: Theme.fontCaption
                        color: shell.personaColor
                    }
                    Icon {
                        name: "chevron.down"
                        size: Theme.fontCaption
                        color: shell.hasActivePersona ? shell.personaColor : Theme.secondaryLabel
                    }
                }
                background: Rectangle {
                    radius: height / 2
                    color: shell.hasActivePersona ? Theme.alpha(shell.personaColor, 0.2) : Theme.alpha(Theme.secondaryLabel, 0.12)
                }
                Menu {
                    id: personaMenu
                    MenuItem {
                        text: "Default Co-pilot"
                        onTriggered: shell.choosePersona("")
                    }
                    MenuSeparator {}
                    Repeater {
                        model: shell.personaEntries
                        delegate: MenuItem {
                            required property string rowId
                            required property string label
                            text: label
                            onTriggered: shell.choosePersona(rowId)
                        }
                    }
                }
            }
            Button {
                objectName: "markButton"
                enabled: shell.markEnabled
                hoverEnabled: true
                ToolTip.visible: hovered
                ToolTip.text: "Bookmark this moment (⌘⇧M)"
                onClicked: shell.addMark()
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
                model: shell.tabs
                delegate: Button {
                    id: tabButton
                    required property var modelData
                    readonly property bool isSelected: shell.selectedTab === modelData.name
                    objectName: "tab_" + modelData.name
                    flat: true
                    onClicked: shell.selectedTab = modelData.name
                    contentItem: RowLayout {
                        spacing: Theme.spacingSmall
                        Icon {
                            name: tabButton.modelData.symbol
                            size: Theme.fontCaption
                            color: tabButton.isSelected ? Theme.indigo : Theme.secondaryLabel
                        }
                        Text {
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
            visible: shell.selectedTab === "ask"
            shell: shell
        }
        ScrollView {
            id: scroller
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: shell.selectedTab !== "ask"
            contentWidth: availableWidth
            ScrollBar.vertical.policy: ScrollBar.AsNeeded

            Loader {
                width: scroller.availableWidth
                sourceComponent: shell.selectedTab === "marks" ? marksTab
                                 : shell.selectedTab === "suggestions" ? suggestionsTab
                                 : shell.selectedTab === "actions" ? actionsTab
                                 : shell.selectedTab === "watch" ? watchTab : null
            }
        }
    }

    Component { id: marksTab; CopilotMarksTab {} }
    Component { id: suggestionsTab; CopilotSuggestionsTab { shell: shell } }
    Component { id: actionsTab; CopilotActionsTab { isCapturing: shell.isCapturing } }
    Component { id: watchTab; CopilotWatchTab { isCapturing: shell.isCapturing } }
}
