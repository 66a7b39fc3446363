import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import QtQuick.Layouts
import Tanvo.Views
import Tanvo.Views.Settings

// The Personas tab: the custom personas, made blank or from a template, edited, switched off
// and on, and deleted.
Rectangle {
    id: tab
    objectName: "personasSettingsTab"
    property alias viewModel: viewModel
    function shown() {}

    color: Theme.windowBackground

    MacPersonasSettingsTabModel { id: viewModel }

    function openEditor(row) {
        editorSheet.editorModel = viewModel.makeEditor(row)
        editorSheet.open()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 18
            Layout.rightMargin: 18
            Layout.topMargin: 18
            Layout.bottomMargin: 12
            ColumnLayout {
                spacing: 2
                Text {
                    text: "Custom Personas"
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontBody
                    font.bold: true
                    color: Theme.label
                }
                Text {
                    text: "Personas the AI can roleplay as in chat sessions."
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontCaption
                    color: Theme.secondaryLabel
                }
            }
            Item { Layout.fillWidth: true }
            ThemedButton {
                objectName: "newPersonaMenuButton"
                Layout.preferredWidth: 160
                style: "borderless"
                tint: Theme.indigo
                systemImage: "plus.circle.fill"
                label: "New Persona"
                onClicked: newMenu.popup()
                MacMenu {
                    id: newMenu
                    objectName: "newPersonaMenu"
                    MenuItem {
                        objectName: "blankPersonaItem"
                        text: "Blank Persona"
                        onTriggered: tab.openEditor(-1)
                    }
                    MenuSeparator {}
                    MenuItem { text: "From Template"; enabled: false }
                    Repeater {
                        model: viewModel.templateNames
                        delegate: MenuItem {
                            required property string modelData
                            required property int index
                            text: modelData
                            onTriggered: viewModel.createPersonaFromTemplate(index)
                        }
                    }
                }
            }
        }
        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.divider }

        ColumnLayout {
            objectName: "personasEmptyState"
            visible: viewModel.count === 0
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.margins: 40
            spacing: 12
            Item { Layout.fillHeight: true }
            Icon { Layout.alignment: Qt.AlignHCenter; name: "theatermasks"; size: 44; color: Theme.secondaryLabel }
            Text {
                Layout.alignment: Qt.AlignHCenter
                text: "No custom personas yet"
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontSubheadline + 1
                font.weight: Font.DemiBold
                color: Theme.label
            }
            Text {
                Layout.alignment: Qt.AlignHCenter
                Layout.maximumWidth: 320
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: "Create personas to give the AI a specific role, voice, or expertise that persists across chats."
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontCaption
                color: Theme.secondaryLabel
            }
            ThemedButton {
                objectName: "createPersonaButton"
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 4
                style: "prominent"
                systemImage: "plus"
                label: "Create Persona"
                onClicked: tab.openEditor(-1)
            }
            Item { Layout.fillHeight: true }
        }

        ListView {
            id: list
            objectName: "personaList"
            visible: viewModel.count > 0
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.margins: 12
            clip: true
            spacing: 2
            model: viewModel
            ScrollBar.vertical: ScrollBar {}
            // One stop of Tab: the arrow, page, Home and End keys choose the persona, Return
            // edits it.
            ListSelectionKeys {
                id: listKeys
                view: list
                selectedRow: viewModel.selectedRow
                onSelected: function(row) { viewModel.selectedRow = row }
                onOpened: function(row) { tab.openEditor(row) }
            }
            // The Menu key and Shift+F10 open the selected persona's menu at its row.
            RowMenuKeys {
                id: rowMenuKeys
                target: list
                selection: listKeys
                onRequested: function(row, x, y) {
                    rowMenuKeys.menu = row.menu
                    row.menu.popup(row, x, y)
                }
            }
            delegate: AbstractButton {
                id: entry
                // Laid out before the list places it: its height is final (see DelegateLayout).
                Component.onCompleted: DelegateLayout.settle(entry)
                required property int index
                required property string nameText
                required property string descriptionText
                required property string emoji
                required property color avatarColor
                required property bool hasImage
                required property string imageSource
                required property bool isEnabled
                required property string toggleText
                width: ListView.view.width
                implicitHeight: personaRow.implicitHeight + 12
                // The list takes the keys, not each row.
                focusPolicy: Qt.NoFocus
                onClicked: {
                    list.forceActiveFocus(Qt.MouseFocusReason)
                    viewModel.selectedRow = entry.index
                }
                onDoubleClicked: tab.openEditor(entry.index)
                background: Rectangle {
                    radius: 6
                    color: viewModel.selectedRow === entry.index ? Theme.selectionFill : "transparent"
                }
                contentItem: PersonaRow {
                    id: personaRow
                    nameText: entry.nameText
                    descriptionText: entry.descriptionText
                    emoji: entry.emoji
                    avatarColor: entry.avatarColor
                    hasImage: entry.hasImage
                    imageSource: entry.imageSource
                    isEnabled: entry.isEnabled
                }
                TapHandler {
                    acceptedButtons: Qt.RightButton
                    onTapped: contextMenu.popup()
                }
                readonly property alias menu: contextMenu
                MacMenu {
                    id: contextMenu
                    objectName: "personaMenu"
                    MenuItem { objectName: "editPersonaItem"; text: "Edit"; onTriggered: tab.openEditor(entry.index) }
                    MenuItem { text: entry.toggleText; onTriggered: viewModel.toggleEnabled(entry.index) }
                    MenuSeparator {}
                    MenuItem { text: "Delete"; onTriggered: viewModel.deletePersonaAt(entry.index) }
                }
            }
            Keys.onDeletePressed: viewModel.deleteSelected()
        }

        Rectangle {
            visible: viewModel.count > 0
            Layout.fillWidth: true
            implicitHeight: bar.implicitHeight + 12
            color: Theme.alpha(Theme.sidebarBackground, 0.8)
            RowLayout {
                id: bar
                anchors.fill: parent
                anchors.leftMargin: 12
                anchors.rightMargin: 12
                spacing: 8
                ThemedButton {
                    objectName: "editSelectedPersona"
                    style: "borderless"
                    systemImage: "pencil"
                    labelColor: Theme.label
                    toolTip: "Edit selected persona"
                    enabled: viewModel.hasSelection
                    onClicked: tab.openEditor(viewModel.selectedRow)
                }
                ThemedButton {
                    objectName: "deleteSelectedPersona"
                    style: "borderless"
                    systemImage: "minus"
                    labelColor: Theme.label
                    toolTip: "Delete selected persona"
                    enabled: viewModel.hasSelection
                    onClicked: viewModel.deleteSelected()
                }
                Item { Layout.fillWidth: true }
                Text {
                    objectName: "personaCount"
                    textFormat: Text.PlainText
                    text: viewModel.countText
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontCaption
                    color: Theme.secondaryLabel
                }
            }
        }
    }

    Popup {
        id: editorSheet
        objectName: "personaEditorSheet"
        property MacPersonaEditorModel editorModel: null
        parent: T.Overlay.overlay
        anchors.centerIn: parent
        width: 580
        height: Math.min(600, parent ? parent.height - 20 : 600)
        modal: true
        padding: 0
        closePolicy: Popup.CloseOnEscape
        background: Rectangle { radius: 12; color: Theme.windowBackground; border.width: 0.5; border.color: Theme.border }
        T.Overlay.modal: Rectangle { color: Theme.alpha("black", 0.25) }
        contentItem: Loader {
            active: editorSheet.editorModel !== null
            sourceComponent: MacPersonaEditor {
                editorModel: editorSheet.editorModel
                onFinished: saved => {
                    if (saved)
                        viewModel.finishEditing(editorSheet.editorModel)
                    editorSheet.close()
                }
            }
        }
        onClosed: editorModel = null
        // The name takes the first keystrokes.
        focus: true
        onOpened: FirstField.focus(editorSheet.contentItem)
    }
}
