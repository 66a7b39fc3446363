import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tanvo.Views
import Tanvo.Views.MeetingDetail

// The meeting's title, editable in place, above one row of facts: when it took place (an
// editable date for an imported recording), the recording's length, the participants and the
// client.
ColumnLayout {
    id: header
    required property MacMeetingDetailViewModel viewModel
    spacing: 4

    // Four lines at most: a longer title scrolls inside, keeping the cursor's line in sight.
    Flickable {
        id: titleScroll
        objectName: "titleScroll"
        Layout.fillWidth: true
        implicitHeight: titleField.lineCount > 4 ? titleField.contentHeight / titleField.lineCount * 4 : titleField.implicitHeight
        contentWidth: width
        contentHeight: titleField.implicitHeight
        clip: true
        // The pointer's drags select text; the cursor scrolls the title.
        interactive: false
        function follow(cursor) {
            if (cursor.y < titleScroll.contentY)
                titleScroll.contentY = cursor.y
            else if (cursor.y + cursor.height > titleScroll.contentY + titleScroll.height)
                titleScroll.contentY = cursor.y + cursor.height - titleScroll.height
        }

        TextArea {
            id: titleField
            objectName: "titleField"
            width: titleScroll.width
            onCursorRectangleChanged: titleScroll.follow(titleField.cursorRectangle)
            placeholderText: "Meeting Title"
            placeholderTextColor: Theme.tertiaryLabel
            textFormat: TextEdit.PlainText
            wrapMode: TextEdit.Wrap
            font.family: Theme.fontFamily
            font.pixelSize: 28
            font.bold: true
            color: Theme.label
            padding: 0
            background: Item {}
            // One line, wrapped: Tab and Shift+Tab go on to the controls around it, and no tab
            // or line break gets into the title (a pasted one becomes a space).
            TextEntry.mode: TextEntry.OneLine
            Keys.onReturnPressed: function(event) { event.accepted = true }
            Keys.onEnterPressed: function(event) { event.accepted = true }
            // Unfocused, the field shows `editableTitle` from its start: a title too long to lay out
            // cheaply shows only its start. Focused, it holds the whole stored title, and only then
            // is an edit written back, so no edit can cut the title to its shown start. A click
            // focuses the field before it places the cursor, so the cursor lands where the click
            // was in the whole title.
            function showTitle() {
                const wanted = titleField.activeFocus ? header.viewModel.title : header.viewModel.editableTitle
                if (titleField.text !== wanted)
                    titleField.text = wanted
                if (!titleField.activeFocus)
                    titleScroll.contentY = 0
            }
            Component.onCompleted: titleField.showTitle()
            onActiveFocusChanged: titleField.showTitle()
            onTextChanged: if (titleField.activeFocus && text !== header.viewModel.title) header.viewModel.title = text
            Connections {
                target: header.viewModel
                function onMeetingChanged() { titleField.showTitle() }
            }
        }
    }

    RowLayout {
        objectName: "infoRow"
        Layout.fillWidth: true
        spacing: 12

        RowLayout {
            objectName: "dateLabel"
            visible: !header.viewModel.isImportedRecording
            spacing: 4
            Icon { name: "calendar"; size: Theme.fontSubheadline; color: Theme.secondaryLabel }
            Text {
                text: header.viewModel.dateText
                textFormat: Text.PlainText
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontSubheadline
                color: Theme.secondaryLabel
            }
        }
        AbstractButton {
            id: dateButton
            objectName: "dateEditButton"
            visible: header.viewModel.isImportedRecording
            hoverEnabled: true
            leftPadding: 10
            rightPadding: 10
            topPadding: 5
            bottomPadding: 5
            ToolTip.visible: hovered && Window.window !== null
            ToolTip.text: "Edit imported recording date and time"
            onClicked: header.viewModel.openMeetingDateEditor()
            contentItem: Row {
                spacing: 7
                Icon { anchors.verticalCenter: parent.verticalCenter; name: "calendar"; size: Theme.fontCaption; color: Theme.indigo }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: header.viewModel.dateText
                    textFormat: Text.PlainText
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontSubheadline
                    font.weight: Font.Medium
                    color: Theme.indigo
                }
                Icon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "pencil"
                    size: 10
                    font.weight: Font.DemiBold
                    color: Theme.secondaryLabel
                }
            }
            background: Rectangle {
                radius: height / 2
                color: Theme.alpha(Theme.indigo, 0.1)
                border.width: 0.7
                border.color: Theme.alpha(Theme.indigo, 0.22)
            }
            // The editor is made the first time it is asked for: most meetings are no imported
            // recordings, and few dates are moved.
            property Popup editor: null
            readonly property bool editorWanted: header.viewModel.showMeetingDateEditor
            function makeEditor() {
                if (dateButton.editorWanted && !dateButton.editor)
                    dateButton.editor = dateEditorComponent.createObject(dateButton)
            }
            onEditorWantedChanged: dateButton.makeEditor()
            Component.onCompleted: dateButton.makeEditor()
            Component {
                id: dateEditorComponent
                MeetingDateEditor {
                    viewModel: header.viewModel
                    y: dateButton.height + 6
                }
            }
        }
        RowLayout {
            objectName: "durationLabel"
            visible: header.viewModel.durationText.length > 0
            spacing: 4
            Icon { name: "clock"; size: Theme.fontSubheadline; color: Theme.secondaryLabel }
            Text {
                textFormat: Text.PlainText
                text: header.viewModel.durationText
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontSubheadline
                color: Theme.secondaryLabel
            }
        }
        RowLayout {
            objectName: "participantsLabel"
            visible: header.viewModel.participantsText.length > 0
            spacing: 4
            Icon { name: "person.2"; size: Theme.fontSubheadline; color: Theme.secondaryLabel }
            Text {
                objectName: "participantsText"
                // Shortened before the row runs out of the column. Asked for in whole pixels:
                // the layout places its items on whole pixels, and a text given a fraction of a
                // pixel less than its own width would lose its last letters.
                Layout.fillWidth: true
                Layout.preferredWidth: Math.ceil(implicitWidth)
                Layout.maximumWidth: Math.min(320, Math.ceil(implicitWidth))
                text: header.viewModel.participantsText
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontSubheadline
                color: Theme.secondaryLabel
            }
        }
        Rectangle {
            objectName: "clientBadge"
            visible: header.viewModel.clientName.length > 0
            // A long client name is shortened rather than widening the column past the window.
            Layout.fillWidth: true
            Layout.minimumWidth: Math.min(implicitWidth, 60)
            Layout.maximumWidth: implicitWidth
            // In whole pixels, as the layout places it, so the name is not shortened by a fraction.
            implicitWidth: Math.ceil(clientSymbol.implicitWidth + clientRow.spacing + clientName.implicitWidth + 16)
            implicitHeight: clientRow.implicitHeight + 6
            radius: height / 2
            color: Theme.alpha(Theme.emerald, 0.12)
            Row {
                id: clientRow
                anchors.centerIn: parent
                spacing: 4
                Icon { id: clientSymbol; anchors.verticalCenter: parent.verticalCenter; name: "briefcase.fill"; size: 10; color: Theme.emerald }
                Text {
                    id: clientName
                    objectName: "clientBadgeName"
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.max(0, Math.min(implicitWidth, clientRow.parent.width - 16 - clientSymbol.implicitWidth - clientRow.spacing))
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    text: header.viewModel.clientName
                    textFormat: Text.PlainText
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontCaption
                    font.weight: Font.Medium
                    color: Theme.emerald
                }
            }
        }
        Item { objectName: "rowSpace"; Layout.fillWidth: true }
    }
}
