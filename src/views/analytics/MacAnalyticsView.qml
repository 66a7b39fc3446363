import QtQuick
import QtQuick.Controls.Basic
import Tanvo.Views
import Tanvo.Views.Analytics

// The Analytics section: a header with the period picker over either the empty state or the
// stack of sections, all computed for the chosen period against the one before it.
Item {
    id: page
    objectName: "analyticsView"
    readonly property alias viewModel: model
    // Each part of the figures as it reaches the cards (see the view model's shownSections).
    readonly property var sections: model.shownSections

    MacAnalyticsViewModel { id: model }

    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0; color: Theme.windowBackground }
            GradientStop { position: 1; color: Theme.alpha(Theme.windowBackground, 0.92) }
        }
    }

    component PairRow: Row {
        spacing: 14
        width: parent ? parent.width : 0
        readonly property real cardWidth: (width - spacing) / 2
    }

    component CountBadge: Rectangle {
        property string text
        implicitWidth: badgeText.implicitWidth + 18
        implicitHeight: badgeText.implicitHeight + 8
        radius: height / 2
        color: Theme.alpha(Theme.indigo, 0.14)
        Text {
            id: badgeText
            anchors.centerIn: parent
            text: parent.text
            font.pixelSize: Theme.fontCallout
            font.family: Theme.fontFamily
            font.weight: Font.DemiBold
            color: Theme.indigo
        }
    }

    Item {
        id: header
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 24
        anchors.rightMargin: 24
        y: 26
        height: Math.max(titles.implicitHeight, picker.implicitHeight)
        Column {
            id: titles
            anchors.left: parent.left
            anchors.right: picker.left
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4
            Text {
                objectName: "analyticsTitle"
                text: qsTr("Analytics")
                font.pixelSize: 30
                font.family: Theme.fontFamily
                font.weight: Font.Bold
                color: Theme.label
            }
            Text {
                objectName: "analyticsSubtitle"
                width: parent.width
                text: model.subtitle
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: Theme.fontSubheadline
                font.family: Theme.fontFamily
                color: Theme.secondaryLabel
            }
        }
        MacSegmentedPicker {
            id: picker
            objectName: "analyticsRangePicker"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            segments: model.timeRanges
            selection: model.selectedTimeRange
            tint: Theme.indigo
            density: "regular"
            onActivated: value => model.selectedTimeRange = value
        }
    }

    Column {
        id: emptyState
        objectName: "analyticsEmptyState"
        visible: model.hasFigures && !model.hasMeetings
        anchors.top: header.bottom
        anchors.topMargin: 14 + 40
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(360, parent.width - 80)
        spacing: 14
        Icon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "chart.line.uptrend.xyaxis"
            size: 52
            color: Theme.secondaryLabel
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTr("Nothing to chart yet")
            font.pixelSize: Theme.fontTitle3
            font.family: Theme.fontFamily
            font.weight: Font.DemiBold
            color: Theme.label
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: qsTr("Record or import meetings and your analytics will populate here.")
            font.pixelSize: Theme.fontSubheadline
            font.family: Theme.fontFamily
            color: Theme.secondaryLabel
        }
    }

    Flickable {
        id: scroller
        objectName: "analyticsScroll"
        visible: model.hasMeetings
        anchors.top: header.bottom
        anchors.topMargin: 14
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        contentHeight: stack.implicitHeight + 4 + 36
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

        Column {
            id: stack
            x: 24
            y: 4 + stack.entrance
            width: scroller.width - 48
            spacing: 18
            opacity: page.appeared ? 1 : 0
            property real entrance: page.appeared ? 0 : 12
            Behavior on opacity { NumberAnimation { duration: 450; easing.type: Easing.OutCubic } }
            Behavior on entrance { NumberAnimation { duration: 450; easing.type: Easing.OutCubic } }

            AnalyticsHeroCard {
                objectName: "analyticsHero"
                width: parent.width
                figures: page.sections.hero ?? ({})
                showsTrend: model.selectedTimeRange !== "All Time"
            }

            // Five tiles side by side where each gets its room; a narrower page (the window at its
            // smallest) wraps them into rows of three, then two, then one.
            Flow {
                id: tiles
                objectName: "analyticsTimeTiles"
                readonly property int minimumTileWidth: 180
                readonly property int columns: {
                    for (const count of [5, 3, 2]) {
                        if ((tiles.width - (count - 1) * tiles.spacing) / count >= tiles.minimumTileWidth)
                            return count
                    }
                    return 1
                }
                readonly property real tileHeight: {
                    let tallest = 0
                    for (let i = 0; i < tiles.children.length; ++i) {
                        const child = tiles.children[i]
                        if (child.objectName === "kpiTile")
                            tallest = Math.max(tallest, child.implicitHeight)
                    }
                    return tallest
                }
                width: parent.width
                spacing: 14
                Repeater {
                    model: page.sections.tiles ?? []
                    delegate: MacKPICard {
                        required property var modelData
                        objectName: "kpiTile"
                        width: Math.floor((tiles.width - (tiles.columns - 1) * tiles.spacing) / tiles.columns)
                        height: tiles.tileHeight
                        title: modelData.title
                        value: modelData.value
                        icon: modelData.icon
                        tint: modelData.tint
                        spark: modelData.spark
                        delta: modelData.delta
                    }
                }
            }

            MacTrendsSection {
                width: parent.width
                analyticsTimeRange: model.selectedTimeRange
            }

            // Each row of cards below is made once its part of the figures is in, a frame after the
            // row above.
            Loader {
                width: parent.width
                active: page.sections.velocity !== undefined
                sourceComponent: Component {
                    PairRow {
                        MacAnalyticsCard {
                            objectName: "meetingVelocityCard"
                            width: parent.cardWidth
                            title: qsTr("Meeting Velocity")
                            subtitle: qsTr("Meetings recorded per day")
                            icon: "calendar"
                            VelocityChart {
                                objectName: "meetingVelocity"
                                width: parent.width
                                kind: "meetings"
                                figures: page.sections.velocity ?? ({})
                            }
                        }
                        MacAnalyticsCard {
                            objectName: "actionVelocityCard"
                            width: parent.cardWidth
                            title: qsTr("Action Velocity")
                            subtitle: (page.sections.actionVelocity ?? {}).actionSubtitle ?? ""
                            icon: "bolt.fill"
                            // Its chart is made a frame after the other one.
                            Loader {
                                width: parent.width
                                active: page.sections.actionVelocity !== undefined
                                sourceComponent: Component {
                                    VelocityChart {
                                        objectName: "actionVelocity"
                                        kind: "actions"
                                        figures: page.sections.actionVelocity ?? ({})
                                    }
                                }
                            }
                        }
                    }
                }
            }

            Loader {
                width: parent.width
                active: page.sections.cadence !== undefined
                sourceComponent: Component {
                    MacAnalyticsCard {
                        objectName: "cadenceCard"
                        width: parent.width
                        title: qsTr("Cadence")
                        subtitle: (page.sections.cadence ?? {}).subtitle ?? ""
                        icon: "square.grid.4x3.fill"
                        CadenceHeatmap {
                            weeks: (page.sections.cadence ?? {}).weeks ?? []
                        }
                    }
                }
            }

            Loader {
                width: parent.width
                active: page.sections.clients !== undefined
                sourceComponent: Component {
                    PairRow {
                        MacAnalyticsCard {
                            objectName: "timeBreakdownCard"
                            width: parent.cardWidth
                            title: qsTr("Where the time goes")
                            subtitle: qsTr("Top clients & projects by meeting time")
                            icon: "building.2.fill"
                            Column {
                                width: parent.width
                                spacing: 14
                                BreakdownBlock {
                                    width: parent.width
                                    label: "Clients"
                                    tint: Theme.sky
                                    entries: page.sections.clients ?? []
                                }
                                Rectangle {
                                    width: parent.width
                                    height: 1
                                    color: Theme.alpha(Theme.divider, 0.5)
                                }
                                BreakdownBlock {
                                    width: parent.width
                                    label: "Projects"
                                    tint: Theme.violet
                                    entries: page.sections.projects ?? []
                                }
                            }
                        }
                        MacAnalyticsCard {
                            objectName: "collaboratorsCard"
                            width: parent.cardWidth
                            title: qsTr("Top Collaborators")
                            subtitle: page.sections.collaboratorsSubtitle ?? ""
                            icon: "person.2.crop.square.stack.fill"
                            Column {
                                width: parent.width
                                spacing: 10
                                EmptyChartPlaceholder {
                                    visible: (page.sections.collaborators ?? []).length === 0
                                    width: parent.width
                                }
                                Repeater {
                                    model: page.sections.collaborators ?? []
                                    delegate: Item {
                                        id: person
                                        objectName: "collaboratorRow"
                                        required property var modelData
                                        width: parent.width
                                        height: 34
                                        Rectangle {
                                            id: avatar
                                            width: 32
                                            height: 32
                                            radius: 16
                                            anchors.verticalCenter: parent.verticalCenter
                                            gradient: Gradient {
                                                orientation: Gradient.Horizontal
                                                GradientStop { position: 0; color: Theme.alpha(person.modelData.color, 0.95) }
                                                GradientStop { position: 1; color: Theme.alpha(person.modelData.color, 0.55) }
                                            }
                                            Text {
                                                anchors.centerIn: parent
                                                text: person.modelData.initials
                                                textFormat: Text.PlainText
                                                font.pixelSize: Theme.fontCaption
                                                font.family: Theme.fontFamily
                                                font.weight: Font.Bold
                                                color: "white"
                                            }
                                        }
                                        Column {
                                            anchors.left: avatar.right
                                            anchors.leftMargin: 12
                                            anchors.right: personBadge.left
                                            anchors.rightMargin: 12
                                            anchors.verticalCenter: parent.verticalCenter
                                            spacing: 2
                                            Text {
                                                width: parent.width
                                                text: person.modelData.name
                                                textFormat: Text.PlainText
                                                elide: Text.ElideRight
                                                font.pixelSize: Theme.fontSubheadline
                                                font.family: Theme.fontFamily
                                                font.weight: Font.Medium
                                                color: Theme.label
                                            }
                                            Text {
                                                objectName: "collaboratorCaption"
                                                text: person.modelData.caption
                                                textFormat: Text.PlainText
                                                font.pixelSize: Theme.fontCaption
                                                font.family: Theme.fontFamily
                                                color: Theme.secondaryLabel
                                            }
                                        }
                                        CountBadge {
                                            id: personBadge
                                            anchors.right: parent.right
                                            anchors.verticalCenter: parent.verticalCenter
                                            text: String(person.modelData.meetings)
                                        }
                                    }
                                }
                            }
                        }
                    }
                }
            }

            Loader {
                width: parent.width
                active: page.sections.topics !== undefined
                sourceComponent: Component {
                    PairRow {
                        MacAnalyticsCard {
                            objectName: "topicsCard"
                            width: parent.cardWidth
                            title: qsTr("Top Topics")
                            subtitle: (page.sections.topics ?? []).length === 0 ? qsTr("Topics surface as your meetings get processed")
                                                                                : qsTr("What you keep coming back to")
                            icon: "tag.fill"
                            Column {
                                width: parent.width
                                spacing: 8
                                EmptyChartPlaceholder {
                                    visible: (page.sections.topics ?? []).length === 0
                                    width: parent.width
                                }
                                Repeater {
                                    model: page.sections.topics ?? []
                                    delegate: Item {
                                        id: topicRow
                                        objectName: "topicRow"
                                        required property var modelData
                                        width: parent.width
                                        height: 18
                                        Text {
                                            id: topicName
                                            width: 170
                                            anchors.verticalCenter: parent.verticalCenter
                                            text: topicRow.modelData.topic
                                            textFormat: Text.PlainText
                                            elide: Text.ElideRight
                                            font.pixelSize: Theme.fontSubheadline
                                            font.family: Theme.fontFamily
                                            color: Theme.label
                                        }
                                        Item {
                                            id: topicBar
                                            anchors.left: topicName.right
                                            anchors.leftMargin: 12
                                            anchors.right: topicCount.left
                                            anchors.rightMargin: 12
                                            anchors.verticalCenter: parent.verticalCenter
                                            height: 10
                                            Rectangle {
                                                anchors.fill: parent
                                                radius: 4
                                                color: Theme.alpha(Theme.secondaryLabel, 0.12)
                                            }
                                            Rectangle {
                                                width: Math.max(topicBar.width * topicRow.modelData.fraction, 12)
                                                height: parent.height
                                                radius: 4
                                                gradient: Gradient {
                                                    orientation: Gradient.Horizontal
                                                    GradientStop { position: 0; color: Theme.alpha(Theme.indigo, 0.95) }
                                                    GradientStop { position: 1; color: Theme.alpha(Theme.indigo, 0.45) }
                                                }
                                            }
                                        }
                                        Text {
                                            id: topicCount
                                            width: 36
                                            anchors.right: parent.right
                                            anchors.verticalCenter: parent.verticalCenter
                                            horizontalAlignment: Text.AlignRight
                                            text: String(topicRow.modelData.count)
                                            font.pixelSize: Theme.fontCaption
                                            font.family: Theme.fontFamily
                                            font.weight: Font.DemiBold
                                            color: Theme.secondaryLabel
                                        }
                                    }
                                }
                            }
                        }
                        MacAnalyticsCard {
                            objectName: "durationMixCard"
                            width: parent.cardWidth
                            title: qsTr("Duration Mix")
                            subtitle: qsTr("How long your meetings actually run")
                            icon: "timer"
                            Item {
                                width: parent.width
                                implicitHeight: (page.sections.durationMix ?? []).length === 0 ? 140 : 160
                                EmptyChartPlaceholder {
                                    visible: (page.sections.durationMix ?? []).length === 0
                                    width: parent.width
                                }
                                Row {
                                    visible: (page.sections.durationMix ?? []).length > 0
                                    anchors.verticalCenter: parent.verticalCenter
                                    spacing: 20
                                    DurationRing {
                                        width: 160
                                        height: 160
                                        buckets: page.sections.durationMix ?? []
                                        total: page.sections.durationTotal ?? 0
                                    }
                                    Column {
                                        anchors.verticalCenter: parent.verticalCenter
                                        spacing: 10
                                        Repeater {
                                            model: page.sections.durationMix ?? []
                                            delegate: Item {
                                                id: legendRow
                                                objectName: "durationLegendRow"
                                                required property var modelData
                                                width: 160
                                                height: 14
                                                Rectangle {
                                                    id: swatch
                                                    width: 12
                                                    height: 12
                                                    radius: 3
                                                    anchors.verticalCenter: parent.verticalCenter
                                                    color: legendRow.modelData.color
                                                }
                                                Text {
                                                    anchors.left: swatch.right
                                                    anchors.leftMargin: 8
                                                    anchors.verticalCenter: parent.verticalCenter
                                                    text: legendRow.modelData.range
                                                    font.pixelSize: Theme.fontCaption
                                                    font.family: Theme.fontFamily
                                                    color: Theme.label
                                                }
                                                Text {
                                                    anchors.right: parent.right
                                                    anchors.verticalCenter: parent.verticalCenter
                                                    text: String(legendRow.modelData.count)
                                                    font.pixelSize: Theme.fontCaption
                                                    font.family: Theme.fontFamily
                                                    font.weight: Font.DemiBold
                                                    color: Theme.secondaryLabel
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

            Loader {
                width: parent.width
                active: page.sections.recurring !== undefined
                sourceComponent: Component {
                    MacAnalyticsCard {
                        objectName: "recurringSeriesCard"
                        width: parent.width
                        title: qsTr("Recurring Series")
                        subtitle: (page.sections.recurring ?? []).length === 0 ? qsTr("Standing meetings will appear here")
                                                                               : qsTr("Meetings that keep showing up on your calendar")
                        icon: "arrow.triangle.2.circlepath"
                        Column {
                            width: parent.width
                            Text {
                                visible: (page.sections.recurring ?? []).length === 0
                                topPadding: 16
                                bottomPadding: 16
                                text: qsTr("No recurring meetings tracked yet.")
                                font.pixelSize: Theme.fontSubheadline
                                font.family: Theme.fontFamily
                                color: Theme.secondaryLabel
                            }
                            Repeater {
                                id: seriesRepeater
                                model: page.sections.recurring ?? []
                                delegate: Column {
                                    id: seriesEntry
                                    required property var modelData
                                    required property int index
                                    width: parent.width
                                    Item {
                                        objectName: "recurringSeriesRow"
                                        width: parent.width
                                        height: 56
                                        Rectangle {
                                            id: seriesIcon
                                            width: 36
                                            height: 36
                                            radius: 18
                                            anchors.verticalCenter: parent.verticalCenter
                                            color: Theme.alpha(Theme.indigo, 0.14)
                                            Icon {
                                                anchors.centerIn: parent
                                                name: "arrow.triangle.2.circlepath"
                                                size: 14
                                                color: Theme.indigo
                                            }
                                        }
                                        Column {
                                            anchors.left: seriesIcon.right
                                            anchors.leftMargin: 14
                                            anchors.right: seriesBadge.left
                                            anchors.rightMargin: 14
                                            anchors.verticalCenter: parent.verticalCenter
                                            spacing: 2
                                            Text {
                                                width: parent.width
                                                text: seriesEntry.modelData.name
                                                textFormat: Text.PlainText
                                                elide: Text.ElideRight
                                                font.pixelSize: Theme.fontSubheadline
                                                font.family: Theme.fontFamily
                                                font.weight: Font.Medium
                                                color: Theme.label
                                            }
                                            Text {
                                                objectName: "recurringSeriesCaption"
                                                text: seriesEntry.modelData.caption
                                                textFormat: Text.PlainText
                                                font.pixelSize: Theme.fontCaption
                                                font.family: Theme.fontFamily
                                                color: Theme.secondaryLabel
                                            }
                                        }
                                        CountBadge {
                                            id: seriesBadge
                                            anchors.right: parent.right
                                            anchors.verticalCenter: parent.verticalCenter
                                            text: String(seriesEntry.modelData.count)
                                        }
                                    }
                                    Rectangle {
                                        visible: seriesEntry.index < seriesRepeater.count - 1
                                        width: parent.width
                                        height: 1
                                        color: Theme.alpha(Theme.divider, 0.5)
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    property bool appeared: false
    Component.onCompleted: page.appeared = true
}
