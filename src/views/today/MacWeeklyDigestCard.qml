pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Tanvo.AI
import Tanvo.Views
import Tanvo.Views.Today

// The current week at a glance: the header with the range, a summary line and the generate
// button; five headline tiles; the meetings per day; the week's people and projects (or themes);
// and the AI-written digest with its reasoning while it streams.
Rectangle {
    id: card
    objectName: "weeklyDigestCard"
    // The meetings the card works from (the Today view's, without the inbox).
    property TodayMeetingSet allMeetings

    MacWeeklyDigestCardModel {
        id: digestModel
        allMeetings: card.allMeetings
    }
    property alias viewModel: digestModel

    implicitWidth: 600
    implicitHeight: stack.implicitHeight + 36
    radius: 14
    color: Theme.alpha(Theme.cardBackground, 0.85)
    border.width: 0.5
    border.color: Theme.alpha(Theme.border, 0.4)

    component Panel: Rectangle {
        radius: 10
        color: Theme.alpha(Theme.windowBackground, 0.5)
        border.width: 0.5
        border.color: Theme.alpha(Theme.border, 0.3)
    }
    component Label: Row {
        id: label
        property string icon
        property color tint: Theme.secondaryLabel
        property string title
        spacing: 6
        Icon {
            anchors.verticalCenter: parent.verticalCenter
            visible: label.icon.length > 0
            name: label.icon
            size: Theme.fontCaption2
            font.weight: Font.Bold
            color: label.tint
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: label.title.toUpperCase()
            textFormat: Text.PlainText
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontCaption2
            font.weight: Font.DemiBold
            font.letterSpacing: 0.4
            color: Theme.secondaryLabel
        }
    }
    component CountCapsule: Rectangle {
        id: capsule
        property string text
        implicitWidth: countText.implicitWidth + 12
        implicitHeight: countText.implicitHeight + 2
        radius: height / 2
        Text {
            id: countText
            anchors.centerIn: parent
            text: capsule.text
            font.family: Theme.fontFamily
            font.pixelSize: Theme.fontCaption2
            font.weight: Font.DemiBold
            color: Theme.secondaryLabel
        }
    }

    Column {
        id: stack
        x: 18
        y: 18
        width: card.width - 36
        spacing: 16

        // Header.
        Item {
            width: parent.width
            implicitHeight: Math.max(36, titleBlock.implicitHeight, generate.implicitHeight)
            Rectangle {
                id: headerIcon
                width: 36
                height: 36
                radius: 10
                color: Theme.alpha(Theme.violet, 0.18)
                Icon {
                    anchors.centerIn: parent
                    name: "calendar.badge.clock"
                    size: Theme.fontBody
                    font.weight: Font.DemiBold
                    color: Theme.violet
                }
            }
            Column {
                id: titleBlock
                anchors.left: headerIcon.right
                anchors.leftMargin: 12
                anchors.right: generate.left
                anchors.rightMargin: 12
                spacing: 2
                Row {
                    spacing: 8
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "This Week"
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontTitle3
                        font.weight: Font.DemiBold
                        color: Theme.label
                    }
                    Rectangle {
                        id: newActivity
                        objectName: "newActivityBadge"
                        anchors.verticalCenter: parent.verticalCenter
                        visible: digestModel.showsNewActivityBadge
                        implicitWidth: newActivityText.implicitWidth + 12
                        implicitHeight: newActivityText.implicitHeight + 4
                        radius: height / 2
                        color: Theme.alpha(Theme.amber, 0.15)
                        HoverHandler { id: newActivityHover }
                        ToolTip.visible: newActivityHover.hovered && Window.window !== null
                        ToolTip.text: "New meetings have been added since this digest was generated."
                        ToolTip.delay: 600
                        Text {
                            id: newActivityText
                            anchors.centerIn: parent
                            text: "New activity"
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontCaption2
                            font.weight: Font.DemiBold
                            color: Theme.amber
                        }
                    }
                }
                Text {
                    objectName: "weekRange"
                    text: digestModel.weekRangeLabel
                    textFormat: Text.PlainText
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontCaption
                    color: Theme.secondaryLabel
                }
                Text {
                    objectName: "weekSummary"
                    width: parent.width
                    topPadding: 1
                    text: digestModel.summaryLine
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontCaption2
                    color: Theme.tertiaryLabel
                }
            }
            AbstractButton {
                id: generate
                objectName: "generateDigest"
                anchors.right: parent.right
                anchors.top: parent.top
                enabled: digestModel.canGenerate
                opacity: digestModel.isGenerateDimmed ? 0.5 : 1
                hoverEnabled: true
                leftPadding: 10
                rightPadding: 10
                topPadding: 5
                bottomPadding: 5
                onClicked: digestModel.generateDigest()
                ToolTip.visible: generateHover.hovered && Window.window !== null
                ToolTip.text: digestModel.generateToolTip
                ToolTip.delay: 600
                HoverHandler { id: generateHover }
                background: Rectangle {
                    radius: height / 2
                    color: Theme.alpha(Theme.violet, 0.12)
                    border.width: digestModel.isGenerating ? 0 : 0.5
                    border.color: Theme.alpha(Theme.violet, 0.25)
                }
                contentItem: Row {
                    spacing: digestModel.isGenerating ? 6 : 5
                    BusyIndicator {
                        anchors.verticalCenter: parent.verticalCenter
                        visible: digestModel.isGenerating
                        running: visible
                        width: 12
                        height: 12
                    }
                    Icon {
                        anchors.verticalCenter: parent.verticalCenter
                        visible: !digestModel.isGenerating
                        name: digestModel.generateSymbol
                        size: Theme.fontCaption2
                        font.weight: Font.DemiBold
                        color: Theme.violet
                    }
                    Text {
                        objectName: "generateLabel"
                        anchors.verticalCenter: parent.verticalCenter
                        text: digestModel.isGenerating ? "Generating…" : digestModel.generateLabel
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontCaption
                        font.weight: Font.DemiBold
                        color: Theme.violet
                    }
                }
            }
        }

        // Headline tiles: five side by side where each gets its room; a narrow card (the
        // window at its smallest) wraps them into rows of three, then two.
        Flow {
            id: tiles
            objectName: "headlineTiles"
            readonly property int minimumTileWidth: 100
            readonly property int columns: {
                for (const count of [5, 3, 2]) {
                    if ((tiles.width - (count - 1) * tiles.spacing) / count >= tiles.minimumTileWidth)
                        return count
                }
                return 1
            }
            width: parent.width
            spacing: 10
            Repeater {
                model: digestModel.tiles
                delegate: Panel {
                    id: tile
                    required property var modelData
                    objectName: "headlineTile"
                    width: Math.floor((tiles.width - (tiles.columns - 1) * tiles.spacing) / tiles.columns)
                    height: 96
                    Item {
                        id: tileTop
                        x: 12
                        y: 12
                        width: tile.width - 24
                        height: 22
                        Rectangle {
                            width: 22
                            height: 22
                            radius: 11
                            color: Theme.alpha(tile.modelData.tint, 0.15)
                            Icon {
                                anchors.centerIn: parent
                                name: tile.modelData.symbol
                                size: Theme.fontCaption2
                                font.weight: Font.Bold
                                color: tile.modelData.tint
                            }
                        }
                        Rectangle {
                            objectName: "trendBadge"
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            visible: tile.modelData.hasBadge
                            implicitWidth: trend.implicitWidth + 10
                            implicitHeight: trend.implicitHeight + 2
                            radius: height / 2
                            color: Theme.alpha(tile.modelData.badgeColor, 0.12)
                            HoverHandler { id: trendHover }
                            ToolTip.visible: trendHover.hovered && Window.window !== null
                            ToolTip.text: tile.modelData.badgeToolTip
                            ToolTip.delay: 600
                            Row {
                                id: trend
                                anchors.centerIn: parent
                                spacing: 2
                                Icon {
                                    anchors.verticalCenter: parent.verticalCenter
                                    name: tile.modelData.badgeSymbol
                                    size: Theme.fontCaption2
                                    font.weight: Font.Bold
                                    color: tile.modelData.badgeColor
                                }
                                Text {
                                    objectName: "trendText"
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: tile.modelData.badgeText
                                    font.family: Theme.fontFamily
                                    font.pixelSize: Theme.fontCaption2
                                    font.weight: Font.DemiBold
                                    color: tile.modelData.badgeColor
                                }
                            }
                        }
                    }
                    Column {
                        x: 12
                        anchors.top: tileTop.bottom
                        anchors.topMargin: 6
                        width: tile.width - 24
                        spacing: 2
                        Text {
                            objectName: "tileValue"
                            width: parent.width
                            text: tile.modelData.valueText
                            textFormat: Text.PlainText
                            maximumLineCount: 1
                            fontSizeMode: Text.HorizontalFit
                            minimumPixelSize: Math.round(22 * 0.6)
                            elide: Text.ElideRight
                            font.family: Theme.fontFamily
                            font.pixelSize: 22
                            font.weight: Font.DemiBold
                            color: Theme.label
                        }
                        Text {
                            width: parent.width
                            text: tile.modelData.caption
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontCaption2
                            color: Theme.secondaryLabel
                        }
                    }
                }
            }
        }

        // Daily activity.
        Panel {
            objectName: "dailyActivityPanel"
            width: parent.width
            visible: digestModel.showsDailyActivity
            height: dailyColumn.implicitHeight + 24
            Column {
                id: dailyColumn
                x: 12
                y: 12
                width: parent.width - 24
                spacing: 10
                Item {
                    width: parent.width
                    implicitHeight: dailyTitle.implicitHeight
                    Label { id: dailyTitle; title: "Daily activity" }
                    Row {
                        objectName: "peakLabel"
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        visible: digestModel.peakText.length > 0
                        spacing: 4
                        Icon {
                            anchors.verticalCenter: parent.verticalCenter
                            name: "bolt.fill"
                            size: Theme.fontCaption2
                            color: Theme.violet
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: digestModel.peakText
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontCaption2
                            font.weight: Font.Medium
                            color: Theme.violet
                        }
                    }
                }
                // The bar chart: one bar per day, the busiest at full strength.
                Row {
                    id: chart
                    objectName: "dailyChart"
                    width: parent.width
                    height: 84
                    spacing: 8
                    readonly property real labelHeight: 14
                    readonly property real annotationHeight: 14
                    Repeater {
                        model: digestModel.dayBars
                        delegate: Item {
                            id: bar
                            required property var modelData
                            objectName: "dayBar"
                            width: (chart.width - 6 * chart.spacing) / 7
                            height: chart.height
                            readonly property real plotHeight: chart.height - chart.labelHeight - chart.annotationHeight
                            readonly property real barHeight: digestModel.maximumDayCount > 0
                                                              ? bar.plotHeight * bar.modelData.count / digestModel.maximumDayCount : 0
                            Text {
                                objectName: "dayBarAnnotation"
                                anchors.horizontalCenter: parent.horizontalCenter
                                y: chart.annotationHeight + bar.plotHeight - bar.barHeight - height - 2
                                visible: bar.modelData.count > 0
                                text: bar.modelData.count
                                font.family: Theme.fontFamily
                                font.pixelSize: Theme.fontCaption2
                                font.weight: Font.DemiBold
                                color: Theme.secondaryLabel
                            }
                            Rectangle {
                                anchors.horizontalCenter: parent.horizontalCenter
                                y: chart.annotationHeight + bar.plotHeight - bar.barHeight
                                width: Math.min(parent.width, 28)
                                height: bar.barHeight
                                radius: Math.min(4, height / 2)
                                color: bar.modelData.isPeak ? Theme.violet : Theme.alpha(Theme.violet, 0.35)
                            }
                            Text {
                                anchors.horizontalCenter: parent.horizontalCenter
                                anchors.bottom: parent.bottom
                                text: bar.modelData.label
                                font.family: Theme.fontFamily
                                font.pixelSize: Theme.fontCaption2
                                color: Theme.secondaryLabel
                            }
                        }
                    }
                }
            }
        }

        // People, projects or themes.
        Row {
            id: rankings
            objectName: "rankingColumns"
            width: parent.width
            visible: digestModel.showsRankings
            spacing: 10
            readonly property int columnCount: (digestModel.showsPeople ? 1 : 0)
                                               + (digestModel.showsProjects || digestModel.showsThemes ? 1 : 0)
            readonly property real columnWidth: (rankings.width - (rankings.columnCount - 1) * rankings.spacing)
                                                / Math.max(1, rankings.columnCount)
            readonly property real rowHeight: Math.max(peoplePanel.visible ? peoplePanel.implicitHeight : 0,
                                                       second.visible ? second.implicitHeight : 0)
            Panel {
                id: peoplePanel
                objectName: "peopleColumn"
                visible: digestModel.showsPeople
                width: rankings.columnWidth
                height: rankings.rowHeight
                implicitHeight: peopleColumn.implicitHeight + 24
                Column {
                    id: peopleColumn
                    x: 12
                    y: 12
                    width: parent.width - 24
                    spacing: 8
                    Label { icon: "person.2.fill"; tint: Theme.cyan; title: "Top people" }
                    Column {
                        width: parent.width
                        spacing: 6
                        Repeater {
                            model: digestModel.peopleRows
                            delegate: Item {
                                id: person
                                required property var modelData
                                objectName: "personRow"
                                width: peopleColumn.width
                                implicitHeight: 20
                                Rectangle {
                                    id: avatar
                                    width: 20
                                    height: 20
                                    radius: 10
                                    gradient: Gradient {
                                        orientation: Gradient.Horizontal
                                        GradientStop { position: 0; color: person.modelData.firstColor }
                                        GradientStop { position: 1; color: person.modelData.secondColor }
                                    }
                                    Text {
                                        anchors.centerIn: parent
                                        text: person.modelData.initials
                                        textFormat: Text.PlainText
                                        font.family: Theme.fontFamily
                                        font.pixelSize: 9
                                        font.weight: Font.Bold
                                        color: Theme.white
                                    }
                                }
                                Text {
                                    anchors.left: avatar.right
                                    anchors.leftMargin: 8
                                    anchors.right: personCount.left
                                    anchors.rightMargin: 8
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: person.modelData.name
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                    maximumLineCount: 1
                                    font.family: Theme.fontFamily
                                    font.pixelSize: Theme.fontCaption
                                    font.weight: Font.Medium
                                    color: Theme.label
                                }
                                CountCapsule {
                                    id: personCount
                                    anchors.right: parent.right
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: person.modelData.count
                                    color: Theme.alpha(Theme.border, 0.4)
                                }
                            }
                        }
                    }
                }
            }
            Panel {
                id: second
                objectName: digestModel.showsProjects ? "projectsColumn" : "themesColumn"
                visible: digestModel.showsProjects || digestModel.showsThemes
                width: rankings.columnWidth
                height: rankings.rowHeight
                implicitHeight: secondColumn.implicitHeight + 24
                Column {
                    id: secondColumn
                    x: 12
                    y: 12
                    width: parent.width - 24
                    spacing: 8
                    Label {
                        icon: digestModel.showsProjects ? "folder.fill" : "number"
                        tint: digestModel.showsProjects ? Theme.emerald : Theme.amber
                        title: digestModel.showsProjects ? "Active projects" : "Themes"
                    }
                    Column {
                        width: parent.width
                        spacing: 6
                        visible: digestModel.showsProjects
                        Repeater {
                            model: digestModel.showsProjects ? digestModel.projectRows : []
                            delegate: Item {
                                id: projectRow
                                required property var modelData
                                objectName: "projectRow"
                                width: secondColumn.width
                                implicitHeight: Math.max(projectName.implicitHeight, projectCount.implicitHeight)
                                Rectangle {
                                    id: projectDot
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: 8
                                    height: 8
                                    radius: 4
                                    color: projectRow.modelData.color
                                }
                                Text {
                                    id: projectName
                                    anchors.left: projectDot.right
                                    anchors.leftMargin: 8
                                    anchors.right: projectCount.left
                                    anchors.rightMargin: 8
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: projectRow.modelData.name
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                    maximumLineCount: 1
                                    font.family: Theme.fontFamily
                                    font.pixelSize: Theme.fontCaption
                                    font.weight: Font.Medium
                                    color: Theme.label
                                }
                                CountCapsule {
                                    id: projectCount
                                    anchors.right: parent.right
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: projectRow.modelData.count
                                    color: Theme.alpha(projectRow.modelData.color, 0.18)
                                }
                            }
                        }
                    }
                    FlowingTopicChips {
                        width: parent.width
                        visible: digestModel.showsThemes
                        topics: digestModel.themes
                    }
                }
            }
        }

        // The AI digest.
        Panel {
            objectName: "aiDigestPanel"
            width: parent.width
            height: aiColumn.implicitHeight + 24
            Column {
                id: aiColumn
                x: 12
                y: 12
                width: parent.width - 24
                spacing: 10
                Label { icon: "wand.and.stars"; tint: Theme.violet; title: "AI Weekly Digest" }

                // Finished.
                Column {
                    objectName: "finishedDigest"
                    width: parent.width
                    spacing: 8
                    visible: digestModel.panelState === "finished"
                    WeeklyDigestMarkdown {
                        width: parent.width
                        markdownText: digestModel.panelState === "finished" ? digestModel.digestMarkdown : ""
                        selectable: true
                    }
                    Text {
                        objectName: "generatedAt"
                        text: digestModel.generatedText
                        textFormat: Text.PlainText
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontCaption2
                        color: Theme.tertiaryLabel
                    }
                }

                // Streaming.
                Column {
                    objectName: "streamingDigest"
                    width: parent.width
                    spacing: 8
                    visible: digestModel.panelState === "streaming"
                    MacThinkingDisclosureView {
                        width: parent.width
                        visible: digestModel.streamingThinking.length > 0
                        thinkingContent: digestModel.streamingThinking
                        isActivelyThinking: digestModel.streamingIsThinking
                        isExpanded: digestModel.thinkingExpanded
                        onIsExpandedChanged: digestModel.thinkingExpanded = isExpanded
                    }
                    WeeklyDigestMarkdown {
                        width: parent.width
                        visible: digestModel.streamingMarkdown.length > 0
                        markdownText: digestModel.panelState === "streaming" ? digestModel.streamingMarkdown : ""
                        selectable: false
                    }
                    Row {
                        spacing: 6
                        BusyIndicator {
                            anchors.verticalCenter: parent.verticalCenter
                            width: 12
                            height: 12
                            running: digestModel.panelState === "streaming"
                        }
                        Text {
                            objectName: "streamingStatus"
                            anchors.verticalCenter: parent.verticalCenter
                            text: digestModel.streamingStatusText
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontCaption2
                            color: Theme.secondaryLabel
                        }
                    }
                }

                // Reading.
                Row {
                    objectName: "readingWeek"
                    visible: digestModel.panelState === "reading"
                    topPadding: 4
                    bottomPadding: 4
                    spacing: 8
                    BusyIndicator {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 12
                        height: 12
                        running: digestModel.panelState === "reading"
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Reading your week…"
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontCaption
                        color: Theme.secondaryLabel
                    }
                }

                // Error.
                Row {
                    objectName: "digestError"
                    width: parent.width
                    visible: digestModel.panelState === "error"
                    spacing: 8
                    Icon {
                        id: warning
                        anchors.verticalCenter: parent.verticalCenter
                        name: "exclamationmark.triangle.fill"
                        size: Theme.fontCaption
                        color: Theme.systemOrange
                    }
                    Text {
                        objectName: "digestErrorText"
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - warning.width - 8
                        text: digestModel.errorMessage
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontCaption
                        color: Theme.secondaryLabel
                    }
                }

                // Introduction.
                Item {
                    objectName: "digestIntro"
                    width: parent.width
                    visible: digestModel.panelState === "introduction"
                    implicitHeight: introTexts.implicitHeight
                    Icon {
                        id: introSymbol
                        y: 1
                        name: digestModel.introSymbol
                        size: Theme.fontBody
                        color: Theme.violet
                    }
                    Column {
                        id: introTexts
                        anchors.left: introSymbol.right
                        anchors.leftMargin: 10
                        anchors.right: parent.right
                        spacing: 4
                        Text {
                            objectName: "introTitle"
                            width: parent.width
                            text: digestModel.introTitle
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontSubheadline
                            font.weight: Font.DemiBold
                            color: Theme.label
                        }
                        Text {
                            width: parent.width
                            text: digestModel.introSubtitle
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontCaption
                            color: Theme.secondaryLabel
                        }
                    }
                }
            }
        }
    }
}
