import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tanvo.Views
import Tanvo.Views.Meetings
import Tanvo.Views.Notes

// The Notes section: the list column (title and count, search, client and project filters, the
// note rows and the New Note bar) beside the editor of the selected note.
MacThemedPane {
    id: view
    objectName: "noteListView"

    MacNoteListViewModel {
        id: listModel
    }
    property alias viewModel: listModel
    // The rows' menu, made the first time a row asks for it.
    property MacMenu rowMenu: null

    RowLayout {
        anchors.fill: parent
        spacing: 0

        ColumnLayout {
            objectName: "noteListColumn"
            clip: true
            Layout.fillHeight: true
            Layout.preferredWidth: 300
            Layout.minimumWidth: 300
            Layout.maximumWidth: 300
            spacing: 0

            // Header: title and count, search field, filters.
            Column {
                objectName: "noteListHeader"
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                Layout.topMargin: 14
                Layout.bottomMargin: 10
                spacing: 12

                Row {
                    spacing: 8
                    Icon {
                        anchors.baseline: titleText.baseline
                        name: "note.text"
                        size: 16
                        font.weight: Font.DemiBold
                        color: Theme.indigo
                    }
                    Text {
                        id: titleText
                        objectName: "notesTitle"
                        text: "Notes"
                        font.family: Theme.fontFamily
                        font.pixelSize: 22
                        font.weight: Font.Bold
                        color: Theme.label
                    }
                    Rectangle {
                        objectName: "noteCountBadge"
                        anchors.verticalCenter: titleText.verticalCenter
                        visible: listModel.noteCount > 0
                        implicitWidth: countText.implicitWidth + 14
                        implicitHeight: countText.implicitHeight + 4
                        radius: height / 2
                        color: Theme.alpha(Theme.indigo, 0.15)
                        Text {
                            id: countText
                            objectName: "noteCount"
                            anchors.centerIn: parent
                            text: listModel.noteCount
                            font.family: Theme.fontFamily
                            font.pixelSize: 13
                            font.weight: Font.DemiBold
                            color: Theme.indigo
                        }
                    }
                }

                MacColumnSearchField {
                    id: search
                    objectName: "noteSearchField"
                    width: parent.width
                    placeholder: "Search notes & tags"
                    accent: Theme.indigo
                    text: listModel.searchText
                    onTextChanged: listModel.searchText = search.text
                }

                Row {
                    objectName: "noteFilterRow"
                    width: parent.width
                    spacing: 6
                    NoteMenuButton {
                        objectName: "clientFilterMenu"
                        anchors.verticalCenter: parent.verticalCenter
                        maximumLabelWidth: (parent.width - 30) / 2 - 27
                        symbol: "briefcase"
                        label: listModel.clientFilterTitle
                        firstItemText: "All Clients"
                        options: listModel.clientOptions
                        enabled: listModel.clientOptions.length > 0
                        onChosen: function(identifier) { listModel.chooseClient(identifier) }
                    }
                    NoteMenuButton {
                        objectName: "projectFilterMenu"
                        anchors.verticalCenter: parent.verticalCenter
                        maximumLabelWidth: (parent.width - 30) / 2 - 27
                        symbol: "folder"
                        label: listModel.projectFilterTitle
                        firstItemText: "All Projects"
                        options: listModel.projectOptions
                        enabled: listModel.projectOptions.length > 0
                        onChosen: function(identifier) { listModel.chooseProject(identifier) }
                    }
                    AbstractButton {
                        objectName: "clearNoteFilters"
                        anchors.verticalCenter: parent.verticalCenter
                        visible: listModel.hasFilter
                        hoverEnabled: true
                        ToolTip.visible: hovered && Window.window !== null
                        ToolTip.text: "Clear note filters"
                        onClicked: listModel.clearFilters()
                        contentItem: Icon {
                            name: "xmark.circle.fill"
                            size: 13
                            color: Theme.secondaryLabel
                        }
                    }
                }
            }

            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true

                ListView {
                    id: list
                    objectName: "noteList"
                    anchors.fill: parent
                    anchors.leftMargin: 10
                    anchors.rightMargin: 10
                    clip: true
                    spacing: 4
                    topMargin: 4
                    bottomMargin: 16
                    boundsBehavior: Flickable.StopAtBounds
                    model: listModel.rows
                    ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
                    // One stop of Tab: the arrow, page, Home and End keys choose the note,
                    // Return goes into it.
                    ListSelectionKeys {
                        id: listKeys
                        view: list
                        selectedRole: "isSelected"
                        keyRole: "noteID"
                        openFocusTarget: detail
                        onSelected: function(row, key) { listModel.selectNote(key) }
                    }
                    // The Menu key and Shift+F10 open the selected note's menu at its row.
                    RowMenuKeys {
                        target: list
                        selection: listKeys
                        menu: view.rowMenu
                        onRequested: function(row, x, y) {
                            view.rowMenu = view.rowMenu ?? rowMenuComponent.createObject(view)
                            view.rowMenu.show(row.noteID, row.favoriteActionTitle, row.favoriteActionSymbol, row, Qt.point(x, y))
                        }
                    }
                    delegate: MacNoteRow {
                        id: noteRow
                        // Laid out before the list places it: its height is final (see DelegateLayout).
                        Component.onCompleted: DelegateLayout.settle(noteRow)
                        required property string noteID
                        required property string favoriteActionTitle
                        required property string favoriteActionSymbol
                        required title
                        required preview
                        required isFavorite
                        required hasRecording
                        required relativeDate
                        required durationText
                        required clientName
                        required projectName
                        required tags
                        required isSelected
                        objectName: "noteRow"
                        width: ListView.view.width
                        accent: Theme.indigo
                        TapHandler {
                            acceptedButtons: Qt.LeftButton
                            onTapped: {
                                list.forceActiveFocus(Qt.MouseFocusReason)
                                listModel.selectNote(noteRow.noteID)
                            }
                        }
                        TapHandler {
                            acceptedButtons: Qt.RightButton
                            onTapped: function(eventPoint) {
                                view.rowMenu = view.rowMenu ?? rowMenuComponent.createObject(view)
                                view.rowMenu.show(noteRow.noteID, noteRow.favoriteActionTitle, noteRow.favoriteActionSymbol,
                                                  noteRow, eventPoint.position)
                            }
                        }
                    }
                }

                MacEmptyStateView {
                    objectName: "noNotesState"
                    visible: listModel.listState === "empty"
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.top: parent.top
                    anchors.topMargin: 60
                    height: Math.max(320, implicitHeight)
                    icon: "note.text"
                    title: "No Notes Yet"
                    subtitle: "Create notes with voice input or text. AI will help organize your thoughts."
                    actionTitle: "New Note"
                    accentColor: Theme.indigo
                    action: function() { listModel.createNote() }
                }

                Item {
                    objectName: "noMatchesState"
                    visible: listModel.listState === "noMatches"
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.top: parent.top
                    anchors.topMargin: 60
                    height: 220
                    Column {
                        anchors.horizontalCenter: parent.horizontalCenter
                        spacing: 10
                        Icon {
                            anchors.horizontalCenter: parent.horizontalCenter
                            name: "magnifyingglass"
                            size: 28
                            font.weight: Font.Light
                            color: Theme.tertiaryLabel
                        }
                        Text {
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: "No matches"
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontBody
                            font.weight: Font.DemiBold
                            color: Theme.secondaryLabel
                        }
                        Text {
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: "Try a different search term"
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontCaption
                            color: Theme.tertiaryLabel
                        }
                    }
                }
            }

            Rectangle {
                Layout.fillWidth: true
                Layout.preferredHeight: Theme.hairline
                color: Theme.divider
            }
            Rectangle {
                objectName: "noteListBottomBar"
                Layout.fillWidth: true
                implicitHeight: newNoteButton.implicitHeight + 20
                color: Theme.alpha(Theme.sidebarBackground, 0.6)
                MacColumnToolbarButton {
                    id: newNoteButton
                    objectName: "newNoteButton"
                    anchors.left: parent.left
                    anchors.leftMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    systemImage: "plus"
                    label: "New Note"
                    tint: Theme.indigo
                    isPrimary: true
                    ToolTip.visible: hovered && Window.window !== null
                    // The app command New Note takes the key; the button names it.
                    ToolTip.text: "New Note (" + KeyHints.text("Ctrl+Shift+N") + ")"
                    onClicked: listModel.createNote()
                }
            }
        }

        Rectangle {
            Layout.fillHeight: true
            Layout.preferredWidth: Theme.hairline
            color: Theme.divider
        }

        Loader {
            id: detail
            objectName: "noteDetailColumn"
            Layout.fillWidth: true
            Layout.fillHeight: true
            // A fresh editor for each newly selected note, never an old one updated.
            readonly property string noteID: listModel.selectedNoteID
            sourceComponent: listModel.hasSelection ? noteEditor : noSelection
            onNoteIDChanged: {
                detail.active = false
                detail.active = true
            }
        }
    }

    Component {
        id: noteEditor
        MacNoteDetailView {
            noteID: listModel.selectedNoteID
        }
    }
    Component {
        id: noSelection
        Rectangle {
            objectName: "noNoteSelected"
            color: Theme.windowBackground
            MacContentUnavailableView {
                anchors.fill: parent
                icon: "note.text"
                title: "No Note Selected"
                description: "Select a note or create a new one"
            }
        }
    }

    Component {
        id: rowMenuComponent
        MacMenu {
            id: rowMenu
            objectName: "noteRowMenu"
            property string noteID
            // Opens at the clicked point of the row. The menu hangs on the view, not on the row: a
            // save while it is open (the editor losing focus to it) can rebuild the row, and a menu
            // whose parent is gone no longer takes clicks.
            function show(id, favoriteTitle, favoriteSymbol, row, point) {
                rowMenu.noteID = id
                favoriteItem.text = favoriteTitle
                favoriteItem.symbol = favoriteSymbol
                const at = row.mapToItem(view, point.x, point.y)
                rowMenu.popup(view, at.x, at.y)
            }
            MacMenuItem {
                id: favoriteItem
                objectName: "favoriteMenuItem"
                onTriggered: listModel.toggleFavorite(rowMenu.noteID)
            }
            MacMenuItem {
                objectName: "duplicateMenuItem"
                text: "Duplicate"
                onTriggered: listModel.duplicateNote(rowMenu.noteID)
            }
            MenuSeparator {}
            MacMenuItem {
                objectName: "deleteMenuItem"
                text: "Delete"
                isDestructive: true
                onTriggered: listModel.deleteNote(rowMenu.noteID)
            }
        }
    }
}
