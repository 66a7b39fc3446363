import QtQuick
import QtQuick.Controls.Basic
import Tanvo.Views
import Tanvo.Views.ActionItems

// The Commitments section: a 340-wide column with the title, the counts, the overdue badge, the
// add button, the search field, the filter chips and the person filter above the list of
// commitment cards; beside it the selected commitment in full, or a placeholder. The manual
// commitment sheet opens over both.
MacThemedPane {
    id: view
    objectName: "commitmentsView"

    MacCommitmentsViewModel {
        id: pageModel
    }
    property alias viewModel: pageModel

    Rectangle {
        id: listColumn
        objectName: "commitmentsColumn"
        width: 340
        height: parent.height
        color: Theme.windowBackground

        Rectangle {
            id: header
            width: parent.width
            implicitHeight: headerContent.implicitHeight + 28
            color: Theme.alpha(Theme.sidebarBackground, 0.6)

            Column {
                id: headerContent
                x: 14
                y: 14
                width: parent.width - 28
                spacing: 12

                Item {
                    width: parent.width
                    implicitHeight: titleColumn.implicitHeight
                    Column {
                        id: titleColumn
                        spacing: 2
                        Text {
                            objectName: "commitmentsTitle"
                            text: "Commitments"
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontTitle2
                            font.weight: Font.Bold
                            color: Theme.label
                        }
                        Text {
                            objectName: "headerSubtitle"
                            text: pageModel.headerSubtitle
                            textFormat: Text.PlainText
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontCaption
                            color: Theme.secondaryLabel
                        }
                    }
                    Row {
                        anchors.right: parent.right
                        anchors.top: parent.top
                        anchors.topMargin: 2
                        spacing: 8
                        Rectangle {
                            objectName: "overdueBadge"
                            anchors.verticalCenter: parent.verticalCenter
                            visible: pageModel.overdueCount >= 1
                            implicitWidth: overdueRow.implicitWidth + 16
                            implicitHeight: overdueRow.implicitHeight + 8
                            radius: height / 2
                            color: Theme.rose
                            Row {
                                id: overdueRow
                                anchors.centerIn: parent
                                spacing: 4
                                Icon {
                                    anchors.verticalCenter: parent.verticalCenter
                                    name: "exclamationmark.triangle.fill"
                                    size: Theme.fontCaption2
                                    color: Theme.white
                                }
                                Text {
                                    objectName: "overdueBadgeText"
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: pageModel.overdueBadgeText
                                    font.family: Theme.fontFamily
                                    font.pixelSize: Theme.fontCaption
                                    font.weight: Font.DemiBold
                                    color: Theme.white
                                }
                            }
                        }
                        AbstractButton {
                            objectName: "addCommitmentButton"
                            anchors.verticalCenter: parent.verticalCenter
                            implicitWidth: 24
                            implicitHeight: 24
                            hoverEnabled: true
                            ToolTip.visible: hovered && Window.window !== null
                            ToolTip.text: "Record a manual commitment"
                            ToolTip.delay: 600
                            onClicked: pageModel.showingNewCommitment = true
                            contentItem: Icon {
                                name: "plus"
                                size: Theme.fontCaption
                                font.weight: Font.Bold
                                color: Theme.white
                            }
                            background: Rectangle {
                                radius: width / 2
                                color: Theme.violet
                            }
                        }
                    }
                }

                MacColumnSearchField {
                    objectName: "commitmentsSearchField"
                    width: parent.width
                    accent: Theme.violet
                    placeholder: "Search promises"
                    onTextChanged: pageModel.searchText = text
                }

                HorizontalScrollRow {
                    objectName: "commitmentChips"
                    width: parent.width
                    height: chipRow.implicitHeight
                    contentWidth: chipRow.implicitWidth
                    Row {
                        id: chipRow
                        spacing: 6
                        Repeater {
                            model: pageModel.filterChips
                            delegate: CommitmentFilterChip {
                                required property var modelData
                                objectName: "commitmentFilterChip"
                                label: modelData.label
                                symbol: modelData.symbol
                                tint: modelData.color
                                count: modelData.count
                                isSelected: modelData.isSelected
                                onClicked: pageModel.filter = modelData.raw
                            }
                        }
                    }
                }

                Rectangle {
                    objectName: "personChip"
                    visible: pageModel.hasPersonFilter
                    implicitWidth: personRow.implicitWidth + 16
                    implicitHeight: personRow.implicitHeight + 8
                    radius: height / 2
                    color: Theme.alpha(Theme.violet, 0.12)
                    Row {
                        id: personRow
                        anchors.centerIn: parent
                        spacing: 6
                        Icon {
                            anchors.verticalCenter: parent.verticalCenter
                            name: "person.fill"
                            size: Theme.fontCaption2
                            color: Theme.violet
                        }
                        Text {
                            objectName: "personChipText"
                            anchors.verticalCenter: parent.verticalCenter
                            text: "From: " + pageModel.personFilter
                            textFormat: Text.PlainText
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontCaption
                            font.weight: Font.Medium
                            color: Theme.violet
                        }
                        AbstractButton {
                            objectName: "clearPersonFilter"
                            anchors.verticalCenter: parent.verticalCenter
                            onClicked: pageModel.clearPersonFilter()
                            contentItem: Icon {
                                name: "xmark"
                                size: Theme.fontCaption2
                                font.weight: Font.Bold
                                color: Theme.violet
                            }
                            background: Item {}
                        }
                    }
                }
            }
        }

        ListView {
            id: list
            objectName: "commitmentsList"
            anchors.top: header.bottom
            anchors.bottom: parent.bottom
            width: parent.width
            clip: true
            spacing: 8
            topMargin: 14
            bottomMargin: 14
            boundsBehavior: Flickable.StopAtBounds
            model: pageModel.rows
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
            // One stop of Tab: the arrow, page, Home and End keys choose the commitment, Return
            // goes into its detail.
            ListSelectionKeys {
                view: list
                selectedRole: "isSelected"
                keyRole: "commitmentID"
                openFocusTarget: detail
                onSelected: function(row, key) { pageModel.select(key) }
            }
            delegate: Item {
                id: entry
                // Laid out before the list places it: its height is final (see DelegateLayout).
                Component.onCompleted: DelegateLayout.settle(entry)
                required property string commitmentID
                required property string promise
                required property string fromPerson
                required property string toPerson
                required property string meetingTitle
                required property string projectName
                required property string statusSymbol
                required property string statusColor
                required property string dueText
                required property bool isDueOverdue
                required property bool isSelected
                width: ListView.view.width
                height: card.implicitHeight
                CommitmentRow {
                    id: card
                    objectName: "commitmentRow"
                    x: 14
                    width: parent.width - 28
                    promise: entry.promise
                    fromPerson: entry.fromPerson
                    toPerson: entry.toPerson
                    meetingTitle: entry.meetingTitle
                    projectName: entry.projectName
                    statusSymbol: entry.statusSymbol
                    statusColor: entry.statusColor
                    dueText: entry.dueText
                    isDueOverdue: entry.isDueOverdue
                    isSelected: entry.isSelected
                    onClicked: {
                        list.forceActiveFocus(Qt.MouseFocusReason)
                        pageModel.select(entry.commitmentID)
                    }
                }
            }
        }

        ActionItemsPlaceholder {
            objectName: "commitmentsEmptyList"
            visible: pageModel.isListEmpty && !pageModel.isLoading
            anchors.top: header.bottom
            anchors.topMargin: 74
            anchors.horizontalCenter: parent.horizontalCenter
            width: parent.width - 28
            spacing: 10
            messageWidth: parent.width - 76
            icon: pageModel.emptySymbol
            iconSize: 32
            iconColor: Theme.tertiaryLabel
            title: pageModel.emptyTitle
            titleSize: Theme.fontSubheadline + 1
            titleColor: Theme.secondaryLabel
            message: pageModel.emptyMessage
            messageSize: Theme.fontCaption
            messageColor: Theme.tertiaryLabel
        }
    }

    Rectangle {
        id: divider
        anchors.left: listColumn.right
        width: Theme.hairline
        height: parent.height
        color: Theme.divider
    }

    Loader {
        id: detail
        objectName: "commitmentDetailColumn"
        anchors.left: divider.right
        anchors.right: parent.right
        height: parent.height
        // A fresh pane for each newly selected commitment.
        readonly property string commitmentID: pageModel.selectedCommitmentID
        sourceComponent: pageModel.hasSelection ? detailComponent : placeholderComponent
        onCommitmentIDChanged: {
            detail.active = false
            detail.active = true
        }
    }
    Component {
        id: detailComponent
        CommitmentDetailView {
            objectName: "commitmentDetail"
            commitmentID: pageModel.selectedCommitmentID
            onFromPersonClicked: function(name) { pageModel.showFromPerson(name) }
        }
    }
    Component {
        id: placeholderComponent
        Rectangle {
            objectName: "commitmentPlaceholder"
            color: Theme.windowBackground
            ActionItemsPlaceholder {
                anchors.centerIn: parent
                width: parent.width - 80
                spacing: 10
                messageWidth: parent.width - 80
                icon: "hands.sparkles.fill"
                iconColor: Theme.tertiaryLabel
                title: "Pick a commitment"
                titleColor: Theme.secondaryLabel
                message: "Drill into receipts, mark fulfilled, or jump to the source meeting."
                messageSize: Theme.fontCaption
                messageColor: Theme.tertiaryLabel
            }
        }
    }

    Popup {
        id: sheetPopup
        objectName: "manualCommitmentSheet"
        anchors.centerIn: parent
        modal: true
        padding: 0
        width: 560
        closePolicy: Popup.CloseOnEscape
        onClosed: pageModel.showingNewCommitment = false
        // The promise takes the first keystrokes.
        focus: true
        onOpened: FirstField.focus(sheetPopup.contentItem)
        background: Rectangle {
            radius: Theme.radiusLarge
            color: Theme.windowBackground
            border.width: 0.5
            border.color: Theme.border
        }
        // A fresh sheet for every presentation.
        contentItem: Loader {
            active: sheetPopup.visible
            sourceComponent: ManualCommitmentSheet {
                defaultFromPerson: pageModel.userName
                onCreated: function(commitmentID) { pageModel.commitmentCreated(commitmentID) }
                onDismissed: pageModel.showingNewCommitment = false
            }
        }
    }
    Connections {
        target: pageModel
        function onShowingNewCommitmentChanged() {
            if (pageModel.showingNewCommitment)
                sheetPopup.open()
            else
                sheetPopup.close()
        }
    }
}
