pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Tanvo.Views
import Tanvo.Views.Today

// The next meeting, prepared: "Up next" with the minutes to go, the title, time and place; the
// people invited; the open promises that involve them; recent meetings of the same context; and
// "Open full prep" and "Start recording".
Rectangle {
    id: card
    objectName: "upcomingPrepCard"
    // The calendar event, as the Today view holds it, and the meeting created from it.
    property var event
    property string resolvedMeetingID

    MacUpcomingPrepCardModel {
        id: prepModel
        event: card.event
        resolvedMeetingID: card.resolvedMeetingID
    }
    property alias viewModel: prepModel

    implicitWidth: 340
    implicitHeight: stack.implicitHeight + 32
    radius: 14
    color: Theme.alpha(Theme.cardBackground, 0.85)
    border.width: 0.5
    border.color: Theme.alpha(Theme.amber, 0.35)

    component SectionLabel: Row {
        id: label
        property string icon
        property string title
        spacing: 5
        Icon {
            anchors.verticalCenter: parent.verticalCenter
            name: label.icon
            size: Theme.fontCaption2
            font.weight: Font.Bold
            color: Theme.secondaryLabel
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: label.title.toUpperCase()
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontCaption2
            font.weight: Font.DemiBold
            font.letterSpacing: 0.4
            color: Theme.secondaryLabel
        }
    }

    Column {
        id: stack
        x: 16
        y: 16
        width: card.width - 32
        spacing: 14

        // Header.
        Item {
            width: parent.width
            implicitHeight: Math.max(36, titleBlock.implicitHeight)
            Rectangle {
                id: badge
                width: 36
                height: 36
                radius: 10
                color: Theme.alpha(Theme.amber, 0.18)
                Icon {
                    anchors.centerIn: parent
                    name: "sparkles"
                    size: Theme.fontBody
                    font.weight: Font.DemiBold
                    color: Theme.amber
                }
            }
            Column {
                id: titleBlock
                anchors.left: badge.right
                anchors.leftMargin: 12
                anchors.right: parent.right
                spacing: 2
                Row {
                    spacing: 6
                    Text {
                        text: "UP NEXT"
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontCaption
                        font.weight: Font.DemiBold
                        font.letterSpacing: 0.4
                        color: Theme.amber
                    }
                    Text {
                        objectName: "prepMinutes"
                        visible: prepModel.minutesText.length > 0
                        text: prepModel.minutesText
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontCaption
                        font.weight: Font.Medium
                        color: Theme.secondaryLabel
                    }
                }
                Text {
                    objectName: "prepTitle"
                    width: parent.width
                    text: prepModel.title
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontTitle3
                    font.weight: Font.DemiBold
                    color: Theme.label
                }
                Text {
                    objectName: "prepTime"
                    width: parent.width
                    text: prepModel.timeRangeText
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontCaption
                    color: Theme.secondaryLabel
                }
            }
        }

        // Attendees.
        Column {
            objectName: "prepAttendees"
            width: parent.width
            spacing: 6
            visible: prepModel.attendeeChips.length > 0
            SectionLabel { icon: "person.2.fill"; title: "Attendees" }
            FlowLayout {
                width: parent.width
                spacing: 4
                lineSpacing: 4
                Repeater {
                    model: prepModel.attendeeChips
                    delegate: Rectangle {
                        id: chip
                        required property var modelData
                        objectName: "attendeeChip"
                        implicitWidth: chipRow.implicitWidth + 12
                        implicitHeight: chipRow.implicitHeight + 6
                        radius: height / 2
                        color: Theme.alpha(Theme.windowBackground, 0.6)
                        Row {
                            id: chipRow
                            anchors.centerIn: parent
                            spacing: 5
                            Rectangle {
                                width: 18
                                height: 18
                                radius: 9
                                gradient: Gradient {
                                    orientation: Gradient.Horizontal
                                    GradientStop { position: 0; color: chip.modelData.firstColor }
                                    GradientStop { position: 1; color: chip.modelData.secondColor }
                                }
                                Text {
                                    anchors.centerIn: parent
                                    text: chip.modelData.initials
                                    textFormat: Text.PlainText
                                    font.family: Theme.fontFamily
                                    font.pixelSize: 8
                                    font.weight: Font.Bold
                                    color: Theme.white
                                }
                            }
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                text: chip.modelData.name
                                textFormat: Text.PlainText
                                font.family: Theme.fontFamily
                                font.pixelSize: Theme.fontCaption
                                font.weight: Font.Medium
                                color: Theme.label
                            }
                        }
                    }
                }
                Text {
                    objectName: "moreAttendees"
                    visible: prepModel.moreAttendeesText.length > 0
                    leftPadding: 8
                    rightPadding: 8
                    topPadding: 3
                    bottomPadding: 3
                    text: prepModel.moreAttendeesText
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontCaption2
                    font.weight: Font.DemiBold
                    color: Theme.tertiaryLabel
                }
            }
        }

        // Open promises with these people.
        Column {
            objectName: "prepPromises"
            width: parent.width
            spacing: 6
            visible: prepModel.promiseRows.length > 0
            SectionLabel { icon: "hands.sparkles.fill"; title: "Open promises with these people" }
            Repeater {
                model: prepModel.promiseRows
                delegate: Item {
                    id: promise
                    required property var modelData
                    objectName: "promiseRow"
                    width: stack.width
                    implicitHeight: promiseTexts.implicitHeight
                    Icon {
                        id: marker
                        y: 1
                        name: promise.modelData.isOverdue ? "exclamationmark.triangle.fill" : "hourglass"
                        size: Theme.fontCaption
                        color: promise.modelData.isOverdue ? Theme.rose : Theme.amber
                    }
                    Column {
                        id: promiseTexts
                        anchors.left: marker.right
                        anchors.leftMargin: 8
                        anchors.right: parent.right
                        spacing: 2
                        Text {
                            width: parent.width
                            text: promise.modelData.text
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            maximumLineCount: 2
                            elide: Text.ElideRight
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontSubheadline
                            color: Theme.label
                        }
                        Row {
                            spacing: 5
                            Text {
                                visible: promise.modelData.fromPerson.length > 0
                                text: promise.modelData.fromPerson
                                textFormat: Text.PlainText
                                font.family: Theme.fontFamily
                                font.pixelSize: Theme.fontCaption2
                                font.weight: Font.Medium
                                color: Theme.secondaryLabel
                            }
                            Text {
                                objectName: "promiseDue"
                                visible: promise.modelData.dueText.length > 0
                                text: promise.modelData.dueText
                                textFormat: Text.PlainText
                                font.family: Theme.fontFamily
                                font.pixelSize: Theme.fontCaption2
                                color: promise.modelData.isOverdue ? Theme.rose : Theme.alpha(Theme.secondaryLabel, 0.7)
                            }
                        }
                    }
                }
            }
        }

        // Recent context.
        Column {
            objectName: "prepRecent"
            width: parent.width
            spacing: 6
            visible: prepModel.recentRows.length > 0
            SectionLabel { icon: "clock.arrow.circlepath"; title: "Recent context" }
            Repeater {
                model: prepModel.recentRows
                delegate: AbstractButton {
                    id: recent
                    required property var modelData
                    objectName: "recentContextRow"
                    width: stack.width
                    padding: 8
                    hoverEnabled: true
                    onClicked: prepModel.openMeeting(recent.modelData.meetingID)
                    background: Rectangle {
                        radius: 8
                        color: Theme.alpha(Theme.windowBackground, recent.hovered ? 0.8 : 0.5)
                    }
                    contentItem: Item {
                        implicitHeight: recentTexts.implicitHeight
                        Icon {
                            id: wave
                            anchors.verticalCenter: parent.verticalCenter
                            name: "waveform"
                            size: Theme.fontCaption
                            color: Theme.secondaryLabel
                        }
                        Column {
                            id: recentTexts
                            anchors.left: wave.right
                            anchors.leftMargin: 8
                            anchors.right: chevron.left
                            anchors.rightMargin: 8
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 2
                            Text {
                                width: parent.width
                                text: recent.modelData.title
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                maximumLineCount: 1
                                font.family: Theme.fontFamily
                                font.pixelSize: Theme.fontSubheadline
                                font.weight: Font.Medium
                                color: Theme.label
                            }
                            Text {
                                width: parent.width
                                text: recent.modelData.subtitle
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                maximumLineCount: 1
                                font.family: Theme.fontFamily
                                font.pixelSize: Theme.fontCaption2
                                color: Theme.tertiaryLabel
                            }
                        }
                        Icon {
                            id: chevron
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            name: "chevron.right"
                            size: Theme.fontCaption2
                            color: Theme.tertiaryLabel
                        }
                    }
                }
            }
        }

        // Actions.
        Row {
            spacing: 8
            AbstractButton {
                id: fullPrep
                objectName: "openFullPrep"
                leftPadding: 12
                rightPadding: 12
                topPadding: 6
                bottomPadding: 6
                onClicked: prepModel.openFullPrep()
                contentItem: Row {
                    spacing: 5
                    Icon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "doc.text.magnifyingglass"
                        size: Theme.fontCaption
                        font.weight: Font.DemiBold
                        color: Theme.white
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Open full prep"
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontCaption
                        font.weight: Font.DemiBold
                        color: Theme.white
                    }
                }
                background: Rectangle {
                    radius: height / 2
                    color: fullPrep.pressed ? Qt.darker(Theme.amber, 1.1) : Theme.amber
                }
            }
            AbstractButton {
                id: record
                objectName: "startRecording"
                leftPadding: 12
                rightPadding: 12
                topPadding: 6
                bottomPadding: 6
                onClicked: prepModel.startRecording()
                contentItem: Row {
                    spacing: 5
                    Icon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "record.circle.fill"
                        size: Theme.fontCaption
                        font.weight: Font.DemiBold
                        color: Theme.rose
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Start recording"
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontCaption
                        font.weight: Font.DemiBold
                        color: Theme.rose
                    }
                }
                background: Rectangle {
                    radius: height / 2
                    color: Theme.alpha(Theme.rose, record.pressed ? 0.2 : 0.12)
                    border.width: 0.5
                    border.color: Theme.alpha(Theme.rose, 0.25)
                }
            }
        }
    }
}
