import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tanvo.Views
import Tanvo.Views.Ledger
import Tanvo.Views.Meetings
import Tanvo.Views.MeetingDetail

// The Favorites section: the starred meetings with a search field, their count in the header and
// the footer, beside the full detail of the meeting picked from the list.
MacThemedPane {
    id: view
    objectName: "favoritesView"

    MacFavoritesViewModel {
        id: favorites
    }
    property alias viewModel: favorites

    RowLayout {
        anchors.fill: parent
        spacing: 0

        ColumnLayout {
            objectName: "favoritesListPane"
            Layout.fillHeight: true
            Layout.preferredWidth: 300
            Layout.minimumWidth: 300
            Layout.maximumWidth: 300
            spacing: 0
            clip: true

            ColumnLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                Layout.topMargin: 14
                Layout.bottomMargin: 10
                spacing: 12
                RowLayout {
                    spacing: 8
                    Icon {
                        Layout.alignment: Qt.AlignVCenter
                        name: "star.fill"
                        size: 16
                        font.weight: Font.DemiBold
                        color: Theme.amber
                    }
                    Text {
                        objectName: "favoritesTitle"
                        text: "Favorites"
                        font.family: Theme.fontFamily
                        font.pixelSize: 22
                        font.weight: Font.Bold
                        color: Theme.label
                    }
                    Rectangle {
                        objectName: "favoritesCountBadge"
                        visible: favorites.favoriteCount > 0
                        Layout.alignment: Qt.AlignVCenter
                        implicitWidth: badgeText.implicitWidth + 14
                        implicitHeight: badgeText.implicitHeight + 4
                        radius: height / 2
                        color: Theme.alpha(Theme.amber, 0.15)
                        Text {
                            id: badgeText
                            objectName: "favoritesCount"
                            anchors.centerIn: parent
                            text: favorites.favoriteCount
                            font.family: Theme.fontFamily
                            font.pixelSize: 13
                            font.weight: Font.DemiBold
                            color: Theme.amber
                        }
                    }
                    Item { Layout.fillWidth: true }
                }
                MacColumnSearchField {
                    id: search
                    objectName: "favoritesSearchField"
                    Layout.fillWidth: true
                    placeholder: "Search favorites"
                    accent: Theme.amber
                    text: favorites.searchText
                    onTextChanged: favorites.searchText = search.text
                }
            }

            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true

                ListView {
                    id: list
                    objectName: "favoritesList"
                    anchors.fill: parent
                    clip: true
                    spacing: 4
                    topMargin: 4
                    bottomMargin: 16
                    boundsBehavior: Flickable.StopAtBounds
                    visible: favorites.listState === "rows"
                    model: favorites.rows
                    ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
                    // One stop of Tab: the arrow, page, Home and End keys choose the meeting,
                    // Return goes into its detail.
                    ListSelectionKeys {
                        id: listKeys
                        view: list
                        selectedRole: "isSelected"
                        keyRole: "meetingID"
                        openFocusTarget: detail
                        onSelected: function(row, key) { favorites.select(key) }
                    }
                    // The Menu key and Shift+F10 open the selected meeting's menu at its row.
                    RowMenuKeys {
                        target: list
                        selection: listKeys
                        menu: rowMenu
                        onRequested: function(row, x, y) {
                            rowMenu.meetingID = row.meetingID
                            rowMenu.popup(row, x, y)
                        }
                    }
                    delegate: Item {
                        id: entry
                        // Laid out before the list places it: its height is final (see DelegateLayout).
                        Component.onCompleted: DelegateLayout.settle(entry)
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

                        width: ListView.view.width
                        height: meetingRow.implicitHeight
                        MacMeetingRow {
                            id: meetingRow
                            objectName: "favoriteRow"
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
                                onSingleTapped: {
                                    list.forceActiveFocus(Qt.MouseFocusReason)
                                    favorites.select(entry.meetingID)
                                }
                            }
                            TapHandler {
                                acceptedButtons: Qt.RightButton
                                onTapped: function(eventPoint) {
                                    rowMenu.meetingID = entry.meetingID
                                    rowMenu.popup(meetingRow, eventPoint.position.x, eventPoint.position.y)
                                }
                            }
                        }
                    }
                }

                Column {
                    objectName: "favoritesNoMatches"
                    visible: favorites.listState === "noMatches"
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.top: parent.top
                    anchors.topMargin: 60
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

                MacEmptyStateView {
                    objectName: "noFavoritesState"
                    visible: favorites.listState === "empty"
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.top: parent.top
                    anchors.topMargin: 60
                    height: Math.max(320, implicitHeight)
                    icon: "star.fill"
                    title: "No Favorites Yet"
                    subtitle: "Star a meeting from its detail view or right\u2011click in the meetings list \u2014 it will show up here for quick access."
                    accentColor: Theme.amber
                }
            }

            Rectangle {
                Layout.fillWidth: true
                Layout.preferredHeight: Theme.hairline
                color: Theme.divider
            }
            Rectangle {
                objectName: "favoritesFooter"
                Layout.fillWidth: true
                implicitHeight: footerRow.implicitHeight + 20
                color: Theme.alpha(Theme.sidebarBackground, 0.6)
                RowLayout {
                    id: footerRow
                    anchors.fill: parent
                    anchors.leftMargin: 14
                    anchors.rightMargin: 14
                    spacing: 6
                    Icon {
                        name: "star.fill"
                        size: 11
                        font.weight: Font.DemiBold
                        color: Theme.amber
                    }
                    Text {
                        objectName: "favoritesFooterText"
                        text: favorites.footerText
                        font.family: Theme.fontFamily
                        font.pixelSize: 11
                        font.weight: Font.Medium
                        color: Theme.secondaryLabel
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

        Loader {
            id: detail
            objectName: "favoritesDetailPane"
            Layout.fillWidth: true
            Layout.fillHeight: true
            // A new detail view for each newly picked meeting.
            readonly property string meetingID: favorites.selectedMeetingID
            sourceComponent: favorites.hasSelection ? meetingDetail : noSelection
            onMeetingIDChanged: {
                detail.active = false
                detail.active = true
            }
        }
    }

    Component {
        id: meetingDetail
        MacMeetingDetailView {
            meetingID: favorites.selectedMeetingID
        }
    }
    Component {
        id: noSelection
        Rectangle {
            objectName: "favoritesPlaceholder"
            color: Theme.windowBackground
            MacContentUnavailableView {
                anchors.fill: parent
                icon: "star"
                title: "Pick a favorite"
                description: "Select a meeting from the list to view its details."
            }
        }
    }

    MacMenu {
        id: rowMenu
        objectName: "favoriteRowMenu"
        property string meetingID
        MacMenuItem {
            objectName: "unfavoriteMenuItem"
            text: "Unfavorite"
            symbol: "star.slash"
            onTriggered: favorites.unfavorite(rowMenu.meetingID)
        }
    }
}
