pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Tanvo.Views
import Tanvo.Views.MeetingDetail

// Inside the Deadlines card: the overdue and due-this-week badges (when either counts one), then
// every deadline, overdue first, then pending soonest first, then completed. Only the deadlines
// in the page's view are made: an answer may hold thousands.
ColumnLayout {
    id: content
    required property OverviewTabModel tab
    // The page's scrolling area, which the list follows.
    property Flickable flickable
    Layout.fillWidth: true
    spacing: 10

    function stateColor(state) {
        return state === "overdue" ? Theme.systemRed : state === "pending" ? Theme.systemOrange : Theme.secondaryLabel
    }

    Row {
        objectName: "deadlineBadges"
        visible: content.tab.overdueCount > 0 || content.tab.dueThisWeekCount > 0
        spacing: 8
        CountBadge {
            objectName: "overdueBadge"
            visible: content.tab.overdueCount > 0
            symbol: "exclamationmark.triangle.fill"
            text: content.tab.overdueBadgeText
            tint: Theme.systemRed
        }
        CountBadge {
            objectName: "dueThisWeekBadge"
            visible: content.tab.dueThisWeekCount > 0
            symbol: "clock.badge"
            text: content.tab.dueThisWeekBadgeText
            tint: Theme.systemOrange
        }
    }

    NestedListView {
        objectName: "deadlinesList"
        Layout.fillWidth: true
        Layout.preferredHeight: implicitHeight
        // Kept at the top of its cell, as the rows in view would otherwise be made again while
        // the card follows a change of the list's height.
        Layout.alignment: Qt.AlignTop
        flickable: content.flickable
        spacing: 10
        model: content.tab.deadlines
        delegate: RowLayout {
            id: deadline
            required property string description
            required property string state
            required property string symbol
            required property string dueText
            objectName: "deadlineRow"
            width: ListView.view.width
            // Laid out before the list places it: its height is final (see DelegateLayout).
            Component.onCompleted: DelegateLayout.settle(deadline)
            spacing: 10
            Icon {
                Layout.alignment: Qt.AlignTop
                Layout.topMargin: 2
                name: deadline.symbol
                size: Theme.fontCallout
                color: content.stateColor(deadline.state)
            }
            Column {
                Layout.fillWidth: true
                spacing: 2
                Text {
                    objectName: "deadlineText"
                    width: parent.width
                    text: deadline.description
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontSubheadline
                    font.strikeout: deadline.state === "completed"
                    color: deadline.state === "completed" ? Theme.secondaryLabel : Theme.label
                }
                Text {
                    objectName: "deadlineDueText"
                    width: parent.width
                    text: deadline.dueText
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontCaption
                    color: content.stateColor(deadline.state)
                }
            }
            Item { Layout.minimumWidth: 8 }
        }
    }
}
