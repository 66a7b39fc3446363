pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Tanvo.Views
import Tanvo.Views.MeetingDetail

// The preparation brief: context, agenda, open items, attendee history, related meetings and
// recurring topics, each card only when it has something; an empty brief says why.
Column {
    id: brief
    required property MacSmartPrepViewModel prep
    // The page's scrolling area, which the agenda and the lists of open items and attendees
    // follow: only their rows in view are made (a model's agenda, or all the open items shown,
    // may be thousands).
    property Flickable flickable
    objectName: "smartPrepBrief"
    spacing: 18

    SmartPrepCard {
        objectName: "contextCard"
        visible: brief.prep.summary.length > 0
        width: brief.width
        symbol: "lightbulb.fill"
        tint: Theme.amber
        title: "Context"
        TextEdit {
            width: parent.width
            readOnly: true
            selectByMouse: true
            wrapMode: TextEdit.Wrap
            textFormat: TextEdit.PlainText
            text: brief.prep.summary
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontBody
            color: Theme.label
        }
    }
    SmartPrepCard {
        objectName: "agendaCard"
        visible: brief.prep.agenda.length > 0
        width: brief.width
        symbol: "list.bullet.clipboard"
        tint: Theme.indigo
        title: "Suggested Agenda"
        NestedListView {
            objectName: "agendaList"
            width: brief.width - 32
            spacing: 10
            flickable: brief.flickable
            model: brief.prep.agenda
            delegate: Row {
                id: agendaRow
                required property int index
                required property string modelData
                objectName: "agendaRow"
                width: brief.width - 32
                spacing: 10
                Text {
                    width: 22
                    text: (agendaRow.index + 1) + "."
                    textFormat: Text.PlainText
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontSubheadline
                    font.weight: Font.Bold
                    color: Theme.indigo
                }
                Text {
                    width: parent.width - 32
                    wrapMode: Text.Wrap
                    text: agendaRow.modelData
                    textFormat: Text.PlainText
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontBody
                    color: Theme.label
                }
            }
        }
    }
    SmartPrepCard {
        objectName: "openItemsCard"
        visible: brief.prep.hasOpenItems
        width: brief.width
        symbol: "checklist"
        tint: Theme.rose
        title: "Open Action Items from Prior Meetings"
        subtitle: "Follow up on these before the meeting starts."
        NestedListView {
            width: brief.width - 32
            spacing: 10
            flickable: brief.flickable
            model: brief.prep.openItems
            delegate: Row {
                id: itemRow
                required property string description
                required property string assigneeLine
                objectName: "prepItemRow"
                width: brief.width - 32
                spacing: 10
                Icon { name: "circle"; size: Theme.fontCallout; color: Theme.rose }
                Column {
                    width: parent.width - 24
                    spacing: 2
                    Text {
                        width: parent.width
                        wrapMode: Text.Wrap
                        text: itemRow.description
                        textFormat: Text.PlainText
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontBody
                        color: Theme.label
                    }
                    Text {
                        visible: itemRow.assigneeLine.length > 0
                        text: itemRow.assigneeLine
                        textFormat: Text.PlainText
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontCaption
                        color: Theme.secondaryLabel
                    }
                }
            }
        }
        AbstractButton {
            objectName: "moreItemsToggle"
            visible: brief.prep.showsMoreToggle
            contentItem: Row {
                spacing: 4
                Icon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: brief.prep.showAllActionItems ? "chevron.up" : "chevron.down"
                    size: Theme.fontCaption2
                    color: Theme.rose
                }
                Text {
                    objectName: "moreItemsText"
                    text: brief.prep.moreToggleText
                    textFormat: Text.PlainText
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontCaption
                    font.weight: Font.Medium
                    color: Theme.rose
                }
            }
            onClicked: brief.prep.toggleShowAllActionItems()
        }
    }
    SmartPrepCard {
        objectName: "attendeeHistoryCard"
        visible: brief.prep.attendees.count > 0
        width: brief.width
        symbol: "person.2.fill"
        tint: Theme.systemBlue
        title: "Attendee History"
        NestedListView {
            width: brief.width - 32
            spacing: 10
            flickable: brief.flickable
            model: brief.prep.attendees
            delegate: Item {
                id: person
                required property string name
                required property string initials
                required property string historyLine
                required property string topic
                required property bool isLast
                objectName: "attendeeHistoryRow"
                width: brief.width - 32
                implicitHeight: 40 + (person.isLast ? 0 : 1)
                Rectangle {
                    id: personBadge
                    anchors.verticalCenter: parent.verticalCenter
                    width: 28
                    height: 28
                    radius: 14
                    color: Theme.alpha(Theme.systemBlue, 0.15)
                    Text {
                        anchors.centerIn: parent
                        text: person.initials
                        textFormat: Text.PlainText
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontCaption
                        font.weight: Font.DemiBold
                        color: Theme.systemBlue
                    }
                }
                Column {
                    anchors.left: personBadge.right
                    anchors.leftMargin: 12
                    anchors.right: topicChip.left
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 2
                    Text {
                        text: person.name
                        textFormat: Text.PlainText
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontSubheadline
                        font.weight: Font.Medium
                        color: Theme.label
                    }
                    Text {
                        objectName: "historyLine"
                        text: person.historyLine
                        textFormat: Text.PlainText
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontCaption
                        color: Theme.secondaryLabel
                    }
                }
                ContinuityChip {
                    id: topicChip
                    visible: person.topic.length > 0
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    text: person.topic
                    tint: Theme.systemBlue
                }
                Rectangle {
                    visible: !person.isLast
                    anchors.bottom: parent.bottom
                    width: parent.width
                    height: 1
                    color: Theme.alpha(Theme.divider, 0.4)
                }
            }
        }
    }
    SmartPrepCard {
        objectName: "relatedMeetingsCard"
        visible: brief.prep.relatedMeetings.count > 0
        width: brief.width
        symbol: "clock.arrow.circlepath"
        tint: Theme.systemPurple
        title: "Related Meetings"
        Repeater {
            model: brief.prep.relatedMeetings
            delegate: AbstractButton {
                id: related
                required property string rowID
                required property string title
                required property string dateText
                required property string summary
                required property string toolTip
                required property bool isLast
                objectName: "relatedMeetingRow"
                width: brief.width - 32
                hoverEnabled: true
                topPadding: 6
                bottomPadding: 6 + (related.isLast ? 0 : 1)
                onClicked: brief.prep.openRelatedMeeting(related.rowID)
                PlainToolTip { visible: related.hovered; delay: 600; text: related.toolTip }
                contentItem: Item {
                    implicitHeight: relatedColumn.implicitHeight
                    Column {
                        id: relatedColumn
                        width: parent.width - 20
                        spacing: 4
                        Item {
                            width: parent.width
                            implicitHeight: relatedTitle.implicitHeight
                            Text {
                                id: relatedTitle
                                width: parent.width - relatedDate.implicitWidth - 12
                                elide: Text.ElideRight
                                text: related.title
                                textFormat: Text.PlainText
                                font.family: Theme.fontFamily
                                font.pixelSize: Theme.fontSubheadline
                                font.weight: Font.Medium
                                color: Theme.label
                            }
                            Text {
                                id: relatedDate
                                anchors.right: parent.right
                                text: related.dateText
                                textFormat: Text.PlainText
                                font.family: Theme.fontFamily
                                font.pixelSize: Theme.fontCaption
                                color: Theme.secondaryLabel
                            }
                        }
                        Text {
                            visible: related.summary.length > 0
                            width: parent.width
                            wrapMode: Text.Wrap
                            maximumLineCount: 2
                            elide: Text.ElideRight
                            text: related.summary
                            textFormat: Text.PlainText
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontCaption
                            color: Theme.secondaryLabel
                        }
                    }
                    Icon {
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        name: "chevron.right"
                        size: Theme.fontCaption2
                        color: Theme.tertiaryLabel
                    }
                }
                background: Rectangle {
                    color: "transparent"
                    Rectangle {
                        visible: !related.isLast
                        anchors.bottom: parent.bottom
                        width: parent.width
                        height: 1
                        color: Theme.alpha(Theme.divider, 0.4)
                    }
                }
            }
        }
    }
    SmartPrepCard {
        objectName: "recurringTopicsCard"
        visible: brief.prep.recurringTopics.length > 0
        width: brief.width
        symbol: "arrow.triangle.2.circlepath"
        tint: Theme.amber
        title: "Recurring Topics"
        subtitle: "These have come up in multiple past meetings — be ready to address them."
        FlowChips {
            width: parent.width
            topics: brief.prep.recurringTopics
        }
    }
    SmartPrepCard {
        objectName: "emptyBriefCard"
        visible: brief.prep.isEmptyBrief
        width: brief.width
        showsHeader: false
        fillOpacity: 0.4
        Icon { anchors.horizontalCenter: parent.horizontalCenter; name: "tray"; size: Theme.fontTitle3; color: Theme.secondaryLabel }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Nothing to prep on yet"
            textFormat: Text.PlainText
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontSubheadline
            font.weight: Font.DemiBold
            color: Theme.secondaryLabel
        }
        Text {
            objectName: "emptyStateMessage"
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(460, parent.width)
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: brief.prep.emptyStateMessage
            textFormat: Text.PlainText
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontCaption
            color: Theme.secondaryLabel
        }
    }
}
