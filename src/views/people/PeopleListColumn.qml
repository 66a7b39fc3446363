import QtQuick
import QtQuick.Controls.Basic
import Tanvo.Views
import Tanvo.Views.People

// The list column of a people page, 300 wide: the title with the record count, the search field
// and the sort picker; the rows in letter sections (A–Z, headers pinned while their section
// scrolls) or in one block; the empty and no-match states; the footer buttons given as children.
Item {
    id: column
    required property PeopleListViewModel viewModel
    property string title
    property string titleSymbol
    property color accent: Theme.indigo
    property color secondAccent: Theme.violet
    property string searchPlaceholder
    property string emptyIcon
    property string emptyTitle
    property string emptySubtitle
    property string emptyActionTitle
    // Contacts: round avatars and a plain company line; clients: a clock before the last meeting.
    property bool isContactList: false
    // Shown above the footer when not empty: what the records' source could not give.
    property string notice
    // What Return on the list takes the focus into: the selected record's detail.
    property Item detailArea
    default property alias footerItems: footerRow.data
    signal addRequested()
    signal copyEmailRequested(string recordID)
    signal favoriteRequested(string recordID)
    signal deleteRequested(string recordID)

    implicitWidth: 300

    Column {
        id: header
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        topPadding: 14
        bottomPadding: 10
        leftPadding: 16
        rightPadding: 16
        spacing: 12

        Row {
            spacing: 8
            Icon {
                anchors.verticalCenter: parent.verticalCenter
                name: column.titleSymbol
                size: 16
                font.weight: Font.DemiBold
                color: column.accent
            }
            Text {
                objectName: "columnTitle"
                anchors.verticalCenter: parent.verticalCenter
                text: column.title
                font.family: Theme.fontFamily
                font.pixelSize: 22
                font.weight: Font.Bold
                color: Theme.label
            }
            Rectangle {
                objectName: "columnCountBadge"
                anchors.verticalCenter: parent.verticalCenter
                visible: column.viewModel.recordCount > 0
                implicitWidth: countText.implicitWidth + 14
                implicitHeight: countText.implicitHeight + 4
                radius: height / 2
                color: Theme.alpha(column.accent, 0.15)
                Text {
                    id: countText
                    objectName: "columnCount"
                    anchors.centerIn: parent
                    text: column.viewModel.recordCount
                    font.family: Theme.fontFamily
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                    color: column.accent
                }
            }
        }
        MacColumnSearchField {
            id: search
            objectName: "columnSearchField"
            width: header.width - 32
            placeholder: column.searchPlaceholder
            accent: column.accent
            text: column.viewModel.searchText
            onTextChanged: column.viewModel.searchText = search.text
        }
        MacColumnSegmentedPicker {
            objectName: "columnSortPicker"
            width: header.width - 32
            items: column.viewModel.sortItems
            selection: column.viewModel.sortMode
            accent: column.accent
            onActivated: function(value) { column.viewModel.sortMode = value }
        }
    }

    Item {
        id: listArea
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: header.bottom
        anchors.bottom: noticeArea.top
        clip: true

        ListView {
            id: list
            objectName: "columnList"
            anchors.fill: parent
            visible: column.viewModel.listState === "rows"
            bottomMargin: 12
            boundsBehavior: Flickable.StopAtBounds
            model: column.viewModel.rows
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
            // One stop of Tab: the arrow, page, Home and End keys move the selection past the
            // letter headers and scroll the row selected into view below the pinned header;
            // Return goes into its detail. A click on a row gives the list the keys.
            ListSelectionKeys {
                id: listKeys
                view: list
                selectedRole: "isSelected"
                selectableRole: "isHeader"
                selectableValue: false
                keyRole: "recordID"
                openFocusTarget: column.detailArea
                onSelected: function(row, key) {
                    column.viewModel.select(key)
                    column.reveal(row)
                }
            }
            // The Menu key and Shift+F10 open the selected person's menu at the row.
            RowMenuKeys {
                target: list
                selection: listKeys
                menu: rowMenu
                onRequested: function(row, x, y) { rowMenu.show(row.recordID, row.hasEmail, row.isFavorite, row, Qt.point(x, y)) }
            }
            delegate: Item {
                id: entry
                // Laid out before the list places it: its height is final (see DelegateLayout).
                Component.onCompleted: DelegateLayout.settle(entry)
                required property int index
                required property bool isHeader
                required property string letter
                required property int count
                required property bool isExpanded
                required property string recordID
                required property string displayName
                required property string subtitle
                required property string thirdLine
                required property int meetingCount
                required property string badgeUnit
                required property bool isFavorite
                required property string initials
                required property color avatarColor
                required property bool isSelected
                required property bool hasEmail

                width: list.width
                height: entry.isHeader ? sectionHeader.implicitHeight : personRow.implicitHeight + 4
                objectName: entry.isHeader ? "sectionHeaderRow_" + entry.letter : "personRow_" + entry.recordID

                // Only the part the entry shows is made: a header makes no row and a row no
                // header, which halves what the list makes for a screen of both. (The file leaves
                // its components unbound: a Loader in a delegate cannot make a bound one.)
                Loader {
                    id: sectionHeader
                    active: entry.isHeader
                    visible: active
                    width: parent.width
                    sourceComponent: MacAlphaSectionHeader {
                        objectName: "sectionHeader"
                        letter: entry.letter
                        count: entry.count
                        accent: column.accent
                        isExpanded: entry.isExpanded
                        onClicked: column.viewModel.toggleSection(entry.letter)
                    }
                }
                Loader {
                    id: personRow
                    active: !entry.isHeader
                    visible: active
                    x: 10
                    y: 2
                    width: parent.width - 20
                    sourceComponent: PeopleListRow {
                        objectName: "personRow"
                        displayName: entry.displayName
                        subtitle: entry.subtitle
                        thirdLine: entry.thirdLine
                        thirdLineHasClock: !column.isContactList
                        meetingCount: entry.meetingCount
                        badgeUnit: entry.badgeUnit
                        isFavorite: entry.isFavorite
                        initials: entry.initials
                        avatarColor: entry.avatarColor
                        isRoundAvatar: column.isContactList
                        isSelected: entry.isSelected
                        accent: column.accent

                        TapHandler {
                            acceptedButtons: Qt.LeftButton
                            onTapped: {
                                list.forceActiveFocus(Qt.MouseFocusReason)
                                column.viewModel.select(entry.recordID)
                            }
                        }
                        TapHandler {
                            acceptedButtons: Qt.RightButton
                            onTapped: rowMenu.show(entry.recordID, entry.hasEmail, entry.isFavorite)
                        }
                    }
                }
            }
        }

        // The header of the section under the top edge stays pinned while its rows scroll.
        MacAlphaSectionHeader {
            id: pinned
            objectName: "pinnedSectionHeader"
            readonly property var section: list.visible && column.viewModel.isAlphabetical && list.contentY > 0
                                            ? column.viewModel.rows.headerOfRow(list.indexAt(0, list.contentY + 1))
                                            : ({})
            visible: pinned.section.letter !== undefined
            width: list.width
            letter: pinned.section.letter ?? ""
            count: pinned.section.count ?? 0
            isExpanded: pinned.section.isExpanded ?? true
            accent: column.accent
            onClicked: column.viewModel.toggleSection(pinned.letter)
        }

        MacEmptyStateView {
            objectName: "columnEmptyState"
            visible: column.viewModel.listState === "empty"
            anchors.top: parent.top
            anchors.topMargin: 60
            anchors.horizontalCenter: parent.horizontalCenter
            width: parent.width - 20
            height: Math.max(320, implicitHeight)
            icon: column.emptyIcon
            title: column.emptyTitle
            subtitle: column.emptySubtitle
            actionTitle: column.emptyActionTitle
            accentColor: column.accent
            action: function() { column.addRequested() }
        }
        Column {
            objectName: "columnNoMatches"
            visible: column.viewModel.listState === "noMatches"
            anchors.top: parent.top
            anchors.topMargin: 60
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
                text: qsTr("No matches")
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontBody
                font.weight: Font.DemiBold
                color: Theme.secondaryLabel
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: qsTr("Try a different search term")
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontCaption
                color: Theme.tertiaryLabel
            }
        }
    }

    // Scrolls the list so the row shows whole, below the pinned section header.
    function reveal(row) {
        list.positionViewAtIndex(row, ListView.Contain)
        const item = list.itemAtIndex(row)
        if (item && column.viewModel.isAlphabetical && item.y > list.originY && item.y < list.contentY + pinned.height)
            list.contentY = Math.max(list.originY, item.y - pinned.height)
    }

    // The one context menu of the rows, opened at the pointer for the row clicked, or at `point`
    // of `row` when the keys open it: a menu in every row would be built with each row the list
    // creates while it scrolls.
    MacMenu {
        id: rowMenu
        objectName: "rowMenu"
        property string recordID
        property bool hasEmail: false
        property bool isFavorite: false
        function show(recordID, hasEmail, isFavorite, row, point) {
            rowMenu.recordID = recordID
            rowMenu.hasEmail = hasEmail
            rowMenu.isFavorite = isFavorite
            if (row)
                rowMenu.popup(row, point.x, point.y)
            else
                rowMenu.popup()
        }
        MenuItem {
            objectName: "copyEmailItem"
            text: qsTr("Copy Email")
            enabled: rowMenu.hasEmail
            onTriggered: column.copyEmailRequested(rowMenu.recordID)
        }
        MenuItem {
            objectName: "favoriteItem"
            text: rowMenu.isFavorite ? qsTr("Unfavorite") : qsTr("Favorite")
            onTriggered: column.favoriteRequested(rowMenu.recordID)
        }
        MenuSeparator {}
        MenuItem {
            objectName: "deleteItem"
            text: qsTr("Delete")
            palette.windowText: Theme.systemRed
            onTriggered: column.deleteRequested(rowMenu.recordID)
        }
    }

    Item {
        id: noticeArea
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: footer.top
        visible: column.notice.length > 0
        height: visible ? noticeText.implicitHeight : 0
        Text {
            id: noticeText
            objectName: "columnNotice"
            width: parent.width
            leftPadding: 16
            rightPadding: 16
            topPadding: 8
            bottomPadding: 8
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            maximumLineCount: 6
            elide: Text.ElideRight
            text: column.notice
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontCaption
            color: Theme.warningLabel
        }
    }

    Rectangle {
        id: footer
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: footerRow.implicitHeight + 20
        color: Theme.alpha(Theme.cardBackground, 0.6)
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            height: 1
            color: Theme.divider
        }
        Row {
            id: footerRow
            anchors.left: parent.left
            anchors.leftMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
        }
    }
}
