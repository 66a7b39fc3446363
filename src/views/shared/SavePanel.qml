pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import QtQuick.Layouts
import Tanvo.Views

// The save panel of the exports, modal over its window: the title and what is saved, the folder
// shown (Up, Home, the path to it, New Folder), its folders and files, the name field, a line
// saying why nothing was saved, and Cancel / Save. A name may be a path, relative to the folder
// shown or absolute ("~" for the home folder); its folder is made when it is missing. Set
// `selectedFile` to the proposed file and `open()`; on `accepted` `selectedFile` is the file to
// write; `rejected` when the user cancels.
Popup {
    id: panel
    property string title
    // Under the title: "Save " and the proposed name, unless given.
    property string message: panelModel.proposedMessage
    property string acceptLabel: "Save"
    // The one type the file is saved as: "md" and "Markdown".
    property alias extension: panelModel.extension
    property string fileTypeName
    property url selectedFile
    property alias currentFolder: panelModel.folderUrl
    readonly property alias viewModel: panelModel
    property bool saved: false
    signal accepted()
    signal rejected()

    // Save, as the button and Return do.
    function accept() {
        if (panelModel.save())
            panel.finish()
    }
    function reject() {
        panel.close()
    }
    function finish() {
        panel.selectedFile = panelModel.chosenFile
        panel.saved = true
        panel.close()
        panel.accepted()
    }

    SavePanelModel { id: panelModel }

    parent: T.Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(680, (parent ? parent.width : 680) - 48)
    height: Math.min(520, (parent ? parent.height : 520) - 48)
    modal: true
    focus: true
    padding: Theme.spacingXLarge
    closePolicy: Popup.CloseOnEscape
    background: Rectangle {
        radius: 12
        color: Theme.windowBackground
        border.width: 0.5
        border.color: Theme.border
    }
    T.Overlay.modal: Rectangle { color: Theme.alpha("black", 0.25) }

    onAboutToShow: {
        panel.saved = false
        newFolderRow.visible = false
        entryList.selectedRow = -1
        panelModel.start(panel.selectedFile)
    }
    onOpened: {
        nameField.forceActiveFocus()
        // The name without its extension is marked, ready to be typed over.
        const dot = nameField.text.lastIndexOf(".")
        nameField.select(0, dot > 0 ? dot : nameField.text.length)
    }
    onClosed: {
        if (!panel.saved)
            panel.rejected()
    }

    // The panel's width is fixed, so what fills a row asks for no width of its own
    // (`Layout.preferredWidth: 0`) and the buttons sit in a plain Row. A row whose width followed
    // its texts (a typed name, a message, a button's label) handed the column new size hints
    // during the column's own layout pass, which Qt counts as a round of a polish loop: three
    // such changes before the next frame stopped the layout with a warning.
    contentItem: ColumnLayout {
        spacing: Theme.spacingMedium

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Text {
                objectName: "savePanelTitle"
                Layout.fillWidth: true
                Layout.preferredWidth: 0
                text: panel.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontBody
                font.weight: Font.Bold
                color: Theme.label
            }
            Text {
                objectName: "savePanelMessage"
                Layout.fillWidth: true
                Layout.preferredWidth: 0
                visible: panel.message.length > 0
                text: panel.message
                textFormat: Text.PlainText
                elide: Text.ElideMiddle
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontCaption + 1
                color: Theme.secondaryLabel
            }
        }

        // The folder shown: up, home, the path to it, and a new folder in it.
        RowLayout {
            Layout.fillWidth: true
            spacing: Theme.spacingSmall
            ThemedButton {
                objectName: "folderUpButton"
                small: true
                systemImage: "arrow.up"
                toolTip: "Enclosing folder"
                enabled: panelModel.canGoUp
                onClicked: panelModel.goUp()
            }
            ThemedButton {
                objectName: "folderHomeButton"
                small: true
                systemImage: "house"
                toolTip: "Home folder"
                onClicked: panelModel.goHome()
            }
            ListView {
                id: crumbList
                objectName: "folderCrumbs"
                Layout.fillWidth: true
                Layout.preferredHeight: 24
                orientation: ListView.Horizontal
                clip: true
                spacing: 2
                boundsBehavior: Flickable.StopAtBounds
                model: panelModel.crumbs
                // The folder shown stays in view at the end of a long path.
                onCountChanged: Qt.callLater(crumbList.positionViewAtEnd)
                delegate: AbstractButton {
                    id: crumb
                    required property var modelData
                    required property int index
                    height: 24
                    focusPolicy: Qt.NoFocus
                    onClicked: panelModel.goTo(crumb.modelData.path)
                    contentItem: Row {
                        spacing: 2
                        Icon {
                            anchors.verticalCenter: parent.verticalCenter
                            visible: crumb.index > 0
                            name: "chevron.right"
                            size: 9
                            color: Theme.tertiaryLabel
                        }
                        Text {
                            objectName: "folderCrumb"
                            anchors.verticalCenter: parent.verticalCenter
                            text: crumb.modelData.name
                            textFormat: Text.PlainText
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontCaption + 1
                            font.weight: crumb.index === crumbList.count - 1 ? Font.DemiBold : Font.Normal
                            color: crumb.index === crumbList.count - 1 ? Theme.label : Theme.secondaryLabel
                        }
                    }
                }
            }
            ThemedButton {
                objectName: "newFolderButton"
                small: true
                systemImage: "folder.badge.plus"
                label: "New Folder"
                onClicked: {
                    newFolderRow.visible = true
                    newFolderField.text = "untitled folder"
                    newFolderField.forceActiveFocus()
                    newFolderField.selectAll()
                }
            }
        }

        RowLayout {
            id: newFolderRow
            objectName: "newFolderRow"
            Layout.fillWidth: true
            visible: false
            spacing: Theme.spacingSmall
            Text {
                text: "Name of the new folder:"
                textFormat: Text.PlainText
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontCaption + 1
                color: Theme.secondaryLabel
            }
            ThemedTextField {
                id: newFolderField
                objectName: "newFolderField"
                Layout.fillWidth: true
                Layout.preferredWidth: 0
                onAccepted: createButton.clicked()
                Keys.onEscapePressed: function(event) {
                    newFolderRow.visible = false
                    nameField.forceActiveFocus()
                    event.accepted = true
                }
            }
            ThemedButton {
                id: createButton
                objectName: "createFolderButton"
                small: true
                label: "Create"
                onClicked: {
                    if (panelModel.createFolder(newFolderField.text)) {
                        newFolderRow.visible = false
                        nameField.forceActiveFocus()
                    }
                }
            }
            ThemedButton {
                objectName: "cancelFolderButton"
                small: true
                label: "Cancel"
                onClicked: {
                    newFolderRow.visible = false
                    nameField.forceActiveFocus()
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.fillHeight: true
            radius: Theme.radiusMedium
            color: Theme.cardBackground
            border.width: 0.5
            border.color: Theme.border
            clip: true
            ListView {
                id: entryList
                objectName: "folderEntries"
                anchors.fill: parent
                anchors.margins: 4
                clip: true
                // The entry chosen (a click or the keys), -1 for none.
                property int selectedRow: -1
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
                model: panelModel.entries
                // One stop of Tab: the arrow, page, Home and End keys choose the entry (passing
                // over the ones that cannot be chosen), Return opens it as a double click does.
                ListSelectionKeys {
                    view: entryList
                    selectedRow: entryList.selectedRow
                    selectableRole: "isEnabled"
                    selectableValue: true
                    onSelected: function(row) {
                        entryList.selectedRow = row
                        panelModel.choose(row)
                    }
                    onOpened: function(row) {
                        if (panelModel.open(row))
                            panel.finish()
                    }
                }
                delegate: AbstractButton {
                    id: entry
                    required property int index
                    required property string name
                    required property string symbol
                    required property bool isFolder
                    required property bool isEnabled
                    objectName: "folderEntry"
                    width: entryList.width
                    height: 26
                    focusPolicy: Qt.NoFocus
                    hoverEnabled: true
                    enabled: entry.isEnabled
                    onClicked: {
                        entryList.forceActiveFocus(Qt.MouseFocusReason)
                        entryList.selectedRow = entry.index
                        panelModel.choose(entry.index)
                    }
                    onDoubleClicked: {
                        if (panelModel.open(entry.index))
                            panel.finish()
                    }
                    background: Rectangle {
                        radius: Theme.radiusSmall
                        color: entryList.selectedRow === entry.index ? Theme.alpha(Theme.indigo, 0.18)
                               : entry.hovered ? Theme.hoverFill : "transparent"
                    }
                    contentItem: Row {
                        leftPadding: Theme.spacingSmall
                        spacing: Theme.spacingSmall
                        opacity: entry.isEnabled ? 1 : 0.45
                        Icon {
                            anchors.verticalCenter: parent.verticalCenter
                            name: entry.symbol
                            size: Theme.fontBody
                            color: entry.isFolder ? Theme.sky : Theme.secondaryLabel
                        }
                        Text {
                            objectName: "folderEntryName"
                            anchors.verticalCenter: parent.verticalCenter
                            width: entryList.width - 3 * Theme.spacingSmall - Theme.fontBody
                            text: entry.name
                            textFormat: Text.PlainText
                            elide: Text.ElideMiddle
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontCallout
                            color: Theme.label
                        }
                    }
                }
                Text {
                    objectName: "emptyFolderText"
                    anchors.centerIn: parent
                    visible: entryList.count === 0 && !panelModel.isListing
                    text: "This folder is empty."
                    textFormat: Text.PlainText
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontCaption + 1
                    color: Theme.tertiaryLabel
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: Theme.spacingMedium
            Text {
                text: "Save As:"
                textFormat: Text.PlainText
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontBody
                color: Theme.label
            }
            ThemedTextField {
                id: nameField
                objectName: "fileNameTextField"
                Layout.fillWidth: true
                Layout.preferredWidth: 0
                placeholderText: "File name, or a path to it"
                text: panelModel.name
                onTextChanged: panelModel.name = nameField.text
                onAccepted: panel.accept()
            }
            Text {
                objectName: "fileTypeText"
                visible: text.length > 0
                text: (panel.fileTypeName.length > 0 ? panel.fileTypeName + " " : "")
                      + (panel.extension.length > 0 ? "(." + panel.extension + ")" : "")
                textFormat: Text.PlainText
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontCaption + 1
                color: Theme.secondaryLabel
            }
        }

        // Why nothing was saved, or the question before a file is replaced.
        RowLayout {
            Layout.fillWidth: true
            visible: panelModel.message.length > 0 || panelModel.replaceQuestion.length > 0
            spacing: Theme.spacingSmall
            Icon {
                Layout.alignment: Qt.AlignTop
                name: "exclamationmark.triangle.fill"
                size: Theme.fontCaption + 1
                color: panelModel.replaceQuestion.length > 0 ? Theme.systemOrange : Theme.systemRed
            }
            Text {
                objectName: "savePanelNotice"
                Layout.fillWidth: true
                Layout.preferredWidth: 0
                text: panelModel.replaceQuestion.length > 0 ? panelModel.replaceQuestion : panelModel.message
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontCaption + 1
                color: panelModel.replaceQuestion.length > 0 ? Theme.label
                                                              : Theme.readableTint(Theme.systemRed, Theme.windowBackground)
            }
        }

        Row {
            Layout.alignment: Qt.AlignRight
            spacing: Theme.spacingMedium
            ThemedButton {
                objectName: "savePanelCancel"
                label: panelModel.replaceQuestion.length > 0 ? "Don't Replace" : "Cancel"
                onClicked: {
                    if (panelModel.replaceQuestion.length > 0)
                        panelModel.cancelReplace()
                    else
                        panel.reject()
                }
            }
            ThemedButton {
                objectName: "savePanelSave"
                style: "prominent"
                label: panelModel.replaceQuestion.length > 0 ? "Replace" : panel.acceptLabel
                onClicked: {
                    if (panelModel.replaceQuestion.length > 0) {
                        if (panelModel.confirmReplace())
                            panel.finish()
                    } else {
                        panel.accept()
                    }
                }
            }
        }
    }
}
