pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tanvo.Views
import Tanvo.Views.Meetings
import Tanvo.Views.Notes

// The editor of one note: the toolbar (Enhance, Export), the title, when it changed with its word
// count and voice mark, the client and project links, and the body. Edits go into the note at
// once and are saved when typing pauses and when the editor goes; a failed save is named over
// the body.
MacThemedPane {
    id: editor
    objectName: "noteDetailView"
    property alias noteID: editorModel.noteID
    readonly property alias viewModel: editorModel

    MacNoteDetailViewModel {
        id: editorModel
    }

    // A message over the body, shown while it has a text.
    component NoteBanner: Rectangle {
        id: banner
        property string text
        property string textObjectName
        property string dismissObjectName
        property color tint: Theme.systemOrange
        property bool dismissible: true
        signal dismissed()

        Layout.fillWidth: true
        Layout.leftMargin: 12
        Layout.rightMargin: 12
        Layout.bottomMargin: 10
        visible: banner.text.length > 0
        implicitHeight: bannerRow.implicitHeight + 20
        radius: 8
        color: Theme.alpha(banner.tint, 0.12)
        border.width: 1
        border.color: Theme.alpha(banner.tint, 0.4)
        RowLayout {
            id: bannerRow
            anchors.fill: parent
            anchors.margins: 10
            spacing: 10
            Icon {
                Layout.alignment: Qt.AlignTop
                name: "exclamationmark.triangle.fill"
                size: Theme.fontBody
                color: banner.tint
            }
            Text {
                objectName: banner.textObjectName
                Layout.fillWidth: true
                text: banner.text
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontCaption + 1
                color: Theme.label
            }
            AbstractButton {
                objectName: banner.dismissObjectName
                visible: banner.dismissible
                Layout.alignment: Qt.AlignTop
                onClicked: banner.dismissed()
                contentItem: Icon {
                    name: "xmark"
                    size: 11
                    color: Theme.secondaryLabel
                }
            }
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // The toolbar of the note: Enhance and the export menu at the trailing edge.
        Row {
            objectName: "noteToolbar"
            Layout.alignment: Qt.AlignRight
            Layout.rightMargin: 12
            Layout.topMargin: 10
            spacing: 8

            ThemedButton {
                id: enhanceButton
                objectName: "enhanceButton"
                visible: !editorModel.isEnhancing
                label: "Enhance"
                systemImage: "sparkles"
                style: "bordered"
                small: true
                enabled: editorModel.canEnhance
                toolTip: "Enhance with AI"
                onClicked: editorModel.enhance()
            }
            BusyIndicator {
                objectName: "enhanceProgress"
                visible: editorModel.isEnhancing
                running: visible
                width: enhanceButton.implicitWidth
                height: enhanceButton.implicitHeight
            }
            ThemedButton {
                id: exportButton
                objectName: "exportButton"
                label: "Export"
                systemImage: "square.and.arrow.up"
                style: "bordered"
                small: true
                onClicked: exportMenu.popup(exportButton, 0, exportButton.height + 2)
                MacMenu {
                    id: exportMenu
                    objectName: "exportMenu"
                    MacMenuItem {
                        objectName: "exportPDFItem"
                        text: "Export as PDF"
                        onTriggered: exportDialog.ask(2)
                    }
                    MacMenuItem {
                        objectName: "exportMarkdownItem"
                        text: "Export as Markdown"
                        onTriggered: exportDialog.ask(0)
                    }
                    MenuSeparator {}
                    MacMenuItem {
                        objectName: "shareItem"
                        text: "Share..."
                        onTriggered: editorModel.share()
                    }
                }
            }
        }

        Column {
            objectName: "noteHeader"
            Layout.fillWidth: true
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            Layout.topMargin: 6
            Layout.bottomMargin: 12
            spacing: 8

            TextField {
                id: titleField
                objectName: "noteTitleField"
                width: parent.width
                placeholderText: "Note Title"
                placeholderTextColor: Theme.tertiaryLabel
                color: Theme.label
                font.family: Theme.fontFamily
                font.pixelSize: 28
                font.weight: Font.Bold
                padding: 0
                background: null
                selectByMouse: true
                text: editorModel.title
                onTextEdited: editorModel.title = titleField.text
                // Return goes on into the body.
                onAccepted: body.textArea.forceActiveFocus()
            }

            Row {
                objectName: "noteMetaRow"
                spacing: 12
                Row {
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 4
                    Icon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "clock"
                        size: Theme.fontCaption
                        color: Theme.secondaryLabel
                    }
                    Text {
                        objectName: "lastChangedText"
                        anchors.verticalCenter: parent.verticalCenter
                        text: editorModel.lastChangedText
                        textFormat: Text.PlainText
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontCaption
                        color: Theme.secondaryLabel
                    }
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "\u00B7"
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontCaption
                    color: Theme.tertiaryLabel
                }
                Text {
                    objectName: "wordCountText"
                    anchors.verticalCenter: parent.verticalCenter
                    text: editorModel.wordCountText
                    textFormat: Text.PlainText
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontCaption
                    color: Theme.secondaryLabel
                }
                Row {
                    objectName: "voiceNoteLabel"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: editorModel.hasVoiceNote
                    spacing: 4
                    Icon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "mic.fill"
                        size: Theme.fontCaption
                        color: Theme.systemPurple
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Voice Note"
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontCaption
                        color: Theme.systemPurple
                    }
                }
            }

            Row {
                objectName: "noteLinkRow"
                spacing: 8
                NoteMenuButton {
                    objectName: "clientLinkMenu"
                    anchors.verticalCenter: parent.verticalCenter
                    symbol: "briefcase"
                    label: editorModel.clientMenuLabel
                    firstItemText: "No Client"
                    options: editorModel.clientOptions
                    helpText: "Link this note to a client"
                    onChosen: function(identifier) {
                        if (identifier.length > 0)
                            editorModel.selectClient(identifier)
                        else
                            editorModel.clearLinks()
                    }
                }
                NoteMenuButton {
                    objectName: "projectLinkMenu"
                    anchors.verticalCenter: parent.verticalCenter
                    symbol: "folder"
                    label: editorModel.projectMenuLabel
                    firstItemText: "No Project"
                    options: editorModel.projectOptions
                    helpText: "Link this note to a project"
                    onChosen: function(identifier) { editorModel.selectProject(identifier) }
                }
                AbstractButton {
                    objectName: "clearLinksButton"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: editorModel.hasLinks
                    hoverEnabled: true
                    ToolTip.visible: hovered && Window.window !== null
                    ToolTip.text: "Clear project and client links"
                    onClicked: editorModel.clearLinks()
                    contentItem: Icon {
                        name: "xmark.circle"
                        size: 13
                        color: Theme.secondaryLabel
                    }
                }
            }
        }

        // A failed enhancement says so above the body it left unchanged.
        NoteBanner {
            objectName: "enhanceErrorBanner"
            textObjectName: "enhanceErrorText"
            dismissObjectName: "dismissEnhanceError"
            text: editorModel.enhanceError
            onDismissed: editorModel.dismissEnhanceError()
        }
        // A failed save says so where the user types; the body keeps the text meanwhile.
        NoteBanner {
            objectName: "saveErrorBanner"
            textObjectName: "saveErrorText"
            text: editorModel.saveErrorText
            tint: Theme.systemRed
            dismissible: false
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: Theme.hairline
            color: Theme.divider
        }

        MacRichTextEditor {
            id: body
            objectName: "noteBodyEditor"
            Layout.fillWidth: true
            Layout.fillHeight: true
            onTextChanged: editorModel.content = body.text
        }
        // The body follows the note also after the editor wrote its own text into `text`.
        Binding {
            target: body
            property: "text"
            value: editorModel.content
        }
    }

    SavePanel {
        id: exportDialog
        objectName: "exportDialog"
        property int format: 0
        function ask(chosen) {
            exportDialog.format = chosen
            exportDialog.selectedFile = editorModel.proposedExportLocation(chosen)
            exportDialog.extension = editorModel.exportFileExtension(chosen)
            exportDialog.open()
        }
        title: "Export Note"
        onAccepted: editorModel.exportToLocation(exportDialog.format, exportDialog.selectedFile)
    }

    AlertDialog {
        objectName: "exportAlert"
        titleText: editorModel.noticeTitle
        message: editorModel.noticeText
        showsCancel: false
        visible: editorModel.noticeTitle.length > 0
        onClosed: editorModel.dismissNotice()
    }
}
