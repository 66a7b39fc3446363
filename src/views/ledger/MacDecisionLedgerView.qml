import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tanvo.Views
import Tanvo.Views.Ledger

// The Decisions section: on the left the title with its counts, the search field, the filter
// bar and every decision of every meeting grouped by month; on the right the selected decision
// in detail, or a placeholder.
MacThemedPane {
    id: view
    objectName: "decisionLedgerView"

    MacDecisionLedgerViewModel {
        id: ledger
    }
    property alias viewModel: ledger

    RowLayout {
        anchors.fill: parent
        spacing: 0

        ColumnLayout {
            objectName: "ledgerListPane"
            Layout.fillHeight: true
            Layout.preferredWidth: 340
            Layout.minimumWidth: 340
            Layout.maximumWidth: 340
            spacing: 0
            clip: true

            Rectangle {
                objectName: "ledgerHeader"
                Layout.fillWidth: true
                implicitHeight: header.implicitHeight + 28
                color: Theme.alpha(Theme.sidebarBackground, 0.6)
                ColumnLayout {
                    id: header
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.top: parent.top
                    anchors.margins: 14
                    spacing: 12
                    Column {
                        spacing: 2
                        Text {
                            objectName: "ledgerTitle"
                            text: "Decisions"
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontTitle2 + 3
                            font.weight: Font.Bold
                            color: Theme.label
                        }
                        Text {
                            objectName: "ledgerCountLine"
                            text: ledger.countLine
                            textFormat: Text.PlainText
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontCaption
                            color: Theme.secondaryLabel
                        }
                    }
                    DecisionLedgerSearchField {
                        objectName: "ledgerSearchField"
                        Layout.fillWidth: true
                        viewModel: ledger
                    }
                    DecisionLedgerFilterBar {
                        objectName: "ledgerFilterBar"
                        Layout.fillWidth: true
                        viewModel: ledger
                    }
                }
            }

            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true

                ListView {
                    id: list
                    objectName: "ledgerList"
                    anchors.fill: parent
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    visible: ledger.listState === "groups"
                    model: ledger.rows
                    ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
                    // One stop of Tab: the arrow, page, Home and End keys choose the decision,
                    // Return goes into its detail.
                    ListSelectionKeys {
                        view: list
                        selectedRole: "isSelected"
                        selectableRole: "kind"
                        selectableValue: "card"
                        keyRole: "entryID"
                        openFocusTarget: detailPane
                        onSelected: function(row, key) { ledger.select(key) }
                    }
                    delegate: Item {
                        id: entry
                        // Laid out before the list places it: its height is final (see DelegateLayout).
                        Component.onCompleted: DelegateLayout.settle(entry)
                        required property string kind
                        required property string title
                        required property int count
                        required property string entryID
                        required property string decisionText
                        required property string madeBy
                        required property string dateText
                        required property string meetingTitle
                        required property string projectName
                        required property string clientName
                        required property bool isSelected
                        required property bool isLastInGroup

                        width: ListView.view.width
                        height: entry.kind === "header" ? groupHeader.implicitHeight + 20
                                                        : decisionCard.implicitHeight + 8 + (entry.isLastInGroup ? 4 : 0)

                        // Only the part the entry shows is made: a month header makes no card
                        // and a card no header.
                        Loader {
                            id: groupHeader
                            active: entry.kind === "header"
                            visible: active
                            anchors.left: parent.left
                            anchors.right: parent.right
                            anchors.top: parent.top
                            anchors.leftMargin: 14
                            anchors.rightMargin: 14
                            anchors.topMargin: 14
                            sourceComponent: DecisionGroupHeader {
                                objectName: "ledgerGroupHeader"
                                title: entry.title
                                count: entry.count
                            }
                        }
                        Loader {
                            id: decisionCard
                            active: entry.kind === "card"
                            visible: active
                            anchors.left: parent.left
                            anchors.right: parent.right
                            anchors.top: parent.top
                            anchors.leftMargin: 14
                            anchors.rightMargin: 14
                            sourceComponent: DecisionRow {
                                objectName: "decisionCard"
                                decisionText: entry.decisionText
                                madeBy: entry.madeBy
                                dateText: entry.dateText
                                meetingTitle: entry.meetingTitle
                                projectName: entry.projectName
                                clientName: entry.clientName
                                isSelected: entry.isSelected
                                property string entryID: entry.entryID
                                onSelected: {
                                    list.forceActiveFocus(Qt.MouseFocusReason)
                                    ledger.select(entry.entryID)
                                }
                            }
                        }
                    }
                }

                BusyIndicator {
                    objectName: "ledgerLoading"
                    visible: ledger.listState === "loading"
                    running: visible
                    anchors.horizontalCenter: parent.horizontalCenter
                    anchors.top: parent.top
                    anchors.topMargin: 80
                    width: 24
                    height: 24
                }

                Column {
                    objectName: "ledgerEmptyState"
                    visible: ledger.listState === "empty"
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.top: parent.top
                    anchors.topMargin: 60
                    spacing: 10
                    Icon {
                        anchors.horizontalCenter: parent.horizontalCenter
                        name: "scale.3d"
                        size: 32
                        color: Theme.tertiaryLabel
                    }
                    Text {
                        objectName: "ledgerEmptyTitle"
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: ledger.emptyTitle
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontSubheadline + 1
                        font.weight: Font.DemiBold
                        color: Theme.secondaryLabel
                    }
                    Text {
                        objectName: "ledgerEmptyMessage"
                        x: 24
                        width: parent.width - 48
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        text: ledger.emptyMessage
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontCaption
                        color: Theme.tertiaryLabel
                    }
                }
            }
        }

        Rectangle {
            Layout.fillHeight: true
            Layout.preferredWidth: Theme.hairline
            color: Theme.divider
        }

        Loader {
            id: detailPane
            objectName: "ledgerDetailPane"
            Layout.fillWidth: true
            Layout.fillHeight: true
            // A new detail view for another decision; the same decision keeps its view.
            readonly property string selectedID: ledger.selectedID
            sourceComponent: ledger.hasSelection ? detailComponent : placeholderComponent
            onSelectedIDChanged: {
                detailPane.active = false
                detailPane.active = true
            }
        }
    }

    Component {
        id: detailComponent
        DecisionDetailView {
            viewModel: ledger
        }
    }
    Component {
        id: placeholderComponent
        Rectangle {
            objectName: "ledgerPlaceholder"
            color: Theme.windowBackground
            Column {
                anchors.centerIn: parent
                width: Math.min(parent.width, 420)
                spacing: 10
                Icon {
                    anchors.horizontalCenter: parent.horizontalCenter
                    name: "scale.3d"
                    size: 44
                    color: Theme.tertiaryLabel
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "Pick a decision"
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontTitle3
                    font.weight: Font.DemiBold
                    color: Theme.secondaryLabel
                }
                Text {
                    x: 40
                    width: parent.width - 80
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: "See the context, jump to the source meeting, or filter related decisions."
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontCaption
                    color: Theme.tertiaryLabel
                }
            }
        }
    }
}
