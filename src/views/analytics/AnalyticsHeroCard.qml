import QtQuick
import Tanvo.Views

// The hero card: meetings captured with the change chip, the conversation line, twelve activity
// bars, and the tiles of action completion, decisions, deadlines and people.
Rectangle {
    id: hero
    // The "hero" section of the page's figures.
    property var figures: ({})
    property bool showsTrend: true

    implicitHeight: column.implicitHeight + 44
    radius: 18
    color: Theme.cardBackground
    border.width: 1
    border.color: Theme.alpha(Theme.indigo, 0.3)

    component HeroTile: Row {
        id: heroTile
        property string symbol
        property color tint
        property string value
        property string title
        spacing: 10
        Rectangle {
            width: 26
            height: 26
            radius: 13
            anchors.verticalCenter: parent.verticalCenter
            color: Theme.alpha(heroTile.tint, 0.14)
            Icon {
                anchors.centerIn: parent
                name: heroTile.symbol
                size: 14
                color: heroTile.tint
            }
        }
        Column {
            spacing: 1
            anchors.verticalCenter: parent.verticalCenter
            Text {
                objectName: "heroTileValue"
                text: heroTile.value
                textFormat: Text.PlainText
                font.pixelSize: 15
                font.family: Theme.fontFamily
                font.weight: Font.DemiBold
                color: Theme.label
            }
            Text {
                text: heroTile.title
                font.pixelSize: Theme.fontCaption2
                font.family: Theme.fontFamily
                color: Theme.secondaryLabel
            }
        }
    }
    component TileDivider: Rectangle {
        width: 1
        height: 28
        anchors.verticalCenter: parent.verticalCenter
        color: Theme.alpha(Theme.secondaryLabel, 0.15)
    }

    Column {
        id: column
        x: 22
        y: 22
        width: hero.width - 44
        spacing: 18

        Item {
            width: parent.width
            height: Math.max(textColumn.implicitHeight, 90)
            Column {
                id: textColumn
                spacing: 8
                Text {
                    text: qsTr("Meetings captured").toUpperCase()
                    font.pixelSize: Theme.fontCaption2
                    font.family: Theme.fontFamily
                    font.weight: Font.Bold
                    font.letterSpacing: 1
                    color: Theme.secondaryLabel
                }
                Row {
                    spacing: 12
                    Text {
                        id: countText
                        objectName: "heroMeetingCount"
                        text: String(hero.figures.meetingCount ?? 0)
                        font.pixelSize: 56
                        font.family: Theme.fontFamily
                        font.weight: Font.Bold
                        color: Theme.indigo
                    }
                    AnalyticsDeltaChip {
                        objectName: "heroDeltaChip"
                        visible: hero.showsTrend && hero.figures.trend !== undefined && hero.figures.trend.text !== undefined
                        anchors.bottom: countText.baseline
                        anchors.bottomMargin: 8
                        trend: hero.figures.trend ?? ({})
                    }
                }
                Text {
                    objectName: "heroConversationLine"
                    text: hero.figures.conversationLine ?? ""
                    textFormat: Text.PlainText
                    font.pixelSize: Theme.fontSubheadline
                    font.family: Theme.fontFamily
                    color: Theme.secondaryLabel
                }
            }
            Item {
                id: strip
                objectName: "heroActivityStrip"
                anchors.right: parent.right
                anchors.top: parent.top
                width: 220
                height: 90
                readonly property var counts: hero.figures.activity ?? []
                readonly property real maximum: Math.max(1, hero.figures.activityMax ?? 1)
                Row {
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    spacing: 4
                    Repeater {
                        model: strip.counts
                        delegate: Rectangle {
                            required property var modelData
                            width: Math.max((strip.width - 4 * (strip.counts.length - 1)) / Math.max(1, strip.counts.length), 2)
                            height: Math.max(strip.height * Math.max(modelData / strip.maximum, 0.06), 3)
                            anchors.bottom: parent.bottom
                            radius: 3
                            gradient: Gradient {
                                GradientStop { position: 0; color: Theme.alpha(Theme.indigo, 0.95) }
                                GradientStop { position: 1; color: Theme.alpha(Theme.indigo, 0.35) }
                            }
                        }
                    }
                }
            }
        }

        Row {
            topPadding: 4
            spacing: 18
            HeroTile {
                symbol: "checkmark.circle.fill"
                tint: Theme.emerald
                value: hero.figures.completionText ?? "—"
                title: qsTr("Action completion")
            }
            TileDivider {}
            HeroTile {
                symbol: "scale.3d"
                tint: Theme.sky
                value: String(hero.figures.decisionCount ?? 0)
                title: qsTr("Decisions logged")
            }
            TileDivider {}
            HeroTile {
                symbol: "calendar.badge.clock"
                tint: Theme.pink
                value: String(hero.figures.deadlineCount ?? 0)
                title: qsTr("Deadlines tracked")
            }
            TileDivider {}
            HeroTile {
                symbol: "person.2.fill"
                tint: Theme.violet
                value: String(hero.figures.peopleCount ?? 0)
                title: qsTr("People in the room")
            }
        }
    }
}
