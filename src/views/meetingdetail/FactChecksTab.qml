pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Tanvo.Views
import Tanvo.Views.MeetingDetail

// The Fact Checks tab: its header with the number of checks, then the checks the co-pilot saved
// during the recording, newest first, or what to turn on to get them.
ColumnLayout {
    id: factChecks
    required property MacMeetingDetailViewModel viewModel
    // The page's scrolling area, which the list of checks follows: only the checks in view are
    // made.
    property Flickable flickable
    readonly property FactChecksTabModel tab: factChecks.viewModel.factChecksTab
    spacing: 16

    RowLayout {
        Layout.fillWidth: true
        Layout.leftMargin: 4
        Layout.rightMargin: 4
        Column {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
            spacing: 4
            Text {
                text: "Fact Checks"
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontTitle3
                font.weight: Font.DemiBold
                color: Theme.label
            }
            Text {
                width: parent.width
                text: "Claims heard during the recording, cross-checked against your past meetings by Co-pilot's Watch tab."
                wrapMode: Text.Wrap
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontCaption
                color: Theme.secondaryLabel
            }
        }
        Rectangle {
            objectName: "factChecksCountBadge"
            Layout.alignment: Qt.AlignTop
            visible: factChecks.tab.count > 0
            implicitWidth: countText.implicitWidth + 16
            implicitHeight: countText.implicitHeight + 6
            radius: height / 2
            color: Theme.alpha(Theme.secondaryLabel, 0.15)
            Text {
                id: countText
                objectName: "factChecksCount"
                anchors.centerIn: parent
                text: String(factChecks.tab.count)
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontCaption
                font.weight: Font.DemiBold
                color: Theme.secondaryLabel
            }
        }
    }

    Rectangle {
        objectName: "factChecksEmptyState"
        Layout.fillWidth: true
        visible: factChecks.tab.count === 0
        implicitHeight: Math.max(220, emptyColumn.implicitHeight + 48)
        radius: 12
        color: Theme.alpha(Theme.cardBackground, 0.6)
        Column {
            id: emptyColumn
            anchors.centerIn: parent
            width: Math.min(420, parent.width - 48)
            spacing: 12
            Icon {
                anchors.horizontalCenter: parent.horizontalCenter
                name: "checkmark.shield"
                size: 40
                color: Theme.tertiaryLabel
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "No fact-checks saved yet"
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontBody
                font.weight: Font.DemiBold
                color: Theme.label
            }
            Text {
                objectName: "factChecksEmptyMessage"
                width: parent.width
                text: MarkdownRenderer.inlineHtml("Turn on **Live fact-check** in the Co-pilot Watch tab while recording. Verdicts captured during the meeting will be saved here automatically.")
                textFormat: Text.RichText
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontSubheadline
                color: Theme.secondaryLabel
            }
        }
    }

    NestedListView {
        objectName: "factChecksList"
        Layout.fillWidth: true
        Layout.preferredHeight: implicitHeight
        Layout.alignment: Qt.AlignTop
        visible: factChecks.tab.count > 0
        flickable: factChecks.flickable
        spacing: 16
        model: factChecks.tab.checks
        delegate: SavedFactCheckRow {
            id: checkRow
            required property string rowID
            // Laid out before the list places it: its height is final (see DelegateLayout).
            Component.onCompleted: DelegateLayout.settle(checkRow)
            required assertion
            required rationale
            required symbol
            required tint
            required badgeText
            required detectedText
            required sources
            objectName: "factCheckRow"
            width: ListView.view.width
            onDismissRequested: factChecks.tab.dismissFactCheck(rowID)
            onSourceOpened: function(meetingID) { factChecks.tab.openFactCheckSource(meetingID) }
        }
    }
}
