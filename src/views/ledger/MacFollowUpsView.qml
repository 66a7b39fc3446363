import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tanvo.Views
import Tanvo.Views.Ledger

// The Follow-ups section: the title with the summary and the Re-analyze button, the priority
// picker, and the shared follow-up service's suggestions in their priority sections (or the
// loading and all-caught-up states).
Rectangle {
    id: view
    objectName: "followUpsView"
    color: Theme.windowBackground

    MacFollowUpsViewModel {
        id: followUps
    }
    property alias viewModel: followUps

    Component.onCompleted: followUps.appear()

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        ColumnLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            Layout.topMargin: 24
            Layout.bottomMargin: 12
            spacing: 12
            RowLayout {
                Layout.fillWidth: true
                Column {
                    spacing: 4
                    Text {
                        objectName: "followUpsTitle"
                        text: "Follow-ups"
                        font.family: Theme.fontFamily
                        font.pixelSize: 28
                        font.weight: Font.Bold
                        color: Theme.label
                    }
                    Text {
                        objectName: "followUpsSummary"
                        text: followUps.summaryText
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontSubheadline + 1
                        color: Theme.secondaryLabel
                    }
                }
                Item { Layout.fillWidth: true }
                AbstractButton {
                    objectName: "reanalyzeButton"
                    Layout.alignment: Qt.AlignTop
                    enabled: !followUps.isAnalyzing
                    leftPadding: 14
                    rightPadding: 14
                    topPadding: 7
                    bottomPadding: 7
                    onClicked: followUps.reanalyze()
                    contentItem: Row {
                        spacing: 6
                        BusyIndicator {
                            objectName: "reanalyzeProgress"
                            anchors.verticalCenter: parent.verticalCenter
                            visible: followUps.isAnalyzing
                            running: visible
                            width: 14
                            height: 14
                        }
                        Icon {
                            anchors.verticalCenter: parent.verticalCenter
                            visible: !followUps.isAnalyzing
                            name: "arrow.clockwise"
                            size: Theme.fontSubheadline + 1
                            color: Theme.indigo
                        }
                        Text {
                            objectName: "reanalyzeTitle"
                            anchors.verticalCenter: parent.verticalCenter
                            text: followUps.reanalyzeTitle
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontSubheadline + 1
                            font.weight: Font.Medium
                            color: Theme.indigo
                        }
                    }
                    background: Rectangle {
                        radius: height / 2
                        color: Theme.alpha(Theme.indigo, 0.18)
                    }
                }
            }
            MacSegmentedPicker {
                objectName: "priorityPicker"
                Layout.alignment: Qt.AlignHCenter
                segments: followUps.filterSegments
                selection: followUps.priorityFilter
                tint: followUps.filterTint
                density: "regular"
                onActivated: function(value) { followUps.priorityFilter = value }
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            Column {
                objectName: "followUpsLoading"
                visible: followUps.contentState === "loading"
                anchors.centerIn: parent
                spacing: 12
                BusyIndicator {
                    anchors.horizontalCenter: parent.horizontalCenter
                    running: parent.visible
                    scale: 1.4
                }
                Text {
                    text: "Analyzing meetings\u2026"
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontSubheadline + 1
                    color: Theme.secondaryLabel
                }
            }

            Column {
                objectName: "followUpsEmpty"
                visible: followUps.contentState === "empty"
                anchors.centerIn: parent
                width: Math.min(parent.width - 80, 380)
                spacing: 14
                Icon {
                    anchors.horizontalCenter: parent.horizontalCenter
                    name: "checkmark.seal.fill"
                    size: 48
                    font.weight: Font.Light
                    color: Theme.alpha(Theme.systemGreen, 0.85)
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "All caught up"
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontTitle3
                    font.weight: Font.DemiBold
                    color: Theme.label
                }
                Text {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: "Nothing needs a follow-up right now. We'll watch for overdue deadlines, pending action items, and stale recurring meetings."
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontSubheadline + 1
                    color: Theme.secondaryLabel
                }
                ThemedButton {
                    objectName: "emptyReanalyzeButton"
                    anchors.horizontalCenter: parent.horizontalCenter
                    style: "borderless"
                    label: "Re-analyze"
                    systemImage: "arrow.clockwise"
                    tint: Theme.indigo
                    fontSize: Theme.fontSubheadline + 1
                    onClicked: followUps.reanalyze()
                }
            }

            ListView {
                id: list
                objectName: "followUpsList"
                visible: followUps.contentState === "list"
                anchors.fill: parent
                clip: true
                spacing: 24
                topMargin: 16
                bottomMargin: 16
                boundsBehavior: Flickable.StopAtBounds
                model: followUps.rows
                ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
                // Up and Down move the focus from row to row, kept in sight.
                ListRowFocusKeys { view: list }
                delegate: Item {
                    id: entry
                    // Laid out before the list places it: its height is final (see DelegateLayout).
                    Component.onCompleted: DelegateLayout.settle(entry)
                    required property string kind
                    required property string label
                    required property string tint
                    required property int count
                    required property string suggestionID
                    required property string title
                    required property string reasonIcon
                    required property string reasonText
                    required property var badges
                    required property string suggestedDateText
                    required property string meetingDateText

                    width: ListView.view.width
                    height: entry.kind === "header" ? sectionHeader.implicitHeight : row.implicitHeight

                    RowLayout {
                        id: sectionHeader
                        objectName: "followUpSectionHeader"
                        visible: entry.kind === "header"
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.leftMargin: 24
                        anchors.rightMargin: 24
                        spacing: 8
                        Rectangle {
                            width: 8
                            height: 8
                            radius: 4
                            color: entry.tint
                        }
                        Text {
                            objectName: "sectionLabel"
                            text: entry.label
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontBody
                            font.weight: Font.DemiBold
                            color: Theme.label
                        }
                        Rectangle {
                            implicitWidth: sectionCount.implicitWidth + 16
                            implicitHeight: sectionCount.implicitHeight + 4
                            radius: height / 2
                            color: Theme.alpha(entry.tint, 0.12)
                            Text {
                                id: sectionCount
                                objectName: "sectionCount"
                                anchors.centerIn: parent
                                text: entry.count
                                font.family: Theme.fontFamily
                                font.pixelSize: Theme.fontCaption
                                font.weight: Font.DemiBold
                                color: entry.tint
                            }
                        }
                        Item { Layout.fillWidth: true }
                    }
                    MacFollowUpRow {
                        id: row
                        objectName: "followUpRow"
                        visible: entry.kind === "row"
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.leftMargin: 24
                        anchors.rightMargin: 24
                        title: entry.title
                        reasonIcon: entry.reasonIcon
                        reasonText: entry.reasonText
                        tint: entry.tint
                        badges: entry.badges
                        suggestedDateText: entry.suggestedDateText
                        meetingDateText: entry.meetingDateText
                        onOpenRequested: followUps.open(entry.suggestionID)
                        onDismissRequested: followUps.dismiss(entry.suggestionID)
                    }
                }
            }
        }
    }
}
