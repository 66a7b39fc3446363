pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tanvo.Views
import Tanvo.Views.MeetingDetail

// One attendee: the avatar, the name (renamed in place), the address as subtitle and field, the
// copy button, and a card offering an address found in the address book. A divider under the
// text follows every row but the last.
Item {
    id: row
    required property MacAttendeesTabViewModel editor
    required property string name
    required property string initials
    required property string avatarColor
    required property string email
    required property string subtitle
    required property bool hasEmail
    required property bool isRenaming
    required property string suggestionEmail
    required property bool showsSuggestion
    required property bool isLast

    objectName: "attendeeRow"
    implicitHeight: content.implicitHeight + 20 + (row.isLast ? 0 : 1)

    Column {
        id: content
        x: 4
        y: 10
        width: row.width - 8
        spacing: 6

        Item {
            id: mainLine
            width: parent.width
            implicitHeight: Math.max(avatar.height, nameBlock.implicitHeight, emailField.implicitHeight)
            height: implicitHeight

            TapHandler {
                acceptedButtons: Qt.RightButton
                onTapped: mainLine.openContextMenu()
            }
            // The Menu key and Shift+F10, from the row's buttons and field, open the menu at the
            // row.
            RowMenuKeys {
                target: mainLine
                menu: mainLine.contextMenu
                onRequested: function(row, x, y) { mainLine.openContextMenu(Qt.point(x, y)) }
            }
            // The menu at the pointer, or at `point` of the row when the keys open it.
            function openContextMenu(point) {
                if (!mainLine.contextMenu)
                    mainLine.contextMenu = contextMenuComponent.createObject(mainLine)
                if (point)
                    mainLine.contextMenu.popup(mainLine, point.x, point.y)
                else
                    mainLine.contextMenu.popup()
            }
            Rectangle {
                id: avatar
                anchors.verticalCenter: parent.verticalCenter
                width: 32
                height: 32
                radius: 16
                color: row.avatarColor.length > 0 ? "#" + row.avatarColor : Theme.systemBlue
                Text {
                    objectName: "attendeeInitials"
                    anchors.centerIn: parent
                    text: row.initials
                    textFormat: Text.PlainText
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontCaption
                    font.weight: Font.DemiBold
                    color: Theme.white
                }
            }
            Column {
                id: nameBlock
                anchors.left: avatar.right
                anchors.leftMargin: 12
                anchors.right: emailField.left
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2

                Row {
                    visible: !row.isRenaming
                    spacing: 6
                    Text {
                        objectName: "attendeeName"
                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.min(implicitWidth, nameBlock.width - 20)
                        elide: Text.ElideRight
                        text: row.name
                        textFormat: Text.PlainText
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontSubheadline
                        font.weight: Font.Medium
                        color: Theme.label
                        TapHandler {
                            onDoubleTapped: row.editor.beginRename(row.name)
                        }
                    }
                    ThemedButton {
                        objectName: "renameButton"
                        anchors.verticalCenter: parent.verticalCenter
                        style: "plain"
                        systemImage: "pencil"
                        fontSize: Theme.fontCaption2
                        labelColor: Theme.secondaryLabel
                        toolTip: "Rename attendee"
                        onClicked: row.editor.beginRename(row.name)
                    }
                }
                Text {
                    objectName: "attendeeSubtitle"
                    visible: !row.isRenaming
                    width: nameBlock.width
                    elide: Text.ElideRight
                    text: row.subtitle
                    textFormat: Text.PlainText
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontCaption
                    color: Theme.secondaryLabel
                }

                Row {
                    visible: row.isRenaming
                    spacing: 6
                    ThemedTextField {
                        id: renameField
                        objectName: "renameField"
                        width: Math.min(220, nameBlock.width - 50)
                        placeholderText: "Name"
                        font.pixelSize: Theme.fontSubheadline
                        font.weight: Font.Medium
                        text: row.isRenaming ? row.editor.renameDraft : ""
                        onTextEdited: row.editor.renameDraft = text
                        onAccepted: row.editor.commitRename(row.name)
                        Keys.onEscapePressed: row.editor.cancelRename()
                    }
                    ThemedButton {
                        objectName: "saveRenameButton"
                        anchors.verticalCenter: parent.verticalCenter
                        style: "plain"
                        systemImage: "checkmark.circle.fill"
                        labelColor: Theme.indigo
                        toolTip: "Save (↩)"
                        onClicked: row.editor.commitRename(row.name)
                    }
                    ThemedButton {
                        objectName: "cancelRenameButton"
                        anchors.verticalCenter: parent.verticalCenter
                        style: "plain"
                        systemImage: "xmark.circle.fill"
                        labelColor: Theme.secondaryLabel
                        toolTip: "Cancel (esc)"
                        onClicked: row.editor.cancelRename()
                    }
                }
                Text {
                    objectName: "renameError"
                    visible: row.isRenaming && row.editor.renameError.length > 0
                    text: row.editor.renameError
                    textFormat: Text.PlainText
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontCaption2
                    color: Theme.systemRed
                }
            }
            ThemedTextField {
                id: emailField
                objectName: "emailField"
                anchors.right: copyButton.visible ? copyButton.left : parent.right
                anchors.rightMargin: copyButton.visible ? 8 : 0
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(280, Math.max(120, mainLine.width * 0.4))
                placeholderText: "Add email"
                font.pixelSize: Theme.fontSubheadline
                enabled: !row.isRenaming
                text: row.email
                onTextEdited: row.editor.editEmail(row.name, text)
                onEditingFinished: row.editor.finishEmailEditing(row.name)
            }
            ThemedButton {
                id: copyButton
                objectName: "copyEmailButton"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                visible: row.hasEmail
                style: "borderless"
                systemImage: "doc.on.doc"
                fontSize: Theme.fontCaption
                labelColor: Theme.secondaryLabel
                toolTip: "Copy email"
                onClicked: row.editor.copyEmail(row.name)
            }
            // The context menu, made the first time it is asked for and kept while the row
            // lives: a meeting may list thousands of attendees.
            property MacMenu contextMenu: null
            Component {
                id: contextMenuComponent
                MacMenu {
                    objectName: "attendeeMenu"
                    DetailMenuItem {
                        objectName: "renameAttendeeItem"
                        text: "Rename Attendee"
                        symbol: "pencil"
                        onTriggered: row.editor.beginRename(row.name)
                    }
                    DetailMenuItem {
                        objectName: "copyEmailItem"
                        text: "Copy Email"
                        symbol: "doc.on.doc"
                        visible: row.hasEmail
                        height: visible ? implicitHeight : 0
                        onTriggered: row.editor.copyEmail(row.name)
                    }
                }
            }
        }

        Rectangle {
            objectName: "suggestionCard"
            visible: row.showsSuggestion
            x: 44
            width: parent.width - 44
            implicitHeight: suggestion.implicitHeight + 12
            radius: 8
            color: Theme.alpha(Theme.indigo, 0.06)
            RowLayout {
                id: suggestion
                anchors.fill: parent
                anchors.leftMargin: 8
                anchors.rightMargin: 8
                spacing: 6
                Icon {
                    name: "sparkles"
                    size: Theme.fontCaption2
                    color: Theme.indigo
                }
                Text {
                    text: "Suggested from Contacts:"
                    textFormat: Text.PlainText
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontCaption2
                    color: Theme.secondaryLabel
                }
                Text {
                    objectName: "suggestedEmail"
                    Layout.fillWidth: true
                    elide: Text.ElideRight
                    text: row.suggestionEmail
                    textFormat: Text.PlainText
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontCaption
                    font.weight: Font.Medium
                    color: Theme.label
                }
                AbstractButton {
                    objectName: "useSuggestionButton"
                    padding: 4
                    leftPadding: 8
                    rightPadding: 8
                    background: Rectangle { radius: 5; color: Theme.alpha(Theme.indigo, 0.15) }
                    contentItem: Text {
                        text: "Use"
                        textFormat: Text.PlainText
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontCaption
                        font.weight: Font.DemiBold
                        color: Theme.indigo
                    }
                    onClicked: row.editor.applySuggestion(row.name)
                }
            }
        }
    }

    Connections {
        target: row.editor
        function onRenameFocusRequested() {
            if (row.isRenaming)
                Qt.callLater(function() { renameField.forceActiveFocus(); renameField.selectAll() })
        }
    }

    Rectangle {
        objectName: "attendeeDivider"
        visible: !row.isLast
        anchors.bottom: parent.bottom
        x: 44
        width: row.width - 44
        height: 1
        color: Theme.divider
    }
}
