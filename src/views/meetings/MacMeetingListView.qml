import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tanvo.Views
import Tanvo.Views.Meetings
import Tanvo.Views.MeetingDetail

// The Meetings section: the list column (filter bar, date sections of meeting rows, toolbar) and
// the detail of the selected meeting beside it; the template picker sheet over both.
MacThemedPane {
    id: view
    objectName: "meetingListView"

    MacMeetingListViewModel {
        id: listModel
    }
    property alias viewModel: listModel

    RowLayout {
        anchors.fill: parent
        spacing: 0

        ColumnLayout {
            objectName: "meetingListColumn"
            clip: true
            Layout.fillHeight: true
            Layout.preferredWidth: 300
            Layout.minimumWidth: 300
            Layout.maximumWidth: 300
            spacing: 0

            MeetingListFilterBar {
                objectName: "meetingFilterBar"
                Layout.fillWidth: true
                viewModel: listModel
            }

            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true

                ListView {
                    id: list
                    objectName: "meetingList"
                    anchors.fill: parent
                    clip: true
                    spacing: 4
                    bottomMargin: 12
                    boundsBehavior: Flickable.StopAtBounds
                    model: listModel.rows
                    ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
                    // One stop of Tab (its section headers are buttons of their own): the arrow,
                    // page, Home and End keys choose the meeting, Return goes into its detail.
                    ListSelectionKeys {
                        id: listKeys
                        view: list
                        selectedRole: "isSelected"
                        selectableRole: "kind"
                        selectableValue: "row"
                        keyRole: "meetingID"
                        openFocusTarget: detail
                        onSelected: function(row, key) { listModel.selectMeeting(key) }
                    }
                    // The Menu key and Shift+F10 open the selected meeting's menu at its row.
                    RowMenuKeys {
                        target: list
                        selection: listKeys
                        menu: popups.item ? popups.item.rowMenu : null
                        onRequested: function(row, x, y) {
                            popups.ensure().rowMenu.show(row.meetingID, row.favoriteActionTitle, row.favoriteActionSymbol,
                                                         row, Qt.point(x, y))
                        }
                    }
                    delegate: Item {
                        id: entry
                        // Laid out before the list places it: its height is final (see DelegateLayout).
                        Component.onCompleted: DelegateLayout.settle(entry)
                        required property int index
                        required property string kind
                        required property string group
                        required property string sectionTitle
                        required property string sectionSymbol
                        required property string sectionAccent
                        required property int count
                        required property bool isExpanded
                        required property string meetingID
                        required property string title
                        required property bool isFavorite
                        required property bool isCalendarImport
                        required property int liveState
                        required property string relativeDate
                        required property string durationText
                        required property var participants
                        required property string overflowText
                        required property var badges
                        required property var tags
                        required property string accent
                        required property bool isSelected
                        required property string favoriteActionTitle
                        required property string favoriteActionSymbol

                        width: ListView.view.width
                        // The list creates rows until they fill its viewport: a row must have a
                        // height before its loader has an item (which it may build later, while
                        // the list scrolls), else every row counts as 0 pixels and the list
                        // creates rows without end. The estimate gives way to the real height.
                        height: loader.item ? loader.item.implicitHeight : (entry.kind === "header" ? 30 : 56)

                        Loader {
                            id: loader
                            anchors.left: parent.left
                            anchors.right: parent.right
                            sourceComponent: entry.kind === "header" ? headerComponent : rowComponent
                        }
                        Component {
                            id: headerComponent
                            MacSectionHeader {
                                objectName: "sectionHeader"
                                title: entry.sectionTitle
                                symbol: entry.sectionSymbol
                                accent: entry.sectionAccent
                                count: entry.count
                                isExpanded: entry.isExpanded
                                onClicked: listModel.toggleSection(entry.group)
                            }
                        }
                        Component {
                            id: rowComponent
                            Item {
                                implicitHeight: meetingRow.implicitHeight
                                MacMeetingRow {
                                    id: meetingRow
                                    objectName: "meetingRow"
                                    anchors.left: parent.left
                                    anchors.right: parent.right
                                    anchors.leftMargin: 10
                                    anchors.rightMargin: 10
                                    title: entry.title
                                    isFavorite: entry.isFavorite
                                    isCalendarImport: entry.isCalendarImport
                                    liveState: entry.liveState
                                    relativeDate: entry.relativeDate
                                    durationText: entry.durationText
                                    participants: entry.participants
                                    overflowText: entry.overflowText
                                    badges: entry.badges
                                    tags: entry.tags
                                    accent: entry.accent
                                    isSelected: entry.isSelected
                                    property string meetingID: entry.meetingID
                                    TapHandler {
                                        acceptedButtons: Qt.LeftButton
                                        onTapped: {
                                            list.forceActiveFocus(Qt.MouseFocusReason)
                                            listModel.selectMeeting(entry.meetingID)
                                        }
                                    }
                                    TapHandler {
                                        acceptedButtons: Qt.RightButton
                                        onTapped: function(eventPoint) {
                                            popups.ensure().rowMenu.show(entry.meetingID, entry.favoriteActionTitle, entry.favoriteActionSymbol,
                                                         meetingRow, eventPoint.position)
                                        }
                                    }
                                }
                            }
                        }
                    }
                }

                MacEmptyStateView {
                    objectName: "noMeetingsState"
                    visible: listModel.listState === "empty"
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.top: parent.top
                    anchors.topMargin: 60
                    height: Math.max(320, implicitHeight)
                    icon: "person.3.fill"
                    title: "No Meetings Yet"
                    subtitle: "Record your first meeting to get AI-powered transcripts, summaries, and action items."
                    actionTitle: "Start Recording"
                    accentColor: Theme.sky
                    action: function() { listModel.quickRecord() }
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
                objectName: "meetingListToolbar"
                Layout.fillWidth: true
                implicitHeight: toolbar.implicitHeight + 20
                color: Theme.alpha(Theme.sidebarBackground, 0.6)
                RowLayout {
                    id: toolbar
                    anchors.fill: parent
                    anchors.leftMargin: 12
                    anchors.rightMargin: 12
                    spacing: 8
                    MacColumnToolbarButton {
                        objectName: "recordButton"
                        systemImage: "record.circle.fill"
                        label: "Record"
                        tint: Theme.rose
                        isPrimary: true
                        ToolTip.visible: hovered && Window.window !== null
                        ToolTip.text: "Start Recording (Ctrl+R)"
                        onClicked: listModel.quickRecord()
                    }
                    MacColumnToolbarButton {
                        objectName: "newMeetingButton"
                        systemImage: "plus"
                        label: "New"
                        tint: Theme.sky
                        isPrimary: false
                        ToolTip.visible: hovered && Window.window !== null
                        ToolTip.text: "New Meeting"
                        onClicked: listModel.showTemplatePicker = true
                    }
                    Item { Layout.fillWidth: true }
                }
            }
        }

        Rectangle {
            Layout.fillHeight: true
            Layout.preferredWidth: Theme.hairline
            color: Theme.divider
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            Rectangle {
                objectName: "noMeetingSelected"
                anchors.fill: parent
                visible: !listModel.hasSelection
                color: Theme.windowBackground
                MacContentUnavailableView {
                    anchors.fill: parent
                    icon: "person.3"
                    title: "No Meeting Selected"
                    description: "Select a meeting from the list or start a new recording"
                }
            }

            Loader {
                id: detail
                objectName: "meetingDetailColumn"
                anchors.fill: parent
                readonly property string meetingID: listModel.selectedMeetingID
                readonly property bool typesReady: view.meetingDetail.status === Component.Ready
                // A new detail view for each newly selected meeting, never an old one updated;
                // none until the view's types have loaded.
                function build() {
                    detail.source = ""
                    if (meetingID !== "" && typesReady)
                        detail.setSource(view.meetingDetailSource, { meetingID: meetingID })
                }
                onMeetingIDChanged: build()
                onTypesReadyChanged: build()
                Component.onCompleted: build()
            }
        }
    }

    Shortcut {
        sequence: "Ctrl+R"
        // A shown meeting that was never recorded takes Ctrl+R for itself (its Record item).
        enabled: !(detail.item && detail.item.recordsOnRecordShortcut === true)
        onActivated: listModel.quickRecord()
    }

    // The detail of the selected meeting, built afresh for each selection. Its many types load on
    // the type loader's thread while the list opens, not with the list in one turn.
    readonly property url meetingDetailSource: "qrc:/qt/qml/Tanvo/Views/MeetingDetail/MacMeetingDetailView.qml"
    readonly property Component meetingDetail: Qt.createComponent(view.meetingDetailSource, Component.Asynchronous, view)

    // The row menu, the delete alert and the template picker, built the first time one of them is
    // wanted rather than with the section.
    Loader {
        id: popups
        anchors.fill: parent
        active: false
        function ensure() {
            popups.active = true
            return popups.item
        }
        sourceComponent: Item {
            property alias rowMenu: rowMenu
            property alias deleteAlert: deleteAlert
            property alias templatePicker: templatePicker

            MacMenu {
                id: rowMenu
                objectName: "meetingRowMenu"
                property string meetingID
                // Opens at the clicked point of the row. The menu hangs on the view, not on the
                // row: a save while it is open (the editor losing focus to it) can rebuild the
                // row, and a menu whose parent is gone no longer takes clicks.
                function show(id, favoriteTitle, favoriteSymbol, row, point) {
                    rowMenu.meetingID = id
                    favoriteItem.text = favoriteTitle
                    favoriteItem.symbol = favoriteSymbol
                    const at = row.mapToItem(view, point.x, point.y)
                    rowMenu.popup(view, at.x, at.y)
                }
                MacMenuItem {
                    id: favoriteItem
                    objectName: "favoriteMenuItem"
                    onTriggered: listModel.toggleFavorite(rowMenu.meetingID)
                }
                MacMenuItem {
                    objectName: "duplicateMenuItem"
                    text: "Duplicate"
                    onTriggered: listModel.duplicateMeeting(rowMenu.meetingID)
                }
                MenuSeparator {}
                MacMenuItem {
                    objectName: "deleteMenuItem"
                    text: "Delete…"
                    isDestructive: true
                    onTriggered: deleteAlert.ask(rowMenu.meetingID)
                }
            }

            AlertDialog {
                id: deleteAlert
                objectName: "deleteMeetingConfirmation"
                property string meetingID
                function ask(id) {
                    deleteAlert.meetingID = id
                    deleteAlert.message = listModel.deleteConfirmationMessage(id)
                    deleteAlert.open()
                }
                titleText: "Delete this meeting?"
                acceptText: "Delete"
                destructive: true
                onAccepted: listModel.deleteMeeting(deleteAlert.meetingID)
            }

            Popup {
                id: templatePicker
                objectName: "templatePickerSheet"
                anchors.centerIn: parent
                modal: true
                // It takes the keyboard from the button that opened it: Escape closes it at once.
                focus: true
                padding: 0
                closePolicy: Popup.CloseOnEscape
                width: Math.min(Math.max(820, view.width * 0.7), parent ? parent.width - 40 : 820)
                height: Math.min(Math.max(540, view.height * 0.75), parent ? parent.height - 40 : 540)
                onClosed: listModel.showTemplatePicker = false
                background: Rectangle {
                    radius: Theme.radiusLarge
                    color: Theme.windowBackground
                    border.width: 0.5
                    border.color: Theme.border
                }
                // A fresh sheet for every presentation.
                contentItem: Loader {
                    active: templatePicker.visible
                    sourceComponent: MacMeetingTemplatePickerSheet {
                        onCreated: function(meetingID) { listModel.templateMeetingCreated(meetingID) }
                        onDismissed: listModel.showTemplatePicker = false
                    }
                }
            }
        }
    }
    Connections {
        target: listModel
        function onShowTemplatePickerChanged() {
            if (listModel.showTemplatePicker)
                popups.ensure().templatePicker.open()
            else if (popups.item)
                popups.item.templatePicker.close()
        }
    }
}
