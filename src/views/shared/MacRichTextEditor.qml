pragma ComponentBehavior: Bound
import QtQml.Models
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tanvo.Views

// A plain-text writing surface kept in step with `text`: typing writes the whole text back at
// once; a change from outside replaces the text and keeps the selection within the new text.
// Open line spacing, misspelt words underlined with suggestions and "Add to Dictionary" on the
// context menu, and a find bar (Ctrl+F) above the text. A long text, set or pasted, goes in a
// piece a frame (`MacRichTextEditorModel`), and a long edit is undone and redone so, while the
// editor takes no typing.
Item {
    id: editor
    property string text
    readonly property alias textArea: area
    readonly property alias model: editorModel
    property bool isAreaComplete: false

    function showFindBar() {
        editorModel.showFindBar()
        findField.forceActiveFocus()
        findField.selectAll()
    }
    function closeFindBar() {
        editorModel.closeFindBar()
        area.forceActiveFocus()
    }
    function openContextMenu(x, y) {
        // No item stays current from the last time: the suggestions before it are replaced now.
        contextMenu.currentIndex = -1
        const position = area.positionAt(x, y)
        // On a misspelt word the menu is about that word: it is selected, as its replacement is.
        if (editorModel.prepareContextMenu(position))
            area.select(editorModel.menuWordStart, editorModel.menuWordEnd)
        contextMenu.popup(area, x, y)
    }

    MacRichTextEditorModel {
        id: editorModel
        textDocument: area.textDocument
        cursorPosition: area.cursorPosition
        viewportTop: scroll.contentItem.contentY - area.topPadding
        viewportHeight: scroll.height
        onSelectRequested: (start, end) => area.select(start, end)
        onTextSettled: editor.writeBack()
    }
    // The text area's text into `text`, unless a text set from outside is still going in. The
    // model gives it as written: a long line is kept in the document as several paragraphs.
    function writeBack() {
        if (editorModel.isReplacing)
            return
        const written = editorModel.text()
        if (written !== editor.text)
            editor.text = written
    }

    Shortcut {
        sequences: [StandardKey.Find]
        enabled: area.activeFocus || findField.activeFocus
        onActivated: editor.showFindBar()
    }
    Shortcut {
        sequences: [StandardKey.FindNext]
        enabled: editorModel.isFindBarShown && (area.activeFocus || findField.activeFocus)
        onActivated: editorModel.findNext(area.selectionEnd)
    }
    Shortcut {
        sequences: [StandardKey.FindPrevious]
        enabled: editorModel.isFindBarShown && (area.activeFocus || findField.activeFocus)
        onActivated: editorModel.findPrevious(area.selectionStart)
    }

    Rectangle {
        id: findBar
        objectName: "findBar"
        visible: editorModel.isFindBarShown
        width: parent.width
        height: visible ? findRow.implicitHeight + 2 * Theme.spacingSmall : 0
        color: Theme.alpha(Theme.label, 0.03)

        RowLayout {
            id: findRow
            anchors.fill: parent
            anchors.leftMargin: Theme.spacingRegular
            anchors.rightMargin: Theme.spacingRegular
            anchors.topMargin: Theme.spacingSmall
            anchors.bottomMargin: Theme.spacingSmall
            spacing: Theme.spacingSmall

            Rectangle {
                Layout.fillWidth: true
                implicitHeight: findField.implicitHeight + 8
                radius: Theme.radiusMedium
                color: Theme.alpha(Theme.label, findField.activeFocus ? 0.08 : 0.05)
                border.width: findField.activeFocus ? 1 : 0
                border.color: Theme.alpha(Theme.indigo, 0.5)
                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: Theme.spacingRegular
                    anchors.rightMargin: Theme.spacingRegular
                    spacing: 6
                    Icon {
                        name: "magnifyingglass"
                        size: Theme.fontCallout
                        color: findField.activeFocus ? Theme.indigo : Theme.secondaryLabel
                    }
                    TextField {
                        id: findField
                        objectName: "findField"
                        Layout.fillWidth: true
                        placeholderText: "Find"
                        placeholderTextColor: Theme.tertiaryLabel
                        text: editorModel.findText
                        color: Theme.label
                        selectionColor: Theme.alpha(Theme.indigo, 0.35)
                        selectedTextColor: color
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontBody
                        padding: 0
                        background: null
                        onTextEdited: {
                            editorModel.findText = findField.text
                            // The search follows the typing from where the selection begins.
                            editorModel.findNext(area.selectionStart)
                        }
                        Keys.onReturnPressed: event => editor.findFromField(event)
                        Keys.onEnterPressed: event => editor.findFromField(event)
                        Keys.onEscapePressed: editor.closeFindBar()
                    }
                    Text {
                        objectName: "findMatchLabel"
                        visible: text.length > 0
                        text: editorModel.matchLabel
                        textFormat: Text.PlainText
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontCaption
                        color: editorModel.findText.length > 0 && !editorModel.hasMatches ? Theme.systemRed : Theme.secondaryLabel
                    }
                }
            }
            MacColumnIconButton {
                objectName: "findPreviousButton"
                systemImage: "chevron.left"
                help: "Previous match"
                enabled: editorModel.hasMatches
                onClicked: editorModel.findPrevious(area.selectionStart)
            }
            MacColumnIconButton {
                objectName: "findNextButton"
                systemImage: "chevron.right"
                help: "Next match"
                enabled: editorModel.hasMatches
                onClicked: editorModel.findNext(area.selectionEnd)
            }
            ThemedButton {
                objectName: "findDoneButton"
                label: "Done"
                small: true
                onClicked: editor.closeFindBar()
            }
        }
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: Theme.hairline
            color: Theme.divider
        }
    }
    // Return finds the next match, Shift+Return the previous one.
    function findFromField(event) {
        if (event.modifiers & Qt.ShiftModifier)
            editorModel.findPrevious(area.selectionStart)
        else
            editorModel.findNext(area.selectionEnd)
        event.accepted = true
    }

    ScrollView {
        id: scroll
        anchors.top: findBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom

        TextArea {
            id: area
            objectName: "editorArea"
            textFormat: TextEdit.PlainText
            wrapMode: TextEdit.Wrap
            selectByMouse: true
            persistentSelection: true
            leftPadding: 20
            rightPadding: 20
            topPadding: 20
            bottomPadding: 20
            font.family: Theme.fontFamily
            font.pixelSize: 14
            color: Theme.label
            selectionColor: Theme.alpha(Theme.indigo, 0.3)
            selectedTextColor: Theme.label
            background: null
            readOnly: editorModel.isLoading
            // The text goes into the document once the text area is complete: completing, it
            // would set its own (empty) text in place of the document's.
            Component.onCompleted: {
                editor.isAreaComplete = true
                editorModel.setText(editor.text, 0, 0)
            }
            // Until a text set from outside is in whole, the part in so far is not the text.
            onTextChanged: editor.writeBack()
            // Undo and redo, and long pastes and long selections typed over, deleted or cut.
            Keys.onPressed: event => {
                if (editorModel.takeKey(event.key, event.modifiers, event.text, area.selectionStart, area.selectionEnd))
                    event.accepted = true
            }
            // The red dots under misspelt words, over the text they mark.
            Repeater {
                model: editorModel.misspeltMarks
                delegate: SpellingUnderline {
                    required property rect modelData
                    objectName: "spellingUnderline"
                    x: area.leftPadding + modelData.x
                    y: area.topPadding + modelData.y
                    width: modelData.width
                    height: modelData.height
                    color: Theme.systemRed
                }
            }
            TapHandler {
                acceptedButtons: Qt.RightButton
                onTapped: eventPoint => editor.openContextMenu(eventPoint.position.x, eventPoint.position.y)
            }
        }
    }

    // The suggestions stand first in the menu, in their order.
    Instantiator {
        model: editorModel.menuSuggestions
        delegate: MacMenuItem {
            id: suggestion
            required property string modelData
            objectName: "spellingSuggestion"
            text: suggestion.modelData
            onTriggered: editorModel.replaceMenuWord(suggestion.modelData)
        }
        onObjectAdded: (index, object) => contextMenu.insertItem(index, object)
        onObjectRemoved: (index, object) => contextMenu.removeItem(object)
    }
    MacMenu {
        id: contextMenu
        objectName: "editorContextMenu"
        MacMenuItem {
            objectName: "noGuessesItem"
            visible: editorModel.menuWordIsMisspelt && editorModel.menuSuggestions.length === 0
            height: visible ? implicitHeight : 0
            enabled: false
            text: "No Guesses Found"
        }
        MacMenuItem {
            objectName: "addToDictionaryItem"
            visible: editorModel.menuWordIsMisspelt
            height: visible ? implicitHeight : 0
            text: "Add to Dictionary"
            onTriggered: editorModel.addMenuWordToDictionary()
        }
        MenuSeparator {
            visible: editorModel.menuWordIsMisspelt
            height: visible ? implicitHeight : 0
        }
        MacMenuItem {
            objectName: "cutItem"
            text: "Cut"
            detail: "Ctrl+X"
            // Not the selected text itself: copied out of a long note at every change of the selection.
            enabled: area.selectionEnd > area.selectionStart
            onTriggered: {
                if (!editorModel.cutLongSelection(area.selectionStart, area.selectionEnd))
                    area.cut()
            }
        }
        MacMenuItem {
            objectName: "copyItem"
            text: "Copy"
            detail: "Ctrl+C"
            // Not the selected text itself: copied out of a long note at every change of the selection.
            enabled: area.selectionEnd > area.selectionStart
            onTriggered: {
                if (!editorModel.copySelection(area.selectionStart, area.selectionEnd))
                    area.copy()
            }
        }
        MacMenuItem {
            objectName: "pasteItem"
            text: "Paste"
            detail: "Ctrl+V"
            enabled: area.canPaste
            onTriggered: {
                if (!editorModel.pasteLongText(area.selectionStart, area.selectionEnd))
                    area.paste()
            }
        }
    }

    onTextChanged: {
        if (editor.isAreaComplete && editorModel.text() !== editor.text)
            editorModel.setText(editor.text, area.selectionStart, area.selectionEnd)
    }
}
