pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Tanvo.Views
import Tanvo.Views.Today

// The week ahead: one row per day after today, each listing its events with their start time,
// attendee count and Smart Prep badge; a click on an event opens its meeting.
Rectangle {
    id: card
    objectName: "weekAtAGlanceCard"
    // The page's scrolling area, which the days' lists of events follow (none: the card is not
    // in a scrolled page, and every event is made).
    property Flickable flickable

    MacWeekAtAGlanceCardModel { id: weekModel }
    property alias viewModel: weekModel
    Component.onCompleted: weekModel.start()

    implicitWidth: 340
    implicitHeight: stack.implicitHeight + 32
    radius: 14
    color: Theme.alpha(Theme.cardBackground, 0.85)
    border.width: 0.5
    border.color: Theme.alpha(Theme.border, 0.4)

    component Notice: Item {
        id: notice
        property string icon
        property color accent
        property string title
        property string message
        implicitHeight: Math.max(symbol.implicitHeight + 1, noticeTexts.implicitHeight)
        Icon {
            id: symbol
            y: 1
            name: notice.icon
            size: Theme.fontBody
            color: notice.accent
        }
        Column {
            id: noticeTexts
            anchors.left: symbol.right
            anchors.leftMargin: 10
            anchors.right: parent.right
            spacing: 4
            Text {
                width: parent.width
                text: notice.title
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontSubheadline
                font.weight: Font.DemiBold
                color: Theme.label
            }
            Text {
                width: parent.width
                text: notice.message
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontCaption
                color: Theme.secondaryLabel
            }
        }
    }

    Column {
        id: stack
        x: 16
        y: 16
        width: card.width - 32
        spacing: 12

        Item {
            width: parent.width
            implicitHeight: Math.max(36, headerTexts.implicitHeight)
            Rectangle {
                id: tile
                width: 36
                height: 36
                radius: 10
                color: Theme.alpha(Theme.sky, 0.18)
                Icon {
                    anchors.centerIn: parent
                    name: "calendar.badge.clock"
                    size: Theme.fontBody
                    font.weight: Font.DemiBold
                    color: Theme.sky
                }
            }
            Column {
                id: headerTexts
                anchors.left: tile.right
                anchors.leftMargin: 12
                anchors.right: refreshArea.left
                anchors.rightMargin: 8
                spacing: 2
                Text {
                    text: "Week ahead"
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontTitle3
                    font.weight: Font.DemiBold
                    color: Theme.label
                }
                Text {
                    objectName: "weekSubtitle"
                    width: parent.width
                    text: weekModel.headerSubtitle
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontCaption
                    color: Theme.secondaryLabel
                }
            }
            Item {
                id: refreshArea
                anchors.right: parent.right
                anchors.top: parent.top
                width: 24
                height: 24
                BusyIndicator {
                    objectName: "weekLoading"
                    anchors.fill: parent
                    visible: weekModel.loading
                    running: visible
                }
                AbstractButton {
                    id: refresh
                    objectName: "refreshWeek"
                    anchors.fill: parent
                    visible: !weekModel.loading
                    hoverEnabled: true
                    onClicked: weekModel.refresh()
                    ToolTip.visible: refresh.hovered && Window.window !== null
                    ToolTip.text: "Refresh upcoming events"
                    ToolTip.delay: 600
                    background: Rectangle {
                        radius: width / 2
                        color: Theme.alpha(Theme.sky, refresh.hovered ? 0.18 : 0.1)
                    }
                    contentItem: Icon {
                        name: "arrow.clockwise"
                        size: Theme.fontCaption
                        font.weight: Font.DemiBold
                        color: Theme.sky
                    }
                }
            }
        }

        Notice {
            objectName: "calendarAccessNotice"
            width: parent.width
            visible: weekModel.content === "access"
            icon: "calendar.badge.exclamationmark"
            accent: Theme.amber
            title: "Connect your calendar"
            message: "Tanvo needs Calendar access to surface the upcoming week here. Add your calendar's ICS files in Settings → General → Calendar Source."
        }
        Notice {
            objectName: "emptyWeekNotice"
            width: parent.width
            visible: weekModel.content === "empty"
            icon: "calendar.badge.checkmark"
            accent: Theme.sky
            title: "Wide-open week."
            message: "Nothing on the next 7 days. The card will fill in as events land on your calendar."
        }

        Column {
            width: parent.width
            spacing: 8
            visible: weekModel.content === "days"
            Repeater {
                model: weekModel.dayRows
                delegate: Rectangle {
                    id: day
                    required property string rowId
                    required property string weekday
                    required property string dayNumber
                    required property int eventCount
                    required property var events
                    objectName: "dayRow"
                    width: stack.width
                    implicitHeight: Math.max(dayLabel.implicitHeight, dayEvents.implicitHeight) + 12
                    radius: 8
                    color: Theme.alpha(Theme.windowBackground, 0.4)
                    Column {
                        id: dayLabel
                        x: 8
                        y: 6
                        width: 38
                        Text {
                            width: parent.width
                            horizontalAlignment: Text.AlignHCenter
                            text: day.weekday
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontCaption2
                            font.weight: Font.DemiBold
                            color: Theme.secondaryLabel
                        }
                        Text {
                            width: parent.width
                            horizontalAlignment: Text.AlignHCenter
                            text: day.dayNumber
                            font.family: Theme.fontFamily
                            font.pixelSize: 18
                            font.weight: Font.DemiBold
                            color: Theme.label
                        }
                    }
                    Rectangle {
                        id: hairline
                        anchors.left: dayLabel.right
                        anchors.leftMargin: 10
                        anchors.top: parent.top
                        anchors.bottom: parent.bottom
                        anchors.topMargin: 8
                        anchors.bottomMargin: 8
                        width: 0.5
                        color: Theme.alpha(Theme.border, 0.35)
                    }
                    Column {
                        id: dayEvents
                        anchors.left: hairline.right
                        anchors.leftMargin: 10
                        anchors.right: parent.right
                        anchors.rightMargin: 8
                        y: 6
                        spacing: 5
                        Text {
                            objectName: "openDay"
                            visible: day.eventCount === 0
                            topPadding: 4
                            bottomPadding: 4
                            text: "Open"
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontCaption
                            color: Theme.tertiaryLabel
                        }
                        // A day of a busy week holds hundreds of events: made as they come into view.
                        NestedListView {
                            objectName: "weekEventList"
                            width: dayEvents.width
                            visible: day.eventCount > 0
                            flickable: card.flickable
                            spacing: 5
                            model: day.events
                            delegate: AbstractButton {
                                id: eventRow
                                required property string entryId
                                required property string title
                                required property string timeText
                                required property string attendeeCount
                                required property string statusSymbol
                                required property color statusColor
                                required property string statusText
                                objectName: "weekEventRow"
                                width: ListView.view.width
                                leftPadding: 4
                                rightPadding: 4
                                topPadding: 3
                                bottomPadding: 3
                                hoverEnabled: true
                                onClicked: weekModel.openEntry(eventRow.entryId)
                                ToolTip.visible: eventRow.hovered && Window.window !== null
                                ToolTip.text: eventRow.statusText
                                ToolTip.delay: 600
                                background: Rectangle {
                                    radius: 6
                                    color: eventRow.hovered ? Theme.hoverFill : "transparent"
                                }
                                contentItem: Item {
                                    implicitHeight: Math.max(19, eventTexts.implicitHeight)
                                    Rectangle {
                                        id: statusBadge
                                        objectName: "prepStatusBadge"
                                        y: 1
                                        width: 18
                                        height: 18
                                        radius: 9
                                        color: Theme.alpha(eventRow.statusColor, 0.18)
                                        Icon {
                                            anchors.centerIn: parent
                                            name: eventRow.statusSymbol
                                            size: 10
                                            font.weight: Font.Bold
                                            color: eventRow.statusColor
                                        }
                                    }
                                    Column {
                                        id: eventTexts
                                        anchors.left: statusBadge.right
                                        anchors.leftMargin: 8
                                        anchors.right: parent.right
                                        spacing: 1
                                        Text {
                                            width: parent.width
                                            text: eventRow.title
                                            textFormat: Text.PlainText
                                            elide: Text.ElideRight
                                            maximumLineCount: 1
                                            font.family: Theme.fontFamily
                                            font.pixelSize: Theme.fontCaption
                                            font.weight: Font.Medium
                                            color: Theme.label
                                        }
                                        Row {
                                            spacing: 4
                                            Text {
                                                text: eventRow.timeText
                                                textFormat: Text.PlainText
                                                font.family: Theme.fontFamily
                                                font.pixelSize: Theme.fontCaption2
                                                color: Theme.secondaryLabel
                                            }
                                            Text {
                                                visible: eventRow.attendeeCount.length > 0
                                                text: "·"
                                                font.family: Theme.fontFamily
                                                font.pixelSize: Theme.fontCaption2
                                                color: Theme.tertiaryLabel
                                            }
                                            Icon {
                                                anchors.verticalCenter: parent.verticalCenter
                                                visible: eventRow.attendeeCount.length > 0
                                                name: "person.2.fill"
                                                size: 8
                                                color: Theme.tertiaryLabel
                                            }
                                            Text {
                                                objectName: "attendeeCount"
                                                visible: eventRow.attendeeCount.length > 0
                                                text: eventRow.attendeeCount
                                                font.family: Theme.fontFamily
                                                font.pixelSize: Theme.fontCaption2
                                                color: Theme.tertiaryLabel
                                            }
                                        }
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
