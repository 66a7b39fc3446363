import QtQuick
import QtQuick.Controls.Basic
import Tanvo.Views
import Tanvo.Views.ActionItems

// The Action Items section: the header with the shown and total counts, the scan status, the
// add button and the scan menu; the search field; the filter chips; and the action items of
// every meeting grouped by client and meeting, or an empty state that says why nothing is
// listed. Each time it is shown it scans the meetings that were never scanned.
MacThemedPane {
    id: view
    objectName: "actionItemsView"
    readonly property color accent: Theme.amber

    MacActionItemsViewModel {
        id: pageModel
    }
    property alias viewModel: pageModel

    Component.onCompleted: pageModel.appear()

    Column {
        id: header
        objectName: "actionItemsHeader"
        x: 24
        y: 16
        width: parent.width - 48
        spacing: 14

        Item {
            width: parent.width
            implicitHeight: Math.max(titleRow.implicitHeight, 32)

            Row {
                id: titleRow
                anchors.verticalCenter: parent.verticalCenter
                spacing: 12
                Icon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "checklist"
                    size: 22
                    font.weight: Font.DemiBold
                    color: view.accent
                }
                Text {
                    objectName: "pageTitle"
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Action Items"
                    font.family: Theme.fontFamily
                    font.pixelSize: 26
                    font.weight: Font.Bold
                    color: Theme.label
                }
                Rectangle {
                    objectName: "countBadge"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: pageModel.showsCountBadge
                    implicitWidth: badgeText.implicitWidth + 14
                    implicitHeight: badgeText.implicitHeight + 4
                    radius: height / 2
                    color: Theme.alpha(view.accent, 0.15)
                    Text {
                        id: badgeText
                        objectName: "countBadgeText"
                        anchors.centerIn: parent
                        text: pageModel.countBadgeText
                        font.family: Theme.fontFamily
                        font.pixelSize: 12
                        font.weight: Font.DemiBold
                        color: view.accent
                    }
                }
            }

            Row {
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: 12

                Row {
                    objectName: "scanStatus"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: pageModel.isScanning
                    spacing: 6
                    BusyIndicator {
                        anchors.verticalCenter: parent.verticalCenter
                        implicitWidth: 16
                        implicitHeight: 16
                        running: pageModel.isScanning
                    }
                    Text {
                        objectName: "scanStatusText"
                        anchors.verticalCenter: parent.verticalCenter
                        text: pageModel.scanStatusText
                        textFormat: Text.PlainText
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontCaption
                        color: Theme.secondaryLabel
                    }
                }

                AbstractButton {
                    id: addButton
                    objectName: "addActionItemButton"
                    anchors.verticalCenter: parent.verticalCenter
                    implicitWidth: 32
                    implicitHeight: 32
                    hoverEnabled: true
                    ToolTip.visible: hovered && Window.window !== null
                    ToolTip.text: "Add a custom action item"
                    ToolTip.delay: 600
                    onClicked: pageModel.showComposer = true
                    contentItem: Icon {
                        name: "plus"
                        size: 14
                        font.weight: Font.DemiBold
                        color: Theme.white
                    }
                    background: Rectangle {
                        radius: width / 2
                        color: view.accent
                    }
                }

                AbstractButton {
                    id: scanButton
                    objectName: "scanMenuButton"
                    anchors.verticalCenter: parent.verticalCenter
                    implicitWidth: 32
                    implicitHeight: 32
                    hoverEnabled: true
                    ToolTip.visible: hovered && Window.window !== null
                    ToolTip.text: "Scan meetings for action items"
                    ToolTip.delay: 600
                    onClicked: {
                        view.scanMenu = view.scanMenu ?? scanMenuComponent.createObject(scanButton)
                        view.scanMenu.popup(scanButton, 0, scanButton.height)
                    }
                    contentItem: Icon {
                        name: "sparkles"
                        size: 14
                        font.weight: Font.DemiBold
                        color: view.accent
                    }
                    background: Rectangle {
                        radius: Theme.radiusSmall
                        color: Theme.alpha(view.accent, 0.12)
                    }
                }
            }
        }

        MacColumnSearchField {
            id: searchField
            objectName: "actionItemsSearchField"
            width: parent.width
            accent: view.accent
            placeholder: "Search action items, assignees, meetings…"
            onTextChanged: pageModel.searchText = text
        }
    }

    HorizontalScrollRow {
        id: filterBar
        objectName: "filterBar"
        anchors.top: header.bottom
        anchors.topMargin: 12
        width: parent.width
        height: chips.implicitHeight
        contentWidth: chips.implicitWidth + 48
        Row {
            id: chips
            x: 24
            spacing: 6
            Repeater {
                model: pageModel.filterChips
                delegate: ActionItemFilterChip {
                    required property var modelData
                    objectName: "filterChip"
                    raw: modelData.raw
                    symbol: modelData.symbol
                    count: modelData.count
                    isSelected: modelData.isSelected
                    accent: view.accent
                    onClicked: pageModel.filter = raw
                }
            }
        }
    }

    Item {
        id: content
        anchors.top: filterBar.bottom
        anchors.topMargin: 10
        anchors.bottom: parent.bottom
        width: parent.width

        ListView {
            id: list
            objectName: "actionItemsList"
            anchors.fill: parent
            visible: !pageModel.isEmpty
            clip: true
            bottomMargin: 24
            boundsBehavior: Flickable.StopAtBounds
            model: pageModel.rows
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
            // Up and Down move the focus from row to row, kept in sight.
            ListRowFocusKeys { view: list }
            delegate: Item {
                id: entry
                // Laid out before the list places it: its height is final (see DelegateLayout).
                Component.onCompleted: DelegateLayout.settle(entry)
                required property string kind
                required property string clientKey
                required property string displayName
                required property string iconName
                required property int totalCount
                required property int openCount
                required property bool isCollapsed
                required property bool isFirstSection
                required property string accent
                required property string meetingID
                required property string title
                required property string dateText
                required property int itemCount
                required property string itemID
                required property bool isFirstItem
                readonly property color sectionColor: entry.accent.length > 0 ? entry.accent : Theme.secondaryLabel
                readonly property int topGap: entry.kind === "client" ? (entry.isFirstSection ? 0 : 16)
                                            : entry.kind === "meeting" ? 14 : (entry.isFirstItem ? 6 : 5)

                width: ListView.view.width
                // An estimate until the loader has its item (it may build it later, while the
                // list scrolls): a row of 0 pixels makes the list create rows without end.
                height: (loader.item ? loader.item.implicitHeight : (entry.kind === "item" ? 44 : 28)) + entry.topGap

                Loader {
                    id: loader
                    y: entry.topGap
                    x: entry.kind === "client" ? 24 : entry.kind === "meeting" ? 40 : 42
                    width: entry.width - x - 24
                    sourceComponent: entry.kind === "client" ? clientComponent
                                   : entry.kind === "meeting" ? meetingComponent : itemComponent
                }
                Component {
                    id: clientComponent
                    ActionItemClientHeader {
                        objectName: "clientHeader"
                        displayName: entry.displayName
                        iconName: entry.iconName
                        accent: entry.sectionColor
                        totalCount: entry.totalCount
                        openCount: entry.openCount
                        isCollapsed: entry.isCollapsed
                        onClicked: pageModel.toggleCollapsed(entry.clientKey)
                    }
                }
                Component {
                    id: meetingComponent
                    ActionItemMeetingHeader {
                        objectName: "meetingHeader"
                        title: entry.title
                        dateText: entry.dateText
                        itemCount: entry.itemCount
                        accent: entry.sectionColor
                    }
                }
                Component {
                    id: itemComponent
                    MacActionItemRow {
                        objectName: "actionItemRow"
                        meetingID: entry.meetingID
                        itemID: entry.itemID
                        showMeetingContext: false
                        accent: entry.sectionColor
                    }
                }
            }
        }

        Column {
            id: emptyState
            objectName: "emptyState"
            visible: pageModel.isEmpty
            anchors.centerIn: parent
            width: Math.min(parent.width - 80, 420)
            spacing: 6

            ActionItemsPlaceholder {
                anchors.horizontalCenter: parent.horizontalCenter
                icon: pageModel.emptyIcon
                title: pageModel.emptyTitle
                message: pageModel.emptyMessage
            }
            AbstractButton {
                id: scanAllButton
                objectName: "scanAllButton"
                anchors.horizontalCenter: parent.horizontalCenter
                visible: pageModel.showsScanButton
                leftPadding: 16
                rightPadding: 16
                topPadding: 8
                bottomPadding: 8
                onClicked: pageModel.startScan(true)
                contentItem: Row {
                    spacing: 6
                    Icon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "sparkles"
                        size: Theme.fontSubheadline
                        color: Theme.white
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Scan all meetings now"
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontSubheadline
                        font.weight: Font.Medium
                        color: Theme.white
                    }
                }
                background: Rectangle {
                    radius: height / 2
                    color: view.accent
                }
            }
            Text {
                objectName: "scanNotice"
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(implicitWidth, parent.width)
                visible: pageModel.showsScanButton && pageModel.scanNotice.length > 0
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: pageModel.scanNotice
                textFormat: Text.PlainText
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontCaption
                color: Theme.tertiaryLabel
            }
        }
    }

    // The scan menu and the model-needed alert are made the first time each is wanted, not with
    // the page.
    property MacMenu scanMenu: null
    property AlertDialog modelNeededAlert: null
    Component {
        id: scanMenuComponent
        MacMenu {
            objectName: "scanMenu"
            MacMenuItem {
                objectName: "scanNewMeetingsItem"
                text: "Scan new meetings"
                symbol: "magnifyingglass"
                enabled: !pageModel.isScanning
                onTriggered: pageModel.startScan(false)
            }
            MacMenuItem {
                objectName: "rescanAllMeetingsItem"
                text: "Re-scan all meetings"
                symbol: "arrow.trianglehead.2.clockwise"
                enabled: !pageModel.isScanning
                onTriggered: pageModel.startScan(true)
            }
        }
    }

    Component {
        id: modelNeededComponent
        AlertDialog {
            objectName: "modelNeededAlert"
            titleText: pageModel.modelNeededTitle
            message: pageModel.modelNeededMessage
            cancelText: "Not Now"
            acceptText: pageModel.openModelSettingsTitle
            visible: pageModel.showModelNeeded
            onAccepted: pageModel.openModelSettings()
            onRejected: pageModel.dismissModelNeeded()
        }
    }

    Popup {
        id: composerPopup
        objectName: "composerPopover"
        parent: addButton
        x: addButton.width - width
        y: addButton.height + 6
        margins: 8
        width: 360
        padding: 0
        onClosed: pageModel.showComposer = false
        // The description takes the first keystrokes.
        focus: true
        onOpened: FirstField.focus(composerPopup.contentItem)
        background: Rectangle {
            radius: Theme.radiusLarge
            color: Theme.cardBackground
            border.width: 0.5
            border.color: Theme.border
        }
        // A fresh composer, with its choices, for every opening.
        contentItem: Loader {
            active: composerPopup.visible
            sourceComponent: AddActionItemComposer {
                page: pageModel
                accent: view.accent
                onDismissed: pageModel.showComposer = false
            }
        }
    }
    Connections {
        target: pageModel
        function onModelNeededChanged() {
            if (pageModel.showModelNeeded)
                view.modelNeededAlert = view.modelNeededAlert ?? modelNeededComponent.createObject(view)
        }
        function onShowComposerChanged() {
            if (pageModel.showComposer)
                composerPopup.open()
            else
                composerPopup.close()
        }
    }
}
