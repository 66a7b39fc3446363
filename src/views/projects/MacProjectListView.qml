import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tanvo.Views
import Tanvo.Views.Projects

// The Projects section: a column of projects 320 wide (title and count, search, status, client
// and sort menus, the pinned and other projects, New Project) beside the selected project's
// workspace. All state starts afresh with each new page.
Rectangle {
    id: view
    objectName: "projectListView"
    color: Theme.windowBackground

    MacProjectListViewModel { id: listModel }
    property alias viewModel: listModel

    RowLayout {
        anchors.fill: parent
        spacing: 0

        ColumnLayout {
            objectName: "projectListColumn"
            Layout.preferredWidth: 320
            Layout.minimumWidth: 320
            Layout.maximumWidth: 320
            Layout.fillHeight: true
            spacing: 0

            Column {
                objectName: "projectListHeader"
                Layout.fillWidth: true
                Layout.leftMargin: 14
                Layout.rightMargin: 14
                Layout.topMargin: 14
                Layout.bottomMargin: 10
                spacing: 12
                Item {
                    width: parent.width
                    height: Math.max(titleText.implicitHeight, countPill.height)
                    Icon {
                        id: titleSymbol
                        anchors.left: parent.left
                        anchors.verticalCenter: parent.verticalCenter
                        name: "folder.badge.gearshape"
                        size: 16
                        color: Theme.systemPurple
                    }
                    Text {
                        id: titleText
                        anchors.left: titleSymbol.right
                        anchors.leftMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Projects"
                        font.family: Theme.fontFamily
                        font.pixelSize: 22
                        font.weight: Font.Bold
                        color: Theme.label
                    }
                    Rectangle {
                        id: countPill
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        width: countText.implicitWidth + 16
                        height: countText.implicitHeight + 6
                        radius: height / 2
                        color: Theme.alpha(Theme.secondaryLabel, 0.12)
                        Text {
                            id: countText
                            objectName: "projectCount"
                            anchors.centerIn: parent
                            text: String(listModel.projectCount)
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontCaption
                            font.weight: Font.DemiBold
                            color: Theme.secondaryLabel
                        }
                    }
                }
                MacColumnSearchField {
                    id: searchField
                    objectName: "projectSearchField"
                    width: parent.width
                    placeholder: "Search projects, clients, tags…"
                    accent: Theme.indigo
                    text: listModel.searchText
                    onTextChanged: listModel.searchText = searchField.text
                }
            }

            ProjectListFilterBar {
                objectName: "projectFilterBar"
                Layout.fillWidth: true
                Layout.leftMargin: 14
                Layout.rightMargin: 14
                Layout.bottomMargin: 8
                viewModel: listModel
            }

            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true

                ListView {
                    id: list
                    objectName: "projectList"
                    anchors.fill: parent
                    topMargin: 6
                    bottomMargin: 6
                    spacing: 4
                    visible: listModel.listState === "sections"
                    model: listModel.rows
                    ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
                    // One stop of Tab: the arrow, page, Home and End keys choose the project,
                    // Return goes into its workspace.
                    ListSelectionKeys {
                        id: listKeys
                        view: list
                        selectedRole: "isSelected"
                        selectableRole: "kind"
                        selectableValue: "project"
                        keyRole: "projectID"
                        openFocusTarget: detail
                        onSelected: function(row, key) { listModel.selectProject(key) }
                    }
                    // The Menu key and Shift+F10 open the selected project's menu at its row.
                    RowMenuKeys {
                        id: rowMenuKeys
                        target: list
                        selection: listKeys
                        onRequested: function(row, x, y) {
                            const at = row.mapToItem(row.projectRow, x, y)
                            row.projectRow.openContextMenu(at.x, at.y)
                            rowMenuKeys.menu = row.projectRow.contextMenu
                        }
                    }
                    delegate: Item {
                        id: entry
                        // Laid out before the list places it: its height is final (see DelegateLayout).
                        Component.onCompleted: DelegateLayout.settle(entry)
                        required property string kind
                        required property string label
                        required property string projectID
                        required property string name
                        required property string iconName
                        required property string colorHex
                        required property bool isFavorite
                        required property string healthColor
                        required property string clientName
                        required property string statusLabel
                        required property string statusColor
                        required property int meetingCount
                        required property int openItemCount
                        required property string dueText
                        required property bool isOverdue
                        required property real progress
                        required property bool isSelected
                        required property string favoriteActionTitle
                        required property string favoriteActionSymbol
                        required property string deleteAlertTitle
                        readonly property alias projectRow: projectRow
                        width: list.width
                        height: entry.kind === "header" ? header.implicitHeight + 12 : projectRow.implicitHeight

                        Text {
                            id: header
                            objectName: "sectionHeader"
                            visible: entry.kind === "header"
                            x: 14
                            y: 8
                            text: entry.label
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontCaption2
                            font.weight: Font.Bold
                            color: Theme.tertiaryLabel
                        }
                        MacProjectRow {
                            id: projectRow
                            objectName: "projectRow"
                            visible: entry.kind === "project"
                            x: 8
                            width: entry.width - 16
                            name: entry.name
                            iconName: entry.iconName
                            colorHex: entry.colorHex
                            isFavorite: entry.isFavorite
                            healthColor: entry.healthColor
                            clientName: entry.clientName
                            statusLabel: entry.statusLabel
                            statusColor: entry.statusColor
                            meetingCount: entry.meetingCount
                            openItemCount: entry.openItemCount
                            dueText: entry.dueText
                            isOverdue: entry.isOverdue
                            progress: entry.progress
                            isSelected: entry.isSelected
                            favoriteActionTitle: entry.favoriteActionTitle
                            favoriteActionSymbol: entry.favoriteActionSymbol
                            deleteAlertTitle: entry.deleteAlertTitle
                            // The list takes the keys, not each row.
                            focusPolicy: Qt.NoFocus
                            onClicked: {
                                list.forceActiveFocus(Qt.MouseFocusReason)
                                listModel.selectProject(entry.projectID)
                            }
                            onToggleFavorite: listModel.toggleFavorite(entry.projectID)
                            onDeleteConfirmed: listModel.deleteProject(entry.projectID)
                        }
                    }
                }

                Column {
                    objectName: "projectListEmptyState"
                    visible: listModel.listState === "empty" || listModel.listState === "noMatches"
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.top: parent.top
                    anchors.topMargin: 28
                    spacing: 12
                    readonly property bool isEmpty: listModel.listState === "empty"
                    Icon {
                        objectName: "emptyStateSymbol"
                        anchors.horizontalCenter: parent.horizontalCenter
                        name: parent.isEmpty ? "folder.badge.plus" : "magnifyingglass"
                        size: 36
                        color: Theme.tertiaryLabel
                    }
                    Text {
                        objectName: "emptyStateTitle"
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: parent.isEmpty ? "No Projects Yet" : "No matches"
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontBody
                        font.weight: Font.DemiBold
                        color: Theme.secondaryLabel
                    }
                    Text {
                        objectName: "emptyStateMessage"
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: Math.min(240, implicitWidth)
                        text: parent.isEmpty ? "Create your first project to track meetings, action items, milestones, and risks in one place."
                                             : "Try a different filter or search term"
                        wrapMode: Text.Wrap
                        horizontalAlignment: Text.AlignHCenter
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontCaption
                        color: Theme.tertiaryLabel
                    }
                    Item {
                        visible: parent.isEmpty
                        width: parent.width
                        height: emptyNewProject.implicitHeight + 4
                        NewProjectButton {
                            id: emptyNewProject
                            objectName: "emptyNewProjectButton"
                            anchors.horizontalCenter: parent.horizontalCenter
                            anchors.bottom: parent.bottom
                            large: true
                            onClicked: listModel.showCreateSheet = true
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
                objectName: "projectListBottomBar"
                Layout.fillWidth: true
                implicitHeight: newProject.implicitHeight + 20
                color: Theme.alpha(Theme.cardBackground, 0.6)
                NewProjectButton {
                    id: newProject
                    objectName: "newProjectButton"
                    anchors.left: parent.left
                    anchors.leftMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    onClicked: listModel.showCreateSheet = true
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
            objectName: "projectDetailPane"
            Layout.fillWidth: true
            Layout.fillHeight: true
            // A fresh workspace for each newly selected project; edits of the same one keep it.
            readonly property string projectID: listModel.selectedProjectID
            sourceComponent: listModel.hasSelection ? projectDetail : noSelection
            onProjectIDChanged: {
                detail.active = false
                detail.active = true
            }
        }
    }

    // Shift+Ctrl+N is New Note's; New Project takes Shift+Ctrl+P so that each key reaches one command.
    Shortcut {
        objectName: "newProjectShortcut"
        sequence: "Ctrl+Shift+P"
        onActivated: listModel.showCreateSheet = true
    }

    Component {
        id: projectDetail
        MacProjectDetailView {
            projectID: detail.projectID
        }
    }
    Component {
        id: noSelection
        Rectangle {
            objectName: "noProjectSelected"
            color: Theme.windowBackground
            Column {
                anchors.centerIn: parent
                spacing: 12
                Icon {
                    anchors.horizontalCenter: parent.horizontalCenter
                    name: "folder.badge.gearshape"
                    size: 48
                    color: Theme.tertiaryLabel
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "Select a Project"
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontTitle3
                    font.weight: Font.DemiBold
                    color: Theme.secondaryLabel
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: Math.min(320, implicitWidth)
                    text: "Pick one from the sidebar or create a new one to get started."
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignHCenter
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontSubheadline
                    color: Theme.tertiaryLabel
                }
            }
        }
    }

    ProjectSheetPopup {
        id: createSheet
        objectName: "createProjectSheet"
        shown: listModel.showCreateSheet
        onDismissed: listModel.showCreateSheet = false
        sheet: MacProjectFormSheet {
            onSaved: function(projectID) { listModel.projectCreated(projectID) }
            onCancelled: listModel.showCreateSheet = false
        }
    }

    // A failed save shows until the next save succeeds.
    AlertDialog {
        id: saveErrorAlert
        objectName: "projectSaveErrorAlert"
        titleText: "Could Not Save"
        message: listModel.saveError
        showsCancel: false
    }
    Connections {
        target: listModel
        function onSaveErrorChanged() {
            if (listModel.saveError.length > 0)
                saveErrorAlert.open()
        }
    }

}
