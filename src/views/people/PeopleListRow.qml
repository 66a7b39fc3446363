import QtQuick
import Tanvo.Views

// One client or contact of a list column: avatar, name with a favourite star, the detail line,
// an optional third line (a client's last meeting, a contact's company) and the meeting badge.
// The column attaches the click and the context menu.
Item {
    id: row
    property string displayName
    property string subtitle
    property string thirdLine
    // The client row marks its third line with a clock.
    property bool thirdLineHasClock: false
    property int meetingCount: 0
    property string badgeUnit
    property bool isFavorite: false
    property string initials
    property color avatarColor
    property bool isRoundAvatar: false
    property bool isSelected: false
    property color accent: Theme.indigo
    readonly property bool isHovering: hover.hovered

    implicitHeight: content.implicitHeight + 14

    RowSelectionBackground {
        anchors.fill: parent
        isSelected: row.isSelected
        isHovering: row.isHovering
        accent: row.accent
    }
    HoverHandler { id: hover }

    Row {
        id: content
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        spacing: 10

        PersonAvatar {
            anchors.verticalCenter: parent.verticalCenter
            size: 36
            initials: row.initials
            tint: row.avatarColor
            isRound: row.isRoundAvatar
            shadowFraction: row.isRoundAvatar ? 0.2 : 0.18
        }
        Column {
            id: texts
            anchors.verticalCenter: parent.verticalCenter
            width: content.width - 46 - (badge.visible ? badge.width + 10 : 4)
            spacing: 2
            Row {
                width: parent.width
                spacing: 5
                Text {
                    objectName: "rowName"
                    width: Math.min(implicitWidth, parent.width - (star.visible ? star.width + 5 : 0))
                    text: row.displayName
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.family: Theme.fontFamily
                    font.pixelSize: 14
                    font.weight: Font.DemiBold
                    color: Theme.label
                }
                Icon {
                    id: star
                    objectName: "rowFavoriteStar"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: row.isFavorite
                    name: "star.fill"
                    size: 9
                    color: Theme.amber
                }
            }
            Text {
                objectName: "rowSubtitle"
                width: parent.width
                text: row.subtitle
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font.family: Theme.fontFamily
                font.pixelSize: 11
                color: Theme.secondaryLabel
            }
            Row {
                visible: row.thirdLine.length > 0
                width: parent.width
                spacing: 4
                Icon {
                    anchors.verticalCenter: parent.verticalCenter
                    visible: row.thirdLineHasClock
                    name: "clock"
                    size: 8
                    font.weight: Font.DemiBold
                    color: Theme.tertiaryLabel
                }
                Text {
                    objectName: "rowThirdLine"
                    width: parent.width - (row.thirdLineHasClock ? 12 : 0)
                    text: row.thirdLine
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.family: Theme.fontFamily
                    font.pixelSize: 10
                    color: Theme.tertiaryLabel
                }
            }
        }
        MeetingCountBadge {
            id: badge
            objectName: "rowMeetingBadge"
            anchors.verticalCenter: parent.verticalCenter
            visible: row.meetingCount >= 1
            count: row.meetingCount
            unit: row.badgeUnit
            accent: row.accent
        }
    }
}
