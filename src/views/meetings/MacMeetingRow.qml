pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Tanvo.Views

// One meeting of the list: a status accent bar, the title with its favourite, calendar and live
// marks, the relative date and recording length, the first participants' avatars, and the
// content badges and first tags. Selection, clicks and the context menu belong to the list.
Item {
    id: row
    property string title
    property bool isFavorite: false
    property bool isCalendarImport: false
    // 0 none, 1 recording this meeting, 2 processing its recording.
    property int liveState: 0
    property string relativeDate
    // Empty when the meeting has no recording length to show.
    property string durationText
    // Each: "initials", "color".
    property var participants: []
    // "+N" when more than four take part, else empty.
    property string overflowText
    // Each: "icon", "label", "tint".
    property var badges: []
    property var tags: []
    property color accent: Theme.sky
    property bool isSelected: false
    property bool isHovering: hover.hovered

    readonly property bool isLive: row.liveState !== 0
    readonly property color liveTint: row.liveState === 1 ? Theme.systemRed : Theme.indigo
    readonly property color fillColor: row.isLive ? row.liveTint : row.accent

    implicitWidth: 280
    implicitHeight: content.implicitHeight + 18

    Rectangle {
        objectName: "rowBackground"
        anchors.fill: parent
        radius: 9
        visible: row.isLive || row.isSelected
        gradient: Gradient {
            GradientStop {
                position: 0
                color: Theme.alpha(row.fillColor, row.isLive ? (row.isSelected ? 0.22 : 0.12) : 0.18)
            }
            GradientStop {
                position: 1
                color: Theme.alpha(row.fillColor, row.isLive ? (row.isSelected ? 0.10 : 0.05) : 0.08)
            }
        }
    }
    Rectangle {
        anchors.fill: parent
        radius: 9
        visible: !row.isLive && !row.isSelected
        color: row.isHovering ? Theme.alpha(Theme.label, 0.06) : "transparent"
        Behavior on color { ColorAnimation { duration: 100; easing.type: Easing.OutQuad } }
    }
    Rectangle {
        objectName: "rowBorder"
        anchors.fill: parent
        radius: 9
        color: "transparent"
        border.width: row.isLive ? 1.25 : (row.isSelected ? 1 : 0)
        border.color: row.liveState === 1 ? Theme.alpha(Theme.systemRed, 0.55)
                    : row.liveState === 2 ? Theme.alpha(Theme.indigo, 0.45)
                    : Theme.alpha(row.accent, 0.4)
    }

    Rectangle {
        objectName: "accentBar"
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.topMargin: 4
        anchors.bottomMargin: 4
        width: 3
        radius: 1.5
        color: row.accent
        opacity: row.isSelected ? 1 : 0.85
    }

    ColumnLayout {
        id: content
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.leftMargin: 13
        anchors.rightMargin: 10
        anchors.topMargin: 9
        spacing: 6

        RowLayout {
            Layout.fillWidth: true
            spacing: 6
            Text {
                objectName: "rowTitle"
                Layout.fillWidth: true
                // Rounded up: a width a fraction short of the text would elide it.
                Layout.maximumWidth: Math.ceil(implicitWidth) + 1
                text: row.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font.family: Theme.fontFamily
                font.pixelSize: 14
                font.weight: Font.DemiBold
                color: Theme.label
            }
            Icon {
                objectName: "favoriteMark"
                visible: row.isFavorite
                name: "star.fill"
                size: 10
                color: Theme.amber
            }
            Icon {
                objectName: "calendarMark"
                visible: row.isCalendarImport
                name: "calendar"
                size: 9
                color: Theme.secondaryLabel
            }
            MeetingRowLiveBadge {
                objectName: "liveBadge"
                visible: row.isLive
                label: row.liveState === 1 ? "REC" : "Processing"
                tint: row.liveTint
                pulsing: row.liveState === 1
            }
            Item { Layout.fillWidth: true }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 6
            Icon {
                name: "clock"
                size: 9
                color: Theme.tertiaryLabel
            }
            Text {
                objectName: "rowDate"
                textFormat: Text.PlainText
                text: row.relativeDate
                font.family: Theme.fontFamily
                font.pixelSize: 11
                font.weight: Font.Medium
                color: Theme.secondaryLabel
            }
            Text {
                visible: row.durationText.length > 0
                text: "•"
                font.family: Theme.fontFamily
                font.pixelSize: 9
                font.weight: Font.Black
                color: Theme.alpha(Theme.label, 0.18)
            }
            Icon {
                visible: row.durationText.length > 0
                name: "waveform"
                size: 9
                color: Theme.tertiaryLabel
            }
            Text {
                objectName: "rowDuration"
                visible: row.durationText.length > 0
                textFormat: Text.PlainText
                text: row.durationText
                font.family: Theme.fontFamily
                font.pixelSize: 11
                font.weight: Font.Medium
                color: Theme.secondaryLabel
            }
            Item { Layout.fillWidth: true }
        }

        Row {
            objectName: "participantsLine"
            visible: row.participants.length > 0
            spacing: -6
            Repeater {
                model: row.participants
                delegate: ParticipantAvatar {
                    required property var modelData
                    required property int index
                    objectName: "participantAvatar"
                    initials: modelData.initials
                    tint: modelData.color
                    // The first avatar lies on top.
                    z: row.participants.length - index
                }
            }
            Rectangle {
                objectName: "participantOverflow"
                visible: row.overflowText.length > 0
                width: 18
                height: 18
                radius: 9
                color: Theme.alpha(Theme.secondaryLabel, 0.18)
                border.width: 1.5
                border.color: Theme.windowBackground
                Text {
                    anchors.centerIn: parent
                    textFormat: Text.PlainText
                    text: row.overflowText
                    font.family: Theme.fontFamily
                    font.pixelSize: 9
                    font.weight: Font.Bold
                    color: Theme.secondaryLabel
                }
            }
        }

        Flow {
            objectName: "badgeLine"
            Layout.fillWidth: true
            visible: row.badges.length > 0 || row.tags.length > 0
            spacing: 4
            Repeater {
                model: row.badges
                delegate: MeetingRowBadge {
                    required property var modelData
                    objectName: "contentBadge"
                    icon: modelData.icon
                    label: modelData.label
                    tint: modelData.tint
                }
            }
            Repeater {
                model: row.tags
                delegate: MeetingTagChip {
                    required property var modelData
                    objectName: "tagChip"
                    label: modelData
                }
            }
        }
    }

    HoverHandler { id: hover }
}
