pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Tanvo.Views
import Tanvo.Views.People

// One client's page: the header with the name edited in place (committed on Return), the three
// figures, the Details and Notes cards edited on the record, the meetings tagged with the client,
// and the toolbar (Compose, Favorite, Delete with a confirmation; the meetings are kept).
Rectangle {
    id: view
    objectName: "clientDetailView"
    required property string clientID
    // The compose sheet, given by whoever has one; the Compose button shows only then. It is
    // made anew for each opening with `originID` and `originName` (the client's id and display
    // name) already set, and asks to be hidden through its `close` signal.
    property Component composeSheet: null
    signal composeRequested(string clientID, string clientName)
    color: Theme.windowBackground

    MacClientDetailViewModel {
        id: detail
        clientID: view.clientID
    }
    property alias viewModel: detail
    Component.onCompleted: detail.start()

    Row {
        id: toolbar
        objectName: "clientToolbar"
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 12
        spacing: 6
        z: 2
        visible: detail.hasClient
        MacColumnToolbarButton {
            objectName: "composeButton"
            visible: view.composeSheet !== null
            label: qsTr("Compose")
            systemImage: "wand.and.stars.inverse"
            ToolTip.visible: hovered && Window.window !== null
            ToolTip.text: qsTr("Draft a status report, RFP response, or executive brief from every meeting tagged to this client.")
            onClicked: view.composeRequested(detail.clientID, detail.displayName)
        }
        MacColumnToolbarButton {
            objectName: "favoriteButton"
            label: detail.isFavorite ? qsTr("Unfavorite") : qsTr("Favorite")
            systemImage: detail.isFavorite ? "star.fill" : "star"
            tint: detail.isFavorite ? Theme.systemYellow : Theme.label
            ToolTip.visible: hovered && Window.window !== null
            ToolTip.text: detail.isFavorite ? qsTr("Remove from favorites") : qsTr("Add to favorites")
            onClicked: detail.toggleFavorite()
        }
        MacColumnToolbarButton {
            objectName: "deleteButton"
            label: qsTr("Delete")
            systemImage: "trash"
            tint: Theme.systemRed
            ToolTip.visible: hovered && Window.window !== null
            ToolTip.text: qsTr("Delete client (meetings are kept)")
            onClicked: deleteConfirm.open()
        }
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        contentHeight: page.implicitHeight + 40
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        visible: detail.hasClient
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

        Column {
            id: page
            x: 20
            y: 20
            width: scroller.width - 40
            spacing: 20

            Row {
                id: header
                width: parent.width - toolbar.width - 12
                spacing: 18
                bottomPadding: 6
                ClientAvatar {
                    anchors.verticalCenter: parent.verticalCenter
                    size: 76
                    initials: detail.initials
                    tint: detail.avatarColor
                }
                Column {
                    anchors.verticalCenter: parent.verticalCenter
                    width: header.width - 94
                    spacing: 6
                    TextField {
                        id: nameField
                        objectName: "clientNameField"
                        width: parent.width
                        padding: 0
                        leftPadding: 0
                        background: null
                        placeholderText: qsTr("Client name")
                        placeholderTextColor: Theme.tertiaryLabel
                        color: Theme.label
                        font.family: Theme.fontFamily
                        font.pixelSize: 24
                        font.weight: Font.Bold
                        text: detail.pendingNameEdit
                        onTextEdited: detail.pendingNameEdit = nameField.text
                        onAccepted: detail.commitNameEdit()
                    }
                    Text {
                        objectName: "clientSubtitle"
                        visible: detail.subtitle.length > 0
                        width: parent.width
                        text: detail.subtitle
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontSubheadline
                        color: Theme.secondaryLabel
                    }
                }
            }

            Row {
                id: stats
                objectName: "clientStatsRow"
                width: parent.width
                spacing: 12
                readonly property real tileWidth: (stats.width - 24) / 3
                PeopleStatTile {
                    objectName: "meetingsTile"
                    width: stats.tileWidth
                    symbol: "calendar"
                    tint: Theme.emerald
                    value: detail.meetingCountText
                    caption: "Meetings"
                }
                PeopleStatTile {
                    objectName: "lastMeetingTile"
                    width: stats.tileWidth
                    symbol: "clock"
                    tint: "#3B82F6"
                    value: detail.lastMeetingText
                    caption: "Last meeting"
                }
                PeopleStatTile {
                    objectName: "actionItemsTile"
                    width: stats.tileWidth
                    symbol: "checklist"
                    tint: Theme.amber
                    value: detail.actionItemCountText
                    caption: "Action items"
                }
            }

            PeopleCard {
                objectName: "detailsCard"
                width: parent.width
                PeopleCardHeader { symbol: "info.circle"; title: "Details" }
                PlainFieldRow {
                    objectName: "companyRow"
                    width: parent.width
                    topPadding: 4
                    bottomPadding: 4
                    symbol: "building.2"
                    label: "Company"
                    placeholder: "e.g. Acme Corp"
                    text: detail.company
                    onEdited: function(text) { detail.company = text }
                    onSubmitted: detail.touchAndSave()
                }
                PlainFieldRow {
                    objectName: "emailRow"
                    width: parent.width
                    topPadding: 4
                    bottomPadding: 4
                    symbol: "envelope"
                    label: "Email"
                    placeholder: "e.g. contact@acme.com"
                    text: detail.email
                    onEdited: function(text) { detail.email = text }
                    onSubmitted: detail.touchAndSave()
                }
            }

            PeopleCard {
                objectName: "notesCard"
                width: parent.width
                spacing: 10
                PeopleCardHeader { symbol: "note.text"; title: "Notes" }
                Rectangle {
                    width: parent.width
                    height: Math.max(100, notesEdit.contentHeight + 16)
                    radius: 8
                    color: Theme.alpha(Theme.cardBackground, 0.6)
                    TextEdit {
                        id: notesEdit
                        objectName: "clientNotesEditor"
                        anchors.fill: parent
                        anchors.margins: 8
                        wrapMode: TextEdit.Wrap
                        textFormat: TextEdit.PlainText
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontBody
                        color: Theme.label
                        text: detail.notes
                        onTextChanged: if (notesEdit.text !== detail.notes) detail.notes = notesEdit.text
                    }
                }
            }

            PeopleCard {
                objectName: "meetingsCard"
                width: parent.width
                spacing: 10
                PeopleCardHeader { symbol: "person.3.fill"; title: "Meetings" }
                Column {
                    objectName: "clientMeetingsEmpty"
                    visible: !detail.hasMeetings
                    width: parent.width
                    topPadding: 16
                    bottomPadding: 16
                    spacing: 6
                    Icon {
                        anchors.horizontalCenter: parent.horizontalCenter
                        name: "calendar.badge.exclamationmark"
                        size: Theme.fontTitle2
                        color: Theme.secondaryLabel
                    }
                    Text {
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        text: qsTr("No meetings tagged with this client yet.")
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontSubheadline
                        color: Theme.secondaryLabel
                    }
                    Text {
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.WordWrap
                        text: qsTr("Open a meeting and pick this client from the Client menu in its toolbar.")
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontCaption
                        color: Theme.tertiaryLabel
                    }
                }
                // Only the rows in the page's view are made: a client may have thousands of
                // meetings.
                NestedListView {
                    objectName: "clientMeetingList"
                    width: parent.width
                    height: implicitHeight
                    spacing: 6
                    visible: detail.hasMeetings
                    flickable: scroller
                    model: detail.meetings
                    delegate: Rectangle {
                        id: meetingRow
                        objectName: "clientMeetingRow"
                        required property string title
                        required property string dateText
                        required property bool isFavorite
                        required property int actionItemCount
                        width: ListView.view.width
                        implicitHeight: meetingRowContent.implicitHeight + 16
                        radius: 8
                        color: Theme.alpha(Theme.cardBackground, 0.5)
                        Row {
                            id: meetingRowContent
                            anchors.left: parent.left
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            anchors.leftMargin: 10
                            anchors.rightMargin: 10
                            spacing: 12
                            Icon {
                                anchors.verticalCenter: parent.verticalCenter
                                width: 22
                                name: meetingRow.isFavorite ? "star.fill" : "calendar"
                                size: Theme.fontBody
                                color: meetingRow.isFavorite ? Theme.systemYellow : Theme.secondaryLabel
                            }
                            Column {
                                anchors.verticalCenter: parent.verticalCenter
                                width: meetingRowContent.width - 46 - (countBadge.visible ? countBadge.width + 12 : 0)
                                spacing: 2
                                Text {
                                    objectName: "meetingTitle"
                                    width: parent.width
                                    text: meetingRow.title
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                    maximumLineCount: 1
                                    font.family: Theme.fontFamily
                                    font.pixelSize: Theme.fontSubheadline
                                    font.weight: Font.Medium
                                    color: Theme.label
                                }
                                Text {
                                    objectName: "meetingDate"
                                    text: meetingRow.dateText
                                    textFormat: Text.PlainText
                                    font.family: Theme.fontFamily
                                    font.pixelSize: Theme.fontCaption2
                                    color: Theme.secondaryLabel
                                }
                            }
                            Rectangle {
                                id: countBadge
                                objectName: "meetingActionCount"
                                anchors.verticalCenter: parent.verticalCenter
                                visible: meetingRow.actionItemCount > 0
                                implicitWidth: countLabel.implicitWidth + 12
                                implicitHeight: countLabel.implicitHeight + 4
                                radius: height / 2
                                color: Theme.alpha(Theme.systemOrange, 0.15)
                                Text {
                                    id: countLabel
                                    anchors.centerIn: parent
                                    text: meetingRow.actionItemCount
                                    font.family: Theme.fontFamily
                                    font.pixelSize: Theme.fontCaption2
                                    font.weight: Font.DemiBold
                                    color: Theme.systemOrange
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    AlertDialog {
        id: deleteConfirm
        objectName: "deleteClientConfirm"
        titleText: qsTr("Delete Client?")
        message: qsTr("Tagged meetings will keep their data but lose the client link. This cannot be undone.")
        acceptText: qsTr("Delete")
        destructive: true
        onAccepted: detail.deleteClient()
    }

    // The compose sheet reads its origin once, when it is completed, so each opening makes a new
    // one with the client as initial properties, and closing the sheet lets it go.
    Popup {
        id: composePopup
        objectName: "composeSheetPopup"
        property Item sheet: null
        parent: T.Overlay.overlay
        anchors.centerIn: parent
        modal: true
        padding: 0
        closePolicy: Popup.CloseOnEscape
        background: Rectangle {
            radius: Theme.radiusLarge
            color: Theme.windowBackground
            border.width: 0.5
            border.color: Theme.border
        }
        T.Overlay.modal: Rectangle { color: Theme.alpha("black", 0.25) }
        contentItem: Item {
            id: composeHost
            implicitWidth: composePopup.sheet ? composePopup.sheet.implicitWidth : 0
            implicitHeight: composePopup.sheet ? composePopup.sheet.implicitHeight : 0
        }
        onAboutToShow: {
            composePopup.sheet = view.composeSheet.createObject(composeHost, {
                "originID": detail.clientID,
                "originName": detail.displayName,
                "width": Qt.binding(() => composeHost.width),
                "height": Qt.binding(() => composeHost.height),
            })
            if (composePopup.sheet && composePopup.sheet.close)
                composePopup.sheet.close.connect(composePopup.close)
        }
        onClosed: {
            if (composePopup.sheet)
                composePopup.sheet.destroy()
            composePopup.sheet = null
        }
    }
    onComposeRequested: composePopup.open()
}
