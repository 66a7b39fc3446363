import QtQuick
import QtQuick.Controls.Basic
import Tanvo.Views
import Tanvo.Views.Analytics
import Tanvo.AI

// The trends section: the workspace's trend report for the page's window, its four chart cards
// (or the empty state when the window carries too little signal) and the narrative card.
Rectangle {
    id: section
    objectName: "trendsSection"
    property alias analyticsTimeRange: model.analyticsTimeRange
    readonly property alias viewModel: model

    MacTrendsSectionViewModel { id: model }

    implicitHeight: column.implicitHeight + 36
    radius: 14
    color: Theme.alpha(Theme.cardBackground, 0.85)
    border.width: 0.5
    border.color: Theme.alpha(Theme.border, 0.4)

    // The narrative through the shared Markdown view: headings, lists and links as blocks.
    component MarkdownText: MarkdownView {
        width: parent ? parent.width : 0
        fontSize: Theme.fontCaption
        textColor: Theme.label
        accentColor: Theme.sky
    }

    component CountText: Text {
        textFormat: Text.PlainText
        font.pixelSize: Theme.fontCaption2
        font.family: Theme.fontFamily
        color: Theme.secondaryLabel
    }

    Column {
        id: column
        x: 18
        y: 18
        width: section.width - 36
        spacing: 14

        Item {
            width: parent.width
            height: Math.max(36, heading.implicitHeight)
            Rectangle {
                id: iconTile
                width: 36
                height: 36
                radius: 10
                color: Theme.alpha(Theme.sky, 0.18)
                Icon {
                    anchors.centerIn: parent
                    name: "chart.line.uptrend.xyaxis"
                    size: Theme.fontBody
                    color: Theme.sky
                }
            }
            Column {
                id: heading
                anchors.left: iconTile.right
                anchors.leftMargin: 12
                anchors.right: narrativeButton.left
                anchors.rightMargin: 12
                spacing: 2
                Text {
                    text: qsTr("Trends")
                    font.pixelSize: Theme.fontTitle3
                    font.family: Theme.fontFamily
                    font.weight: Font.DemiBold
                    color: Theme.label
                }
                Text {
                    objectName: "trendsSubtitle"
                    width: parent.width
                    text: model.subtitleText
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.pixelSize: Theme.fontCaption
                    font.family: Theme.fontFamily
                    color: Theme.secondaryLabel
                }
            }
            AbstractButton {
                id: narrativeButton
                objectName: "narrativeButton"
                anchors.right: parent.right
                anchors.top: parent.top
                enabled: model.buttonEnabled
                opacity: model.buttonOpacity
                onClicked: model.requestNarrative()
                implicitWidth: buttonRow.implicitWidth + 20
                implicitHeight: buttonRow.implicitHeight + 10
                background: Rectangle {
                    radius: height / 2
                    color: Theme.alpha(Theme.sky, model.isStreamingHere ? 0.15 : 0.12)
                    border.width: model.isStreamingHere ? 0 : 0.5
                    border.color: Theme.alpha(Theme.sky, 0.25)
                }
                contentItem: Item {}
                Row {
                    id: buttonRow
                    anchors.centerIn: parent
                    spacing: model.isStreamingHere ? 6 : 5
                    BusyIndicator {
                        visible: model.isStreamingHere
                        running: visible
                        width: 12
                        height: 12
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Icon {
                        visible: !model.isStreamingHere
                        anchors.verticalCenter: parent.verticalCenter
                        name: model.buttonIcon
                        size: Theme.fontCaption2
                        color: Theme.sky
                    }
                    Text {
                        objectName: "narrativeButtonLabel"
                        anchors.verticalCenter: parent.verticalCenter
                        text: model.isStreamingHere ? qsTr("Analyzing…") : model.buttonLabel
                        font.pixelSize: Theme.fontCaption
                        font.family: Theme.fontFamily
                        font.weight: Font.DemiBold
                        color: Theme.sky
                    }
                }
            }
        }

        BusyIndicator {
            visible: !model.hasReport
            running: visible
            anchors.horizontalCenter: parent.horizontalCenter
            width: 20
            height: 20
        }

        Row {
            objectName: "trendsEmptyState"
            visible: model.hasReport && !model.hasEnoughSignal
            width: parent.width
            spacing: 10
            Icon {
                topPadding: 1
                name: "chart.line.flattrend.xyaxis"
                size: Theme.fontBody
                color: Theme.secondaryLabel
            }
            Column {
                width: parent.width - 30
                spacing: 4
                Text {
                    text: qsTr("Not enough signal to chart trends yet.")
                    font.pixelSize: Theme.fontSubheadline
                    font.family: Theme.fontFamily
                    font.weight: Font.DemiBold
                    color: Theme.label
                }
                Text {
                    width: parent.width
                    wrapMode: Text.WordWrap
                    text: qsTr("Trends light up once you have a handful of meetings in this window with topics, sentiment, or decisions tagged.")
                    font.pixelSize: Theme.fontCaption
                    font.family: Theme.fontFamily
                    color: Theme.secondaryLabel
                }
            }
        }

        Column {
            objectName: "trendsCharts"
            visible: model.hasReport && model.hasEnoughSignal
            width: parent.width
            spacing: 12

            Row {
                width: parent.width
                spacing: 12
                TrendChartCard {
                    width: (parent.width - 12) / 2
                    title: "Topic frequency"
                    icon: "number"
                    tint: Theme.violet
                    Text {
                        visible: model.topicRows.length === 0
                        text: qsTr("No tagged topics in this window.")
                        font.pixelSize: Theme.fontCaption
                        font.family: Theme.fontFamily
                        color: Theme.secondaryLabel
                    }
                    Repeater {
                        model: section.viewModel.topicRows
                        delegate: Item {
                            id: topicRow
                            objectName: "trendTopicRow"
                            required property var modelData
                            width: parent.width
                            height: 16
                            Text {
                                anchors.left: parent.left
                                anchors.right: topicCount.left
                                anchors.rightMargin: 8
                                anchors.verticalCenter: parent.verticalCenter
                                text: topicRow.modelData.topic
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                font.pixelSize: Theme.fontCaption
                                font.family: Theme.fontFamily
                                font.weight: Font.Medium
                                color: Theme.label
                            }
                            CountText {
                                id: topicCount
                                anchors.right: topicBadge.left
                                anchors.rightMargin: 8
                                anchors.verticalCenter: parent.verticalCenter
                                text: topicRow.modelData.countText
                            }
                            TrendDeltaBadge {
                                id: topicBadge
                                anchors.right: parent.right
                                anchors.verticalCenter: parent.verticalCenter
                                delta: topicRow.modelData.badge.delta
                                unit: topicRow.modelData.badge.unit
                            }
                        }
                    }
                }
                TrendChartCard {
                    width: (parent.width - 12) / 2
                    title: "Client mentions"
                    icon: "person.crop.rectangle.fill"
                    tint: Theme.emerald
                    Text {
                        visible: model.clientRows.length === 0
                        text: qsTr("No client tags in this window.")
                        font.pixelSize: Theme.fontCaption
                        font.family: Theme.fontFamily
                        color: Theme.secondaryLabel
                    }
                    Repeater {
                        model: section.viewModel.clientRows
                        delegate: Item {
                            id: clientRow
                            required property var modelData
                            width: parent.width
                            height: 16
                            Text {
                                anchors.left: parent.left
                                anchors.right: clientCount.left
                                anchors.rightMargin: 8
                                anchors.verticalCenter: parent.verticalCenter
                                text: clientRow.modelData.name
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                font.pixelSize: Theme.fontCaption
                                font.family: Theme.fontFamily
                                font.weight: Font.Medium
                                color: Theme.label
                            }
                            CountText {
                                id: clientCount
                                anchors.right: clientBadge.left
                                anchors.rightMargin: 8
                                anchors.verticalCenter: parent.verticalCenter
                                text: clientRow.modelData.countText
                            }
                            TrendDeltaBadge {
                                id: clientBadge
                                anchors.right: parent.right
                                anchors.verticalCenter: parent.verticalCenter
                                delta: clientRow.modelData.badge.delta
                                unit: clientRow.modelData.badge.unit
                            }
                        }
                    }
                }
            }

            Row {
                width: parent.width
                spacing: 12
                TrendChartCard {
                    width: (parent.width - 12) / 2
                    title: "Sentiment"
                    icon: "face.smiling"
                    tint: Theme.amber
                    Text {
                        visible: model.sentiment.hasAny !== true
                        text: qsTr("No sentiment annotations in this window.")
                        font.pixelSize: Theme.fontCaption
                        font.family: Theme.fontFamily
                        color: Theme.secondaryLabel
                    }
                    Column {
                        visible: model.sentiment.hasAny === true
                        width: parent.width
                        spacing: 8
                        SentimentBar {
                            width: parent.width
                            label: "Now"
                            bucket: model.sentiment.now ?? ({})
                        }
                        SentimentBar {
                            visible: model.sentiment.showPrior === true
                            width: parent.width
                            label: "Prior"
                            bucket: model.sentiment.prior ?? ({})
                        }
                        Rectangle {
                            visible: (model.sentiment.clients ?? []).length > 0
                            width: parent.width
                            height: 1
                            color: Theme.divider
                        }
                        Repeater {
                            model: section.viewModel.sentiment.clients ?? []
                            delegate: Item {
                                id: arcRow
                                required property var modelData
                                width: parent.width
                                height: 16
                                Text {
                                    anchors.left: parent.left
                                    anchors.right: arcText.left
                                    anchors.rightMargin: 8
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: arcRow.modelData.client
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                    font.pixelSize: Theme.fontCaption
                                    font.family: Theme.fontFamily
                                    font.weight: Font.Medium
                                    color: Theme.label
                                }
                                CountText {
                                    id: arcText
                                    anchors.right: arcBadge.left
                                    anchors.rightMargin: 8
                                    anchors.verticalCenter: parent.verticalCenter
                                    visible: arcRow.modelData.arc.length > 0
                                    text: arcRow.modelData.arc
                                }
                                TrendDeltaBadge {
                                    id: arcBadge
                                    anchors.right: parent.right
                                    anchors.verticalCenter: parent.verticalCenter
                                    delta: arcRow.modelData.badge.delta
                                    unit: arcRow.modelData.badge.unit
                                }
                            }
                        }
                    }
                }
                TrendChartCard {
                    width: (parent.width - 12) / 2
                    title: "Decisions & tasks"
                    icon: "speedometer"
                    tint: Theme.pink
                    Repeater {
                        model: section.viewModel.decisionRows
                        delegate: Item {
                            id: decisionRow
                            objectName: "trendDecisionRow"
                            required property var modelData
                            width: parent.width
                            height: 16
                            Text {
                                anchors.left: parent.left
                                anchors.verticalCenter: parent.verticalCenter
                                text: decisionRow.modelData.label
                                font.pixelSize: Theme.fontCaption
                                font.family: Theme.fontFamily
                                font.weight: Font.Medium
                                color: Theme.label
                            }
                            Row {
                                anchors.right: parent.right
                                anchors.verticalCenter: parent.verticalCenter
                                spacing: 8
                                CountText {
                                    text: decisionRow.modelData.current
                                    font.weight: Font.DemiBold
                                    color: Theme.label
                                }
                                CountText { text: decisionRow.modelData.prior }
                                Rectangle {
                                    objectName: "ratioChip"
                                    visible: decisionRow.modelData.chipText !== undefined
                                    implicitWidth: chipText.implicitWidth + 10
                                    implicitHeight: chipText.implicitHeight + 2
                                    radius: height / 2
                                    color: Theme.alpha(decisionRow.modelData.chipColor ?? "gray", 0.12)
                                    Text {
                                        id: chipText
                                        anchors.centerIn: parent
                                        text: decisionRow.modelData.chipText ?? ""
                                        font.pixelSize: Theme.fontCaption2
                                        font.family: Theme.fontFamily
                                        font.weight: Font.DemiBold
                                        color: decisionRow.modelData.chipColor ?? Theme.secondaryLabel
                                    }
                                }
                                TrendDeltaBadge {
                                    visible: decisionRow.modelData.chipText === undefined
                                    delta: decisionRow.modelData.badge.delta
                                    unit: decisionRow.modelData.badge.unit
                                }
                            }
                        }
                    }
                    Item {
                        visible: model.taskRow.visible === true
                        width: parent.width
                        height: 16
                        Text {
                            anchors.left: parent.left
                            anchors.verticalCenter: parent.verticalCenter
                            text: qsTr("Task close rate")
                            font.pixelSize: Theme.fontCaption
                            font.family: Theme.fontFamily
                            color: Theme.label
                        }
                        Row {
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 8
                            CountText {
                                objectName: "taskCloseRate"
                                text: model.taskRow.current ?? ""
                                font.weight: Font.DemiBold
                                color: Theme.label
                            }
                            CountText { text: model.taskRow.prior ?? "" }
                            TrendDeltaBadge {
                                delta: (model.taskRow.badge ?? {}).delta ?? 0
                                unit: (model.taskRow.badge ?? {}).unit ?? ""
                            }
                        }
                    }
                }
            }
        }

        TrendChartCard {
            objectName: "narrativeCard"
            visible: model.hasReport && model.hasEnoughSignal
            width: parent.width
            title: "AI trend narrative"
            icon: "wand.and.stars"
            tint: Theme.sky

            MarkdownText {
                objectName: "narrativeText"
                visible: model.narrativeState === "narrative"
                markdown: model.narrative
            }
            Column {
                visible: model.narrativeState === "streaming"
                width: parent.width
                spacing: 8
                MacThinkingDisclosureView {
                    visible: model.streamingThinking.length > 0
                    width: parent.width
                    thinkingContent: model.streamingThinking
                    isExpanded: model.thinkingExpanded
                    isActivelyThinking: model.streamingIsThinking
                    onIsExpandedChanged: model.thinkingExpanded = isExpanded
                }
                MarkdownText {
                    visible: model.streamingMarkdown.length > 0
                    selectable: false
                    markdown: model.streamingMarkdown
                }
                Row {
                    spacing: 6
                    BusyIndicator { width: 12; height: 12; running: parent.visible }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: model.streamingIsThinking ? qsTr("Reasoning over the patterns…") : qsTr("Writing the trend report…")
                        font.pixelSize: Theme.fontCaption2
                        font.family: Theme.fontFamily
                        color: Theme.secondaryLabel
                    }
                }
            }
            Row {
                visible: model.narrativeState === "crunching"
                spacing: 8
                BusyIndicator { width: 12; height: 12; running: parent.visible }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTr("Crunching the trend signals…")
                    font.pixelSize: Theme.fontCaption
                    font.family: Theme.fontFamily
                    color: Theme.secondaryLabel
                }
            }
            // A failed request, also under a narrative that a failed refresh leaves on show.
            Row {
                objectName: "narrativeError"
                visible: model.showsError
                width: parent.width
                spacing: 6
                Icon {
                    name: "exclamationmark.triangle.fill"
                    size: Theme.fontCaption
                    color: Theme.systemOrange
                }
                Text {
                    objectName: "narrativeErrorText"
                    width: parent.width - 20
                    text: model.errorMessage
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.pixelSize: Theme.fontCaption
                    font.family: Theme.fontFamily
                    color: Theme.label
                }
            }
            Row {
                visible: model.narrativeState === "placeholder"
                width: parent.width
                spacing: 8
                Icon {
                    name: "sparkles"
                    size: Theme.fontBody
                    color: Theme.sky
                }
                Text {
                    width: parent.width - 30
                    wrapMode: Text.WordWrap
                    textFormat: Text.StyledText
                    text: qsTr("Tap <b>Generate narrative</b> for an AI summary of what's actually trending across your meetings.")
                    font.pixelSize: Theme.fontCaption
                    font.family: Theme.fontFamily
                    color: Theme.secondaryLabel
                }
            }
        }
    }
}
